// SPDX-License-Identifier: MIT
// Makes each system call on each path of the tool and the store fail in turn (strace's
// fault injection, limited to the parameter file) and checks that no failure passes for
// success, no value is printed that was not read whole, no file is created, and what a
// failed write leaves can be recovered.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run.h"
#include "scratch.h"
#include "tool_texts.h"
#include "trelbts_inner.h"
#include "trelbts_par.h"

namespace {

using namespace run;
namespace msg = trelbts::msg;
using tool_texts::text;

// What one injected failure must lead to.
enum class outcome {
	fails,		// exits 1 (tool) or returns the code; the file keeps its bytes
	scan_fails,	// a read error: the value is unreadable (-EIO); the file keeps its bytes
	write_lost,	// a stream's write failed after its truncation: the code, an empty file
	write_restored, // the write failed: the code, the old value left or put back
	write_unsynced, // the write reached the file but not the device: the code, the new bytes
	harmless,	// loses nothing: the same outcome as without the failure
};

struct fault {
	const char *syscall;
	const char *when; // the N-th such call on the parameter file ("N+": that and every later)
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
	// How a store caller recovers from a failed write, when not by calling again.
	std::vector<std::string> recover = {};
	std::string recovered_out = {};
};

// The path the store opens: strace matches a path as the call gives it.
std::string rel_path(const std::string &name) { return TRELBTS_TEST_PAR_DIR "/" + name; }

// What strace says of a relative path it was given, on the traced program's stderr.
result without_strace_notes(result r)
{
	const std::string note = ": Requested path \"";
	for (size_t at; (at = r.err.find(note)) != std::string::npos;) {
		const size_t from = r.err.rfind('\n', at);
		const size_t to = r.err.find('\n', at);
		r.err.erase(from == std::string::npos ? 0 : from + 1,
			    (to == std::string::npos ? r.err.size() : to + 1) -
				    (from == std::string::npos ? 0 : from + 1));
	}
	return r;
}

const std::string set_line = text(msg::written, "serial-nr", 42);
const std::string notice = msg::void_warranty;
// Large enough that no buffer of the store's would take it in one piece.
const std::string big(5000, 'k');

// A lock that is not free, a signal in the wait, or a file system without locks: all
// end in the same outcome.
const fault lock_faults = {
	"flock", "1", {EWOULDBLOCK, EINTR, ENOLCK, EOPNOTSUPP}, outcome::harmless};

// clang-format off
const scenario scenarios[] = {
	{"tool read", true, "serial-nr", "42", {"serial-nr"}, "42\n", "", 0, "42",
	 {{"openat", "1", {EACCES, EIO, ENOMEM}, outcome::fails},
	  lock_faults,
	  {"pread64", "1", {EIO, ENOMEM}, outcome::scan_fails},
	  {"close", "1", {EIO}, outcome::harmless}}},
	// One open for reading and writing, locked from the guard's read to the close. A value
	// of the old length is written over it, and synchronised.
	{"tool write", true, "serial-nr", "-1", {"-w", "42", "serial-nr"}, set_line, "", 0, "42",
	 {{"openat", "1", {EACCES, EROFS, ENOSPC, EIO, ENOMEM}, outcome::fails},
	  lock_faults,
	  {"newfstatat", "1", {EIO, ENOMEM}, outcome::fails},
	  {"newfstatat", "2", {EIO, ENOMEM}, outcome::fails},
	  {"newfstatat", "3", {EIO}, outcome::fails},
	  {"pread64", "1", {EIO}, outcome::scan_fails},
	  {"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"pwrite64", "1+", {ENOSPC}, outcome::write_restored},
	  {"fsync", "1", {EIO, ENOSPC, EROFS}, outcome::write_unsynced},
	  {"fsync", "1", {EINVAL}, outcome::harmless},
	  {"close", "1", {EIO, ENOSPC}, outcome::write_unsynced}}},
	// A longer value: the file is first grown with spaces and synchronised.
	{"tool write over a set value", true, "serial-nr", "7",
	 {"--void-warranty", "-w", "42", "serial-nr"}, notice + set_line, "", 0, "42",
	 {{"pwrite64", "1", {ENOSPC}, outcome::write_restored},
	  {"pwrite64", "1+", {ENOSPC}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_restored},
	  {"pwrite64", "2", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "2", {EIO}, outcome::write_unsynced}}},
	// A shorter value: written padded, synchronised, then the file is cut to it.
	{"tool write of a shorter value", true, "serial-nr", "12345",
	 {"--void-warranty", "-w", "42", "serial-nr"}, notice + set_line, "", 0, "42",
	 {{"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_restored},
	  {"ftruncate", "1", {EIO, EPERM}, outcome::write_restored},
	  {"fsync", "2", {EIO}, outcome::write_unsynced}}},
	// A file that cannot be opened for writing is read: the set value is refused.
	{"tool refusal", true, "serial-nr", "0", {"-w", "42", "serial-nr"}, "",
	 msg::already_set, 1, "0",
	 {{"openat", "1", {EACCES, EROFS}, outcome::harmless},
	  {"openat", "1", {EIO}, outcome::fails},
	  {"pread64", "1", {EIO}, outcome::scan_fails},
	  {"close", "1", {EIO}, outcome::harmless}}},
	{"tool write of a missing file", true, "serial-nr", std::nullopt,
	 {"--void-warranty", "-w", "42", "serial-nr"}, notice, text(msg::error, -ENOENT), 1,
	 std::nullopt, {{"openat", "1", {EIO, ENOMEM}, outcome::fails}}},
	{"store get-buf", false, "key", "abc", {"get-buf", "key"}, "3 abc\n", "", 0, "abc",
	 {{"openat", "1", {EACCES, EIO, ENOMEM}, outcome::fails},
	  lock_faults,
	  {"pread64", "1", {EIO, ENOMEM}, outcome::scan_fails},
	  {"close", "1", {EIO}, outcome::harmless}}},
	// Raw bytes are cut and written as a stream. A file that may not be read is opened
	// again for writing alone.
	{"store set-buf", false, "key", "abc", {"set-buf", "key", "xyz"}, "3\n", "", 0, "xyz",
	 {{"openat", "1", {EROFS, ENOSPC}, outcome::fails},
	  {"openat", "1", {EACCES}, outcome::harmless},
	  {"openat", "1+", {EACCES}, outcome::fails},
	  lock_faults,
	  {"ftruncate", "1", {EIO}, outcome::fails},
	  {"pwrite64", "1", {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", "1", {EIO}, outcome::write_unsynced},
	  {"fsync", "1", {EINVAL}, outcome::harmless},
	  {"close", "1", {EIO}, outcome::write_unsynced}}},
	{"store set-buf of a large buffer", false, "key", "abc", {"set-buf", "key", big},
	 std::to_string(big.size()) + "\n", "", 0, big,
	 {{"pwrite64", "1", {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", "1", {EIO}, outcome::write_unsynced}}},
	{"store set-int", false, "boot-count", "7",
	 {"set-int", "boot-count", "8"}, "0\n", "", 0, "8",
	 {{"openat", "1", {ENOSPC}, outcome::fails},
	  {"openat", "1", {EACCES}, outcome::harmless},
	  {"openat", "1+", {EACCES}, outcome::fails},
	  lock_faults,
	  {"newfstatat", "3", {EIO}, outcome::fails},
	  {"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_unsynced}}},
	{"store set-int of a longer value", false, "boot-count", "7",
	 {"set-int", "boot-count", "12345"}, "0\n", "", 0, "12345",
	 {{"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_restored},
	  {"pwrite64", "2", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "2", {EIO}, outcome::write_unsynced}}},
	// set_int puts back the bytes it read, as an update does.
	{"store set-int of a shorter value", false, "boot-count", "12345",
	 {"set-int", "boot-count", "8"}, "0\n", "", 0, "8",
	 {{"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_restored},
	  {"ftruncate", "1", {EIO}, outcome::write_restored},
	  {"fsync", "2", {EIO}, outcome::write_unsynced}}},
	{"store add-int", false, "boot-count", "41",
	 {"add-int", "boot-count", "1"}, "0 42\n", "", 0, "42",
	 {{"openat", "1", {EACCES, EIO}, outcome::fails},
	  lock_faults,
	  {"pread64", "1", {EIO}, outcome::scan_fails},
	  {"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"pwrite64", "1+", {ENOSPC}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_unsynced}},
	 {"set-int", "boot-count", "42"}, "0\n"},
	// An update knows the value it read, and puts it back where set_int cannot.
	{"store add-int to a shorter value", false, "boot-count", "-10",
	 {"add-int", "boot-count", "1"}, "0 -9\n", "", 0, "-9",
	 {{"pwrite64", "1", {ENOSPC, EIO}, outcome::write_restored},
	  {"fsync", "1", {EIO}, outcome::write_restored},
	  {"ftruncate", "1", {EIO}, outcome::write_restored},
	  {"fsync", "2", {EIO}, outcome::write_unsynced}},
	 {"set-int", "boot-count", "-9"}, "0\n"},
	{"store get-gps", false, "gps-fix", "-300",
	 {"get-gps", "gps-fix"}, "0 -300\n", "", 0, "-300",
	 {{"openat", "1", {EACCES, EIO, ENOMEM}, outcome::fails},
	  lock_faults,
	  {"pread64", "1", {EIO}, outcome::scan_fails},
	  {"close", "1", {EIO}, outcome::harmless}}},
	// The GPS fix is written through the caller's stream, as raw bytes are.
	{"store set-gps", false, "gps-fix", "5", {"set-gps", "gps-fix", "-1"}, "0\n", "", 0, "-1",
	 {{"openat", "1", {EACCES, EROFS, ENOSPC}, outcome::fails},
	  lock_faults,
	  {"ftruncate", "1", {EIO}, outcome::fails},
	  {"pwrite64", "1", {ENOSPC, EIO}, outcome::write_lost},
	  {"fsync", "1", {EIO, EROFS}, outcome::write_unsynced},
	  {"close", "1", {EIO}, outcome::write_unsynced}}},
};
// clang-format on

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
		x.r.err = text(msg::error, code);
		x.r.status = 1;
	} else {
		x.r.out = std::to_string(code) + "\n";
		x.r.err = "";
		// A failed open of the GPS fix is also reported on stderr.
		if (s.name == std::string("gps-fix") && f.effect == outcome::fails &&
		    f.syscall == std::string("openat"))
			x.r.err = "Failed to open " + rel_path(s.name) + " due to '" +
				  std::strerror(e) + "' error\n";
	}
	return x;
}

result run_scenario(const scenario &s, std::vector<std::string> words = {})
{
	if (s.tool)
		return tool(s.args, out::pipe, words.empty() ? launcher() : words);
	words.push_back(TRELBTS_STORE_OP);
	words.insert(words.end(), s.args.begin(), s.args.end());
	return spawn(words, "store_op");
}

// What a script does after a failed write, as the manual page says: read the value back,
// then write again, with --void-warranty where the file is empty or holds a set value.
// The store's callers simply call again.
void check_recovery(const scenario &s, const std::optional<std::string> &left)
{
	SCOPED_TRACE("recovery");
	if (!s.tool) {
		scenario again = s;
		if (!s.recover.empty()) {
			again.args = s.recover;
			again.out = s.recovered_out;
		}
		result r = run_scenario(again);
		EXPECT_EQ(r.out, again.out);
		EXPECT_EQ(r.status, s.status);
		EXPECT_EQ(scratch::get(s.name), s.after);
		return;
	}
	result back = tool({s.name});
	int32_t v = 0;
	const bool number = left && !left->empty() && trelbts::parse_decimal(*left, v);
	EXPECT_EQ(back.out, number ? *left + "\n" : "");
	EXPECT_EQ(back.err, number ? "" : text(msg::error, -EIO));
	const bool erased = number && (v == -1 || v == 255 || v == 65535);
	std::vector<std::string> again = {"-w", "42", s.name};
	if (!erased)
		again.insert(again.begin(), "--void-warranty");
	result r = tool(again);
	EXPECT_EQ(r.out, (erased ? "" : notice) + set_line);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(scratch::get(s.name), "42");
}

class Fault : public scratch::Dir {};

TEST_F(Fault, EveryInjectedFailureIsReportedAndLosesNoValue)
{
	unsigned cells = 0;
	for (const auto &s : scenarios) {
		for (const auto &f : s.faults) {
			for (int e : f.errors) {
				SCOPED_TRACE(std::string(s.what) + ": " + f.syscall + " #" +
					     f.when + " fails with " + std::strerror(e));
				scratch::Dir::TearDown();
				scratch::Dir::SetUp();
				if (s.before)
					scratch::put(s.name, *s.before);
				const std::string log =
					testing::TempDir() + "fault." + std::to_string(getpid());
				std::vector<std::string> words = {
					TRELBTS_STRACE,
					"-f",
					"-o",
					log,
					"-P",
					rel_path(s.name),
					"-e",
					"inject=" + std::string(f.syscall) +
						":error=" + strerrorname_np(e) + ":when=" + f.when,
					"--"};
				result r = without_strace_notes(run_scenario(s, words));
				const std::string trace = scratch::read_file(log).value_or("");
				std::remove(log.c_str());
				ASSERT_NE(trace.find("(INJECTED)"), std::string::npos)
					<< "the failure never happened:\n"
					<< trace;
				++cells;

				const expectation x = expect(s, f, e);
				EXPECT_EQ(r.out, x.r.out);
				EXPECT_EQ(r.err, x.r.err);
				EXPECT_EQ(r.status, x.r.status);
				EXPECT_EQ(scratch::get(s.name), x.after);
				if (f.effect == outcome::write_lost ||
				    f.effect == outcome::write_restored ||
				    f.effect == outcome::write_unsynced)
					check_recovery(s, x.after);
			}
		}
	}
	std::printf("figures: fault injection: %u cells injected\n", cells);
}

// A write says whether the file reads as the value written, so that its caller records
// what the file holds: also where a step after the write failed, and the old value could
// not be put back.
TEST_F(Fault, AnUpdateSaysWhetherTheFileHoldsTheValueWritten)
{
	// clang-format off
	struct {
		const char *what;
		const char *before, *value;
		std::vector<std::string> faults; // strace's injections
		std::string out;		 // the code, then whether the file holds the value
		std::string after;
	} cases[] = {
		{"written", "-1", "42", {}, "0 1\n", "42"},
		{"the write fails", "-1", "42", {"pwrite64:error=ENOSPC:when=1"}, "-28 0\n", "-1"},
		{"the sync after it fails", "-1", "42", {"fsync:error=EIO:when=1"}, "-5 1\n", "42"},
		{"growing fails", "7", "12345", {"pwrite64:error=ENOSPC:when=1"}, "-28 0\n", "7"},
		{"the sync of the growth fails", "7", "12345", {"fsync:error=EIO:when=1"},
		 "-5 0\n", "7"},
		{"the write after the growth fails", "7", "12345", {"pwrite64:error=EIO:when=2"},
		 "-5 0\n", "7"},
		{"the last sync of a longer value fails", "7", "12345", {"fsync:error=EIO:when=2"},
		 "-5 1\n", "12345"},
		{"the sync before the cut fails", "12345", "7", {"fsync:error=EIO:when=1"},
		 "-5 0\n", "12345"},
		{"the cut fails", "12345", "7", {"ftruncate:error=EIO:when=1"}, "-5 0\n", "12345"},
		{"the cut fails and the old value cannot go back", "12345", "7",
		 {"ftruncate:error=EIO:when=1", "pwrite64:error=EIO:when=2"}, "-5 1\n", "7    "},
		{"the last sync of a shorter value fails", "12345", "7", {"fsync:error=EIO:when=2"},
		 "-5 1\n", "7"},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::put("serial-nr", c.before);
		std::vector<std::string> words = {TRELBTS_STRACE, "-o", "/dev/null", "-P",
						  rel_path("serial-nr")};
		for (const auto &f : c.faults)
			words.insert(words.end(), {"-e", "inject=" + f});
		words.insert(words.end(), {"--", TRELBTS_STORE_OP, "update", "serial-nr", c.value});
		result r = spawn(words, "store_op");
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(scratch::get("serial-nr"), c.after);
	}
}

// A set that finds no file writes it unnamed in the directory and links it. Where the file
// system holds no unnamed file (EOPNOTSUPP), the kernel knows none (EISDIR) or neither way
// of linking one works (no /proc, no capability: ENOENT), the usual open under the lock
// creates the file, as before; where the name appears meanwhile, the file is written under
// its lock. A failure before the link leaves no file at all.
TEST_F(Fault, ACreatingWriteIsWholeOrAbsent)
{
	const std::string no_tmpfile = "inject=openat:error=EOPNOTSUPP:when=1";
	// clang-format off
	struct {
		const char *what;
		std::vector<std::string> trace; // strace's filter and injection
		std::vector<std::string> args;
		std::string out;
		std::optional<std::string> after;
	} cases[] = {
		{"a file system without unnamed files",
		 {"-P", TRELBTS_TEST_PAR_DIR, "-e", no_tmpfile},
		 {"set-int", "vswr-max", "42"}, "0\n", "42"},
		{"raw bytes there", {"-P", TRELBTS_TEST_PAR_DIR, "-e", no_tmpfile},
		 {"set-buf", "vswr-max", "42"}, "2\n", "42"},
		{"the GPS fix there", {"-P", TRELBTS_TEST_PAR_DIR, "-e", no_tmpfile},
		 {"set-gps", "gps-fix", "42"}, "0\n", "42"},
		{"a kernel without them",
		 {"-P", TRELBTS_TEST_PAR_DIR, "-e", "inject=openat:error=EISDIR:when=1"},
		 {"set-int", "vswr-max", "42"}, "0\n", "42"},
		{"linked by its descriptor without /proc",
		 {"-e", "inject=linkat:error=ENOENT:when=1"},
		 {"set-int", "vswr-max", "42"}, "0\n", "42"},
		{"no way to link it", {"-e", "inject=linkat:error=ENOENT:when=1+"},
		 {"set-int", "vswr-max", "42"}, "0\n", "42"},
		{"the name appears meanwhile", {"-e", "inject=linkat:error=EEXIST:when=1"},
		 {"set-int", "vswr-max", "42"}, "0\n", "42"},
		{"its write fails", {"-e", "inject=pwrite64:error=ENOSPC:when=1"},
		 {"set-int", "vswr-max", "42"}, "-28\n", std::nullopt},
		{"its sync fails", {"-e", "inject=fsync:error=EIO:when=1"},
		 {"set-gps", "gps-fix", "42"}, "-5\n", std::nullopt},
		{"its link is refused", {"-e", "inject=linkat:error=EACCES:when=1"},
		 {"set-buf", "vswr-max", "42"}, "-13\n", std::nullopt},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::Dir::TearDown();
		scratch::Dir::SetUp();
		const std::string log = testing::TempDir() + "create." + std::to_string(getpid());
		std::vector<std::string> words = {TRELBTS_STRACE, "-o", log};
		words.insert(words.end(), c.trace.begin(), c.trace.end());
		words.insert(words.end(), {"--", TRELBTS_STORE_OP});
		words.insert(words.end(), c.args.begin(), c.args.end());
		result r = without_strace_notes(spawn(words, "store_op"));
		const std::string trace = scratch::read_file(log).value_or("");
		std::remove(log.c_str());
		EXPECT_NE(trace.find("(INJECTED)"), std::string::npos)
			<< "the failure never happened";
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(scratch::get(c.args[1]), c.after);
		if (!c.after) {
			EXPECT_TRUE(scratch::empty_dir()) << "a stray file";
		}
	}
}

// A provisioning run stops at the first write that fails: what was written before it is
// reported and stays, the failed parameter gets its old value back, the rest is untouched.
TEST_F(Fault, AProvisioningRunStopsAtAFailedWrite)
{
	for (const char *name : {"temp-soc-max", "serial-nr", "boot-count"})
		scratch::put(name, "-1");
	const std::string script =
		scratch::temp_file("provision", "serial-nr=5\nboot-count=0\ntemp-soc-max=90\n");
	for (int e : {ENOSPC, EIO}) {
		SCOPED_TRACE(strerrorname_np(e));
		result r = without_strace_notes(tool(
			{"-f", script}, out::pipe,
			{TRELBTS_STRACE, "-f", "-o", "/dev/null", "-P", rel_path("boot-count"),
			 "-e",
			 "inject=pwrite64:error=" + std::string(strerrorname_np(e)) + ":when=1",
			 "--"}));
		EXPECT_EQ(r.out, text(msg::written, "serial-nr", 5));
		EXPECT_EQ(r.err, text(msg::error_named, "boot-count", -e));
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(scratch::get("serial-nr"), "5");
		EXPECT_EQ(scratch::get("boot-count"), "-1");
		EXPECT_EQ(scratch::get("temp-soc-max"), "-1");

		// Run again, it completes: what was stored is left as it is.
		r = tool({"-f", script});
		EXPECT_EQ(r.out, text(msg::unchanged, "serial-nr", 5) +
					 text(msg::written, "boot-count", 0) +
					 text(msg::written, "temp-soc-max", 90));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(scratch::get("boot-count"), "0");
		EXPECT_EQ(scratch::get("temp-soc-max"), "90");
		for (const char *name : {"temp-soc-max", "serial-nr", "boot-count"})
			scratch::put(name, "-1");
	}
	std::remove(script.c_str());
}

const std::set<std::string> memory_calls = {"brk",	"madvise", "mmap",
					    "mprotect", "mremap",  "munmap"};

// The system calls that a trace shows, in order, each as strace's name for it and its count
// so far: {"pwrite64", 2} is the second pwrite64. Only those from the first that names
// from_first on are given (all, for an empty one), but no memory call; the count includes
// the calls before.
std::vector<std::pair<std::string, int>> calls_in(const std::string &trace,
						  const std::string &from_first = "")
{
	std::vector<std::pair<std::string, int>> calls;
	std::map<std::string, int> seen;
	bool from = from_first.empty();
	for (size_t at = 0; at < trace.size();) {
		size_t nl = trace.find('\n', at);
		if (nl == std::string::npos)
			nl = trace.size();
		const std::string line = trace.substr(at, nl - at);
		at = nl + 1;
		const size_t paren = line.find('(');
		if (paren == std::string::npos || paren == 0 ||
		    line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != paren)
			continue; // the end of the process, or a signal
		const std::string name = line.substr(0, paren);
		const int n = ++seen[name];
		from = from || line.find(from_first) != std::string::npos;
		// A memory call touches no file, so a kill there leaves what a kill at the next
		// call leaves; and how many a run makes is the allocator's choice (a sanitizer's
		// varies from run to run), so its count would name no call of the next run.
		if (from && !memory_calls.count(name))
			calls.emplace_back(name, n);
	}
	return calls;
}

// True when bytes are text followed by spaces only, as a write in place leaves them.
bool text_then_spaces(const std::optional<std::string> &bytes, const std::string &text)
{
	return bytes && bytes->compare(0, text.size(), text) == 0 &&
	       bytes->find_first_not_of(' ', text.size()) == std::string::npos;
}

// A parameter of a kill case: its bytes before (nothing: no file), and its value after a run
// that completes; was, when given, is the value that the bytes before read as.
struct kill_file {
	const char *name;
	std::optional<std::string> before;
	std::string after;
	const char *was = nullptr;

	std::string old_value() const { return was ? was : before.value_or(""); }
};

// What the shell's arithmetic makes of a file, as a script reads a parameter.
std::string shell_reading(const char *name)
{
	return spawn({"sh", "-c", "echo $(( $(cat \"$0\") ))", scratch::path(name).string()},
		     nullptr)
		.out;
}

// True when a kill left the file reading as f's old or new value: to the store, to the
// shell, and in its bytes, the old ones or the new text followed by nothing but spaces; a
// file that was missing is missing still, or holds the whole value.
void check_killed(const kill_file &f)
{
	SCOPED_TRACE(f.name);
	const auto bytes = scratch::get(f.name);
	if (!f.before) {
		EXPECT_TRUE(!bytes || bytes == f.after) << "'" << bytes.value_or("") << "'";
		if (!bytes)
			return;
	} else {
		EXPECT_TRUE(text_then_spaces(bytes, *f.before) || text_then_spaces(bytes, f.after))
			<< "'" << bytes.value_or("(none)").substr(0, 80) << "'";
	}
	const std::string old = f.old_value();
	int32_t v = 0;
	EXPECT_EQ(trelbts_par_get_int(get_string_value(trelbts_par_names, f.name), &v), 0);
	EXPECT_TRUE(std::to_string(v) == old || std::to_string(v) == f.after) << v;
	const std::string shell = shell_reading(f.name);
	EXPECT_TRUE(shell == old + "\n" || shell == f.after + "\n") << shell;
}

struct kill_case {
	const char *what;
	bool tool; // a provisioning run of the files' new values; else store_op with args
	std::vector<kill_file> files;
	std::vector<std::string> args = {};
	bool rerun = true; // running the same again completes (not for additions)
};

// A run killed at each system call it makes on its files in turn leaves every file reading
// as its old or its new value, to the store and to the shell, the old bytes or the new text
// followed by nothing but spaces, and no other file; run again, without --void-warranty, it
// completes. A long file holds only the new text and spaces at its cut; a file that a set
// creates is missing or whole.
TEST_F(Fault, AWriteKilledAtAnySystemCallLeavesANumber)
{
	const std::string padded_72 = std::string(70, ' ') + "-1";
	const std::string padded_1m = std::string((1 << 20) - 2, ' ') + "-1";
	// The longest file written in place: the text and its spaces still in one call.
	const std::string padded_4m = std::string((4 << 20) - 2, ' ') + "-1";
	// clang-format off
	const kill_case cases[] = {
		{"a provisioning run", true,
		 {{"serial-nr", "-1", "123456"}, {"boot-count", "65535", "7"},
		  {"hours-running", "255", "100"}}},
		{"store set-int of a longer value", false, {{"boot-count", "7", "12345"}},
		 {"set-int", "boot-count", "12345"}},
		{"store set-int of a shorter value", false, {{"boot-count", "12345", "7"}},
		 {"set-int", "boot-count", "7"}},
		{"store conditional write over an erased value", false,
		 {{"serial-nr", "65535", "42"}}, {"set-erased", "serial-nr", "42"}, false},
		{"store add-int to a longer value", false, {{"boot-count", "99999", "100000"}},
		 {"add-int", "boot-count", "1"}, false},
		{"store add-int to a shorter value", false, {{"boot-count", "-10", "-9"}},
		 {"add-int", "boot-count", "1"}, false},
		{"a provisioning run over a 72-byte file", true,
		 {{"serial-nr", padded_72, "1234567", "-1"}}},
		{"store set-int over a file of 1 MiB", false,
		 {{"boot-count", padded_1m, "1234567", "-1"}},
		 {"set-int", "boot-count", "1234567"}},
		{"store set-int over a file of 4 MiB", false,
		 {{"boot-count", padded_4m, "1234567", "-1"}},
		 {"set-int", "boot-count", "1234567"}},
		{"store set-int of a missing file", false, {{"vswr-max", std::nullopt, "42"}},
		 {"set-int", "vswr-max", "42"}},
		{"store set-gps of a missing file", false, {{"gps-fix", std::nullopt, "-300"}},
		 {"set-gps", "gps-fix", "-300"}},
	};
	// clang-format on
	const std::string log = testing::TempDir() + "kill-trace." + std::to_string(getpid());
	unsigned cells = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::string lines;
		std::vector<std::string> traced = {TRELBTS_STRACE, "-o", log};
		// An unnamed file is seen by no path: a creating write is traced whole, and killed
		// from its first call on the parameter directory on.
		bool creates = false;
		for (const auto &f : c.files) {
			lines += std::string(f.name) + "=" + f.after + "\n";
			creates = creates || !f.before;
		}
		for (const auto &f : c.files) {
			if (!creates)
				traced.insert(traced.end(), {"-P", rel_path(f.name)});
		}
		const std::string script = scratch::temp_file("kill", lines);
		std::vector<std::string> args =
			c.tool ? std::vector<std::string>{"-f", script} : c.args;
		scenario s{c.what,	 c.tool, c.files[0].name, std::nullopt, args, "", "", 0,
			   std::nullopt, {}};
		auto reset = [&] {
			scratch::Dir::TearDown();
			scratch::Dir::SetUp();
			for (const auto &f : c.files) {
				if (f.before)
					scratch::put(f.name, *f.before);
			}
		};
		reset();
		std::vector<std::string> words = traced;
		words.push_back("--");
		ASSERT_EQ(run_scenario(s, words).status, 0);
		const auto calls = calls_in(scratch::read_file(log).value_or(""),
					    creates ? TRELBTS_TEST_PAR_DIR : "");
		ASSERT_FALSE(calls.empty());
		for (const auto &[call, n] : calls) {
			SCOPED_TRACE("killed at " + call + " #" + std::to_string(n));
			reset();
			words = traced;
			words.insert(words.end(),
				     {"-e",
				      "inject=" + call + ":signal=KILL:when=" + std::to_string(n),
				      "--"});
			EXPECT_EQ(run_scenario(s, words).status, 128 + SIGKILL);
			++cells;
			for (const auto &f : c.files)
				check_killed(f);
			for (const auto &e : std::filesystem::directory_iterator(scratch::dir)) {
				const std::string name = e.path().filename().string();
				EXPECT_TRUE(std::any_of(
					c.files.begin(), c.files.end(),
					[&](const kill_file &f) { return name == f.name; }))
					<< "a stray file: " << name;
			}
			if (!c.rerun)
				continue;
			result again = run_scenario(s);
			EXPECT_EQ(again.status, 0) << again.err;
			for (const auto &f : c.files)
				EXPECT_TRUE(text_then_spaces(scratch::get(f.name), f.after))
					<< f.name;
		}
		std::remove(script.c_str());
	}
	std::remove(log.c_str());
	std::printf("figures: fault injection: %u kills injected\n", cells);
}

// Each line of a run is out once it is true: a run held up in its third write has
// reported the first two already, though its stdout is a file.
TEST_F(Fault, ARunStoppedInAWriteHasReportedWhatItStored)
{
	for (const char *name : {"temp-soc-max", "serial-nr", "boot-count"})
		scratch::put(name, "-1");
	const std::string script =
		scratch::temp_file("provision", "serial-nr=5\nboot-count=0\ntemp-soc-max=90\n");
	const std::string two =
		text(msg::written, "serial-nr", 5) + text(msg::written, "boot-count", 0);
	std::vector<std::string> words = {
		TRELBTS_STRACE, "-f",
		"-o",		"/dev/null",
		"-P",		rel_path("temp-soc-max"),
		"-e",		"inject=pwrite64:delay_enter=3000000:when=1",
		"--",		TRELBTS_TOOL,
		"-f",		script};
	started s = start(words, nullptr);
	// Looked at until the two lines are out or the run is over, for 30 s at most.
	std::string seen;
	siginfo_t ended{};
	for (int i = 0; i < 3000 && seen != two && ended.si_pid == 0; ++i) {
		usleep(10000);
		seen = scratch::read_file(s.out_path).value_or("");
		waitid(P_PID, static_cast<id_t>(s.pid), &ended, WEXITED | WNOHANG | WNOWAIT);
	}
	EXPECT_EQ(seen, two);
	result r = without_strace_notes(wait(s, 20000));
	EXPECT_EQ(r.out, two + text(msg::written, "temp-soc-max", 90));
	EXPECT_EQ(r.status, 0);
	std::remove(script.c_str());
}

} // namespace
