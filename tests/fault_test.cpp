// Makes each system call on each path of the tool and the store fail in turn (strace's
// fault injection, limited to the parameter file) and checks that no failure passes for
// success, no value is printed that was not read whole, and no file is created.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "run.h"
#include "scratch.h"

namespace {

using namespace run;

// What one injected failure must lead to.
enum class outcome {
	fails,	       // exits 1 (tool) or returns the code; the file keeps its bytes
	scan_fails,    // a read error: the value is unreadable (-EIO); the file keeps its bytes
	write_lost,    // the write failed after the truncation: the code, an empty file
	write_unsynced,// the write reached the file but not the device: the code, the new bytes
	harmless,      // loses nothing: the same outcome as without the failure
};

struct fault {
	const char *syscall;
	int when; // the N-th such call on the parameter file
	std::vector<int> errors;
	outcome effect;
};

struct scenario {
	const char *what;
	bool tool; // else store_op
	const char *name;
	std::optional<std::string> before;
	std::vector<std::string> args;
	// Outcome without a failure.
	std::string out, err;
	int status;
	std::optional<std::string> after;
	std::vector<fault> faults;
};

const std::string set_line = "Success setting serial-nr=42\n";

const scenario scenarios[] = {
	{"tool read", true, "serial-nr", "42", {"serial-nr"}, "42\n", "", 0, "42",
	 {{"openat", 1, {EACCES, EIO, ENOMEM}, outcome::fails},
	  {"read", 1, {EIO, ENOMEM}, outcome::scan_fails},
	  {"read", 2, {EIO}, outcome::scan_fails},
	  {"close", 1, {EIO}, outcome::harmless}}},
	{"tool write", true, "serial-nr", "-1", {"-w", "42", "serial-nr"}, set_line, "", 0, "42",
	 {{"openat", 1, {EACCES, EIO, ENOMEM}, outcome::fails},
	  {"read", 1, {EIO}, outcome::scan_fails},
	  {"close", 1, {EIO}, outcome::harmless},
	  {"openat", 2, {EACCES, EROFS, ENOSPC, EIO, ENOMEM}, outcome::fails},
	  {"flock", 1, {ENOLCK, EINTR}, outcome::harmless},
	  {"ftruncate", 1, {EIO, EPERM}, outcome::write_lost},
	  {"write", 1, {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", 1, {EIO, ENOSPC, EROFS}, outcome::write_unsynced},
	  {"fsync", 1, {EINVAL}, outcome::harmless},
	  {"close", 2, {EIO, ENOSPC}, outcome::write_unsynced}}},
	{"tool refusal", true, "serial-nr", "0", {"-w", "42", "serial-nr"}, "",
	 "Parameter is already set!\r\n", 1, "0",
	 {{"openat", 1, {EACCES, EIO}, outcome::fails},
	  {"read", 1, {EIO}, outcome::scan_fails},
	  {"close", 1, {EIO}, outcome::harmless}}},
	{"tool write of a missing file", true, "serial-nr", std::nullopt,
	 {"--void-warranty", "-w", "42", "serial-nr"}, "Will void warranty on write.\n", "Error -2\n", 1,
	 std::nullopt, {{"openat", 1, {EACCES, EIO}, outcome::fails}}},
	{"store get-buf", false, "key", "abc", {"get-buf", "key"}, "3 abc\n", "", 0, "abc",
	 {{"openat", 1, {EACCES, EIO, ENOMEM}, outcome::fails},
	  {"read", 1, {EIO, ENOMEM}, outcome::scan_fails},
	  {"close", 1, {EIO}, outcome::harmless}}},
	{"store set-buf", false, "key", "abc", {"set-buf", "key", "xyz"}, "3\n", "", 0, "xyz",
	 {{"openat", 1, {EACCES, EROFS, ENOSPC}, outcome::fails},
	  {"flock", 1, {ENOLCK}, outcome::harmless},
	  {"ftruncate", 1, {EIO}, outcome::write_lost},
	  {"write", 1, {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", 1, {EIO}, outcome::write_unsynced},
	  {"fsync", 1, {EINVAL}, outcome::harmless},
	  {"close", 1, {EIO}, outcome::write_unsynced}}},
	{"store get-gps", false, "gps-fix", "-300", {"get-gps", "gps-fix"}, "0 -300\n", "", 0, "-300",
	 {{"openat", 1, {EACCES, EIO, ENOMEM}, outcome::fails},
	  {"read", 1, {EIO}, outcome::scan_fails},
	  {"close", 1, {EIO}, outcome::harmless}}},
	{"store set-gps", false, "gps-fix", "5", {"set-gps", "gps-fix", "-1"}, "0\n", "", 0, "-1",
	 {{"openat", 1, {EACCES, EROFS, ENOSPC}, outcome::fails},
	  {"ftruncate", 1, {EIO}, outcome::write_lost},
	  {"write", 1, {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", 1, {EIO, EROFS}, outcome::write_unsynced},
	  {"close", 1, {EIO}, outcome::write_unsynced}}},
};

// The code a failure shows as, in the tool's message or the store's result.
std::string failure_text(const scenario &s, int code)
{
	if (s.tool)
		return "Error " + std::to_string(code) + "\n";
	return std::to_string(code) + "\n";
}

class Fault : public scratch::Dir {};

TEST_F(Fault, EveryInjectedFailureIsReportedAndLosesNoValue)
{
	unsigned cells = 0;
	for (const auto &s : scenarios) {
		for (const auto &f : s.faults) {
			for (int e : f.errors) {
				SCOPED_TRACE(std::string(s.what) + ": " + f.syscall + " #" +
					     std::to_string(f.when) + " fails with " + std::strerror(e));
				scratch::Dir::TearDown();
				scratch::Dir::SetUp();
				if (s.before)
					scratch::put(s.name, *s.before);
				const std::string log = testing::TempDir() + "fault." + std::to_string(getpid());
				std::vector<std::string> words = {
					TRELBTS_STRACE, "-f", "-o", log, "-P", scratch::path(s.name).string(),
					"-e", "inject=" + std::string(f.syscall) + ":error=" + strerrorname_np(e) +
						":when=" + std::to_string(f.when),
					"--"};
				result r;
				if (s.tool) {
					r = tool(s.args, out::pipe, words);
				} else {
					words.push_back(TRELBTS_STORE_OP);
					words.insert(words.end(), s.args.begin(), s.args.end());
					r = spawn(words, "store_op");
				}
				const std::string trace = scratch::read_file(log).value_or("");
				std::remove(log.c_str());
				ASSERT_NE(trace.find("(INJECTED)"), std::string::npos)
					<< "the failure never happened:\n" << trace;
				++cells;

				std::string out = s.out, err = s.err;
				int status = s.status;
				std::optional<std::string> after = s.after;
				const int code = f.effect == outcome::scan_fails ? -EIO : -e;
				// The tool's own notice comes before any failure.
				const std::string notice =
					s.out.rfind("Will void", 0) == 0 ? "Will void warranty on write.\n" : "";
				switch (f.effect) {
				case outcome::harmless:
					break;
				case outcome::fails:
				case outcome::scan_fails:
					after = s.before;
					[[fallthrough]];
				case outcome::write_lost:
				case outcome::write_unsynced:
					if (f.effect == outcome::write_lost)
						after = "";
					status = s.tool ? 1 : 0;
					out = s.tool ? notice : failure_text(s, code);
					err = s.tool ? failure_text(s, code) : "";
					break;
				}
				// A failed open of the GPS fix is also reported on stderr.
				if (!s.tool && s.name == std::string("gps-fix") &&
				    f.effect == outcome::fails)
					err = "Failed to open " + scratch::path(s.name).string() + " due to '" +
					      std::strerror(e) + "' error\n";
				EXPECT_EQ(r.out, out);
				EXPECT_EQ(r.err, err);
				EXPECT_EQ(r.status, status);
				EXPECT_EQ(scratch::get(s.name), after);
			}
		}
	}
	std::printf("figures: fault injection: %u cells injected\n", cells);
}

} // namespace
