// SPDX-License-Identifier: MIT
// Signals and failures injected at a run's system calls on its parameter files (strace),
// with the records the run sends: a signal from the first write on waits until every value
// is stored and recorded (and the object of -J printed), and then ends the run; one before
// it ends the run at once; a write that fails after it changed the file records the value
// the file now holds, and -J lists it as written; a log daemon that refuses the user is
// named, one that is not there is not.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "own_log.h"
#include "tool_cases.h"

namespace tool_tests {
namespace {

// A program that the C library's posix_spawn starts, as the tests start the tool, inherits
// the library's own two signals (32 and 33) ignored; a shell's child has their default. So
// the tool starts from a copy of this program run with this word first, which gives the two
// their default again and becomes strace.
constexpr char with_default_signals[] = "--with-default-signals";

[[maybe_unused]] const bool became_strace = [] {
	std::string line;
	char buf[4096];
	const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
	for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
		line.append(buf, static_cast<std::size_t>(n));
	if (fd >= 0)
		close(fd);
	std::vector<char *> argv;
	for (std::size_t at = 0; at < line.size(); at += std::strlen(line.data() + at) + 1)
		argv.push_back(line.data() + at);
	if (argv.size() < 3 || std::strcmp(argv[1], with_default_signals) != 0)
		return false;
	argv.push_back(nullptr);
	// The kernel's own call: the library's refuses these two. All zeros is the default
	// action, without flags or mask, in the kernel's layout of every machine.
	const long zeros[8] = {};
	for (int s : {32, 33})
		syscall(SYS_rt_sigaction, s, zeros, nullptr, sizeof(std::uint64_t));
	execv(argv[2], argv.data() + 2);
	_exit(127);
}();

// One injection: at the when-th call of syscall on the files the case watches.
struct inject {
	const char *syscall;
	std::string what; // strace's: "signal=TERM", "error=EIO"
	int when;
};

struct inject_case {
	std::string what;
	std::vector<file> before;
	std::vector<std::string> args;
	std::vector<const char *> watched; // the parameters whose files' calls are counted
	std::vector<inject> injects;
	std::optional<std::string> out; // or kept, below
	std::string err;
	int status;
	std::vector<std::string> records;
	std::vector<file> after;
	bool as_spawned = false; // started as posix_spawn leaves it, 32 and 33 ignored
};

void PrintTo(const inject_case &c, std::ostream *os) { *os << c.what; }

std::vector<std::string> strace(const inject_case &c)
{
	std::vector<std::string> words = {
		"/proc/self/exe", with_default_signals, TRELBTS_STRACE, "-f", "-o", "/dev/null"};
	if (c.as_spawned)
		words.erase(words.begin(), words.begin() + 2);
	for (const char *name : c.watched)
		words.insert(words.end(), {"-P", scratch::path(name).string()});
	for (const inject &i : c.injects)
		words.insert(words.end(), {"-e", std::string("inject=") + i.syscall + ":" + i.what +
							 ":when=" + std::to_string(i.when)});
	words.push_back("--");
	return words;
}

std::string inject_name(const testing::TestParamInfo<inject_case> &i)
{
	return test_name(i.param.what.c_str());
}

class Inject : public own_log::Logged, public testing::WithParamInterface<inject_case> {};

TEST_P(Inject, RecordsWhatTheFilesHold)
{
	const inject_case &c = GetParam();
	// A signal that dumps core leaves no core file behind.
	rlimit core{};
	getrlimit(RLIMIT_CORE, &core);
	core.rlim_cur = 0;
	setrlimit(RLIMIT_CORE, &core);
	for (const auto &f : c.before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	own_log::listener log;
	const result r = tool(c.args, out::pipe, strace(c), nullptr, none, hang_ms);
	if (c.out)
		EXPECT_EQ(r.out, *c.out);
	else
		EXPECT_TRUE(expected::matches(kept_name(c.what.c_str()) + ".out", r.out,
					      placeholders()));
	EXPECT_EQ(r.err, c.err);
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(log.received(), c.records);
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

const std::string three = "serial-nr=5\nboot-count=7\nvswr-max=30\n";
const std::vector<file> erased = {
	{"serial-nr", "-1"}, {"boot-count", "65535"}, {"vswr-max", "255"}};
const std::vector<file> stored = {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "30"}};
const std::string three_lines =
	success("serial-nr", 5) + success("boot-count", 7) + success("vswr-max", 30);
// A row's stdout kept as a file, as the -J objects are: inject/TABLE/ROW.out under
// tests/expected/.
const std::optional<std::string> kept;
const std::vector<std::string> three_records = {
	"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7", "NOTICE vswr-max: 255 -> 30"};

// clang-format off
const inject_case signal_cases[] = {
	{"SIGTERM at the first truncation", files_and_batch(erased, three), {"-f", batch},
	 {"serial-nr"}, {{"ftruncate", "signal=TERM", 1}}, three_lines, "", 128 + SIGTERM,
	 three_records, stored},
	{"SIGTERM at the first write", files_and_batch(erased, three), {"-f", batch},
	 {"serial-nr"}, {{"pwrite64", "signal=TERM", 1}}, three_lines, "", 128 + SIGTERM,
	 three_records, stored},
	{"SIGHUP at the last sync", files_and_batch(erased, three), {"-f", batch},
	 {"vswr-max"}, {{"fsync", "signal=HUP", 1}}, three_lines, "", 128 + SIGHUP,
	 three_records, stored},
	{"SIGINT at a single write", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr"},
	 {"serial-nr"}, {{"pwrite64", "signal=INT", 1}}, success("serial-nr", 5), "", 128 + SIGINT,
	 {"NOTICE serial-nr: -1 -> 5"}, {{"serial-nr", "5"}}},
	// SIGTERM at serial-nr's truncation, SIGHUP at boot-count's write, which the kernel
	// would deliver first.
	{"the first of two signals ends the run", files_and_batch(erased, three), {"-f", batch},
	 {"serial-nr", "boot-count"},
	 {{"ftruncate", "signal=TERM", 1}, {"pwrite64", "signal=HUP", 2}},
	 three_lines, "", 128 + SIGTERM, three_records, stored},
	{"SIGTERM before the first write ends the run at once", files_and_batch(erased, three),
	 {"-f", batch}, {"serial-nr"}, {{"pread64", "signal=TERM", 1}}, "", "", 128 + SIGTERM,
	 {}, erased},
	{"SIGTERM in a dry run ends it at once", files_and_batch(erased, three),
	 {"-n", "-f", batch}, {"vswr-max"}, {{"pread64", "signal=TERM", 1}}, "", "", 128 + SIGTERM,
	 {}, erased},
	// The object waits in stdio's buffer until the run ends: it is out before the signal acts.
	{"-J: SIGTERM at a single write prints the object", {{"serial-nr", "-1"}},
	 {"-J", "-w", "1234567", "serial-nr"}, {"serial-nr"}, {{"pwrite64", "signal=TERM", 1}},
	 kept, "", 128 + SIGTERM,
	 {"NOTICE serial-nr: -1 -> 1234567"}, {{"serial-nr", "1234567"}}},
	{"-J: SIGQUIT at a run's first write prints the object", files_and_batch(erased, three),
	 {"-J", "-f", batch}, {"serial-nr"}, {{"pwrite64", "signal=QUIT", 1}},
	 kept, "", 128 + SIGQUIT,
	 three_records, stored},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Signal, Inject, testing::ValuesIn(signal_cases), inject_name);

// Every signal that the run can hold, at the first write of a run: each waits until the
// values are stored and recorded, then ends the run by its default action (SIGQUIT: 131);
// one whose default action ends nothing lets the run end as it would have. The C library's
// own two (32 and 33), which its calls cannot block, are held too. Left out: SIGKILL and
// SIGSTOP (never held), the faults (never held, see signal_window.h) and the stops (the
// run would stop at its end).
std::string signal_name(int s)
{
	if (s >= SIGRTMIN)
		return "SIGRTMIN+" + std::to_string(s - SIGRTMIN);
	const char *abbrev = sigabbrev_np(s);
	return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(s);
}

std::vector<inject_case> held_cases()
{
	const int left_out[] = {SIGKILL, SIGSTOP, SIGSEGV, SIGBUS, SIGFPE,
				SIGILL,	 SIGTSTP, SIGTTIN, SIGTTOU};
	const int end_nothing[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH};
	std::vector<inject_case> v;
	for (int s = 1; s <= SIGRTMAX; ++s) {
		if (std::count(std::begin(left_out), std::end(left_out), s))
			continue;
		const bool ends = !std::count(std::begin(end_nothing), std::end(end_nothing), s);
		v.push_back({signal_name(s) + " at the first write",
			     files_and_batch(erased, three),
			     {"-f", batch},
			     {"serial-nr"},
			     {{"pwrite64", "signal=" + std::to_string(s), 1}},
			     three_lines,
			     "",
			     ends ? 128 + s : 0,
			     three_records,
			     stored});
	}
	// An override keeps its record against the C library's own two as well.
	for (int s : {32, 33})
		v.push_back({signal_name(s) + " at an override",
			     {{"serial-nr", "42"}},
			     {"--void-warranty", "-w", "43", "serial-nr"},
			     {"serial-nr"},
			     {{"pwrite64", "signal=" + std::to_string(s), 1}},
			     warns + success("serial-nr", 43),
			     "",
			     128 + s,
			     {"WARNING serial-nr: 42 -> 43, override"},
			     {{"serial-nr", "43"}}});
	// Inherited ignored, one stays so and ends nothing: the run ends as it would have, or by
	// the first of the others that came (SIGPIPE last), not by the kernel's order. (strace
	// injects once per system call: at serial-nr's write, boot-count's cut, vswr-max's
	// first sync.)
	v.push_back({"signal 32 inherited ignored",
		     files_and_batch(erased, three),
		     {"-f", batch},
		     {"serial-nr"},
		     {{"pwrite64", "signal=32", 1}},
		     three_lines,
		     "",
		     0,
		     three_records,
		     stored,
		     true});
	v.push_back({"signal 32 inherited ignored, then a real-time signal and SIGPIPE",
		     files_and_batch(erased, three),
		     {"-f", batch},
		     {"serial-nr", "boot-count", "vswr-max"},
		     {{"pwrite64", "signal=32", 1},
		      {"ftruncate", "signal=" + std::to_string(SIGRTMIN + 1), 2},
		      {"fsync", "signal=PIPE", 5}},
		     three_lines,
		     "",
		     128 + SIGRTMIN + 1,
		     three_records,
		     stored,
		     true});
	return v;
}
INSTANTIATE_TEST_SUITE_P(Held, Inject, testing::ValuesIn(held_cases()), inject_name);

// A write that fails after it changed the file sends the record of the value the file now
// holds, then its failure; where the old value is back, only the failure.
// clang-format off
const inject_case failure_cases[] = {
	// A shorter value is synchronised before the file is cut to it, and once more after.
	{"a sync that fails in a run", files_and_batch(erased, three), {"-f", batch},
	 {"boot-count"}, {{"fsync", "error=EIO", 2}}, success("serial-nr", 5),
	 error_of("boot-count", -5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7",
	  "ERR boot-count: write failed, Error -5"},
	 {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "255"}}},
	{"a sync that fails before the cut puts the old value back", files_and_batch(erased, three),
	 {"-f", batch}, {"boot-count"}, {{"fsync", "error=EIO", 1}}, success("serial-nr", 5),
	 error_of("boot-count", -5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "ERR boot-count: write failed, Error -5"},
	 {{"serial-nr", "5"}, {"boot-count", "65535"}, {"vswr-max", "255"}}},
	{"an override whose sync fails keeps its trace", {{"serial-nr", "42"}},
	 {"--void-warranty", "-w", "43", "serial-nr"}, {"serial-nr"}, {{"fsync", "error=EIO", 1}},
	 warns, error(-5), 1,
	 {"WARNING serial-nr: 42 -> 43, override", "ERR serial-nr: write failed, Error -5"},
	 {{"serial-nr", "43"}}},
	{"a close that fails after a single write", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr"},
	 {"serial-nr"}, {{"close", "error=EIO", 1}}, "", error(-5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "ERR serial-nr: write failed, Error -5"},
	 {{"serial-nr", "5"}}},
	{"a close that fails after a run's lines", files_and_batch(erased, three), {"-f", batch},
	 {"boot-count"}, {{"close", "error=EIO", 1}}, three_lines, error_of("boot-count", -5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7",
	  "NOTICE vswr-max: 255 -> 30", "ERR boot-count: write failed, Error -5"},
	 stored},
	{"a write that fails puts the old value back", {{"serial-nr", "-1"}},
	 {"-w", "5", "serial-nr"}, {"serial-nr"}, {{"pwrite64", "error=ENOSPC", 1}}, "", error(-28),
	 1, {"ERR serial-nr: write failed, Error -28"}, {{"serial-nr", "-1"}}},
	// With -J, written lists what the records say the files hold; what follows a failure
	// is in neither list.
	{"-J: a sync that fails lists the value the file holds", files_and_batch(erased, three),
	 {"-J", "-f", batch}, {"boot-count"}, {{"fsync", "error=EIO", 2}},
	 kept, error_of("boot-count", -5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7",
	  "ERR boot-count: write failed, Error -5"},
	 {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "255"}}},
	{"-J: a sync that fails before the cut lists the values before it",
	 files_and_batch({{"serial-nr", "5"}, {"boot-count", "65535"}, {"vswr-max", "255"}}, three),
	 {"-J", "-f", batch}, {"boot-count"}, {{"fsync", "error=EIO", 1}},
	 kept, error_of("boot-count", -5), 1,
	 {"ERR boot-count: write failed, Error -5"},
	 {{"serial-nr", "5"}, {"boot-count", "65535"}, {"vswr-max", "255"}}},
	{"-J: a close that fails lists its parameter once", files_and_batch(erased, three),
	 {"-J", "-f", batch}, {"boot-count"}, {{"close", "error=EIO", 1}},
	 kept, error_of("boot-count", -5), 1,
	 {"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7",
	  "NOTICE vswr-max: 255 -> 30", "ERR boot-count: write failed, Error -5"},
	 stored},
	{"-J: a write that fails lists nothing", {{"serial-nr", "-1"}},
	 {"-J", "-w", "5", "serial-nr"}, {"serial-nr"}, {{"pwrite64", "error=ENOSPC", 1}},
	 kept, error(-28), 1,
	 {"ERR serial-nr: write failed, Error -28"}, {{"serial-nr", "-1"}}},
	// A log daemon that refuses the user drops every record: each stored change is named.
	// Where nothing listens, nothing is said. (The connection is no parameter's: every
	// call is watched.)
	{"a log that refuses the user", files_and_batch(erased, three), {"-f", batch}, {},
	 {{"connect", "error=EACCES", 1}}, three_lines,
	 not_recorded("serial-nr") + not_recorded("boot-count") + not_recorded("vswr-max"), 0, {},
	 stored},
	{"a log that a security module closes, for an override", {{"serial-nr", "42"}},
	 {"--void-warranty", "-w", "43", "serial-nr"}, {}, {{"connect", "error=EPERM", 1}},
	 warns + success("serial-nr", 43), not_recorded("serial-nr"), 0, {}, {{"serial-nr", "43"}}},
	{"a log where nothing listens", files_and_batch(erased, three), {"-f", batch}, {},
	 {{"connect", "error=ECONNREFUSED", 1}}, three_lines, "", 0, {}, stored},
	{"a log where nothing listens, for an override", {{"serial-nr", "42"}},
	 {"--void-warranty", "-w", "43", "serial-nr"}, {}, {{"connect", "error=ENOENT", 1}},
	 warns + success("serial-nr", 43), "", 0, {}, {{"serial-nr", "43"}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Failure, Inject, testing::ValuesIn(failure_cases), inject_name);

} // namespace
} // namespace tool_tests
