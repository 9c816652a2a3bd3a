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
const std::string notice = "Will void warranty on write.\n";

const scenario scenarios[] = {
	{"tool read", true, "serial-nr", "42", {"serial-nr"}, "42\n", "", 0, "42",
	 {{"openat", 1, {EACCES, EIO, ENOMEM}, outcome::fails},
	  {"read", 1, {EIO, ENOMEM}, outcome::scan_fails},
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
	 {"--void-warranty", "-w", "42", "serial-nr"}, notice, "Error -2\n", 1,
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

struct expectation {
	result r;
	std::optional<std::string> after;
};

// What the scenario must show when the fault strikes with error e.
expectation expect(const scenario &s, const fault &f, int e)
{
	expectation x{{s.out, s.err, s.status}, s.after};
	if (f.effect == outcome::harmless)
		return x;
	const int code = f.effect == outcome::scan_fails ? -EIO : -e;
	if (f.effect == outcome::write_lost)
		x.after = "";
	else if (f.effect != outcome::write_unsynced)
		x.after = s.before;
	if (s.tool) {
		// The override notice comes before any failure.
		x.r.out = s.out.rfind(notice, 0) == 0 ? notice : "";
		x.r.err = "Error " + std::to_string(code) + "\n";
		x.r.status = 1;
	} else {
		x.r.out = std::to_string(code) + "\n";
		x.r.err = "";
		// A failed open of the GPS fix is also reported on stderr.
		if (s.name == std::string("gps-fix") && f.effect == outcome::fails)
			x.r.err = "Failed to open " + scratch::path(s.name).string() + " due to '" +
				  std::strerror(e) + "' error\n";
	}
	return x;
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

				const expectation x = expect(s, f, e);
				EXPECT_EQ(r.out, x.r.out);
				EXPECT_EQ(r.err, x.r.err);
				EXPECT_EQ(r.status, x.r.status);
				EXPECT_EQ(scratch::get(s.name), x.after);
			}
		}
	}
	std::printf("figures: fault injection: %u cells injected\n", cells);
}

} // namespace
