// SPDX-License-Identifier: MIT
// The locking protocol, shown deterministically: the test itself holds the lock on a
// parameter file, as a script with flock(1) or another writer would, and acts while the
// tool or the store waits for it.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "par_file.h"
#include "par_mark.h"
#include "run.h"
#include "scratch.h"
#include "tool_texts.h"
#include "trelbts_par.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace run;
namespace msg = trelbts::msg;
using tool_texts::text;
using trelbts::mark_range;

// The waits the build gives, and what a run itself may take beside them on a machine five
// times slower than ours, under parallel jobs (a run under the emulator takes about 0.2 s).
constexpr long long lock_wait = trelbts::lock_wait_ms;
constexpr long long mark_wait = trelbts::mark_wait_ms;
constexpr long long slack_ms = 2500;
static_assert(mark_wait + slack_ms < lock_wait, "a read held back in full must show");

// Milliseconds since t0.
long long ms_since(std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		       std::chrono::steady_clock::now() - t0)
		.count();
}

// A lock on a parameter file, held by this process (none for op 0).
class holder {
public:
	explicit holder(const char *name, int op = LOCK_EX)
		: fd_(open(scratch::path(name).c_str(), O_RDWR | O_CLOEXEC))
	{
		EXPECT_GE(fd_, 0) << name;
		if (op) {
			EXPECT_EQ(flock(fd_, op), 0);
		}
	}
	~holder() { release(); }
	// What a writer that waits for the lock does.
	void mark()
	{
		struct flock l = mark_range(F_WRLCK);
		ASSERT_EQ(fcntl(fd_, F_OFD_SETLK, &l), 0);
	}
	// What a writer does under its lock.
	void replace(const std::string &bytes)
	{
		ASSERT_EQ(ftruncate(fd_, 0), 0);
		ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 0),
			  static_cast<ssize_t>(bytes.size()));
	}
	void release()
	{
		if (fd_ >= 0)
			close(fd_);
		fd_ = -1;
	}

private:
	int fd_;
};

// Starts the program and returns once it runs. An emulator starts a child by fork and then
// exec, and until the exec the child holds this process's descriptors, a holder's among
// them, which would pass for the program's own wait: so the test waits for the exec (or
// the child's end) to close a descriptor that only the child still has.
started start_program(const char *program, const std::vector<std::string> &args)
{
	std::vector<std::string> words = launcher();
	words.push_back(program);
	words.insert(words.end(), args.begin(), args.end());
	int gate[2];
	if (pipe2(gate, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe2: " << std::strerror(errno);
		return start(words, nullptr);
	}
	started s = start(words, nullptr);
	close(gate[1]);
	char c;
	while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
	}
	close(gate[0]);
	return s;
}
started start_tool(const std::vector<std::string> &args)
{
	return start_program(TRELBTS_TOOL, args);
}
started start_store(const std::vector<std::string> &args)
{
	return start_program(TRELBTS_STORE_OP, args);
}

// True while the child has not ended; it is left to be waited for.
bool running(const started &s)
{
	siginfo_t si{};
	return waitid(P_PID, static_cast<id_t>(s.pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 &&
	       si.si_pid == 0;
}

// True once the child has the file open: from then on it waits for our lock.
bool has_open(pid_t pid, const fs::path &file)
{
	std::error_code ec;
	for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
		std::error_code rc;
		if (fs::equivalent(e.path(), file, rc))
			return true;
	}
	return false;
}

void wait_until_waiting(const started &s, const char *name)
{
	const auto end = std::chrono::steady_clock::now() + 30s;
	while (!has_open(s.pid, scratch::path(name))) {
		ASSERT_TRUE(running(s)) << "the child ended before it waited for " << name;
		ASSERT_LT(std::chrono::steady_clock::now(), end)
			<< "the child never opened " << name;
		std::this_thread::sleep_for(1ms);
	}
	// Give it time to try the lock, and fail to get it, a few times.
	std::this_thread::sleep_for(50ms);
}

// True while a writer's mark is on the file, as a store reader sees it.
bool marked(const char *name)
{
	const int fd = open(scratch::path(name).c_str(), O_RDONLY | O_CLOEXEC);
	struct flock l = mark_range(F_RDLCK);
	const int rc = fcntl(fd, F_OFD_GETLK, &l);
	EXPECT_EQ(rc, 0) << name;
	close(fd);
	return rc == 0 && l.l_type != F_UNLCK;
}

void wait_until_marked(const started &writer, const char *name)
{
	const auto end = std::chrono::steady_clock::now() + 30s;
	while (!marked(name)) {
		ASSERT_TRUE(running(writer)) << "the writer ended without marking " << name;
		ASSERT_LT(std::chrono::steady_clock::now(), end)
			<< "no writer ever marked " << name;
		std::this_thread::sleep_for(1ms);
	}
}

// The child's stdout so far.
std::string out_so_far(const started &s) { return scratch::read_file(s.out_path).value_or(""); }

const std::string notice = msg::void_warranty;

class Lock : public scratch::Dir {};

// The end of a wait, as the store's deadline and the tool's log budget take it: the
// milliseconds carry into the seconds.
TEST(WaitEnd, CarriesIntoTheSeconds)
{
	// clang-format off
	struct {
		timespec from;
		long ms;
		timespec end;
	} cases[] = {
		{{7, 0}, 0, {7, 0}},
		{{7, 0}, 5000, {12, 0}},
		{{7, 999999999}, 1, {8, 999999}},
		{{7, 500000000}, 1500, {9, 0}},
		{{7, 1}, 999, {7, 999000001}},
	};
	// clang-format on
	for (const auto &c : cases) {
		const timespec end = trelbts::wait_end(c.from, c.ms);
		EXPECT_EQ(end.tv_sec, c.end.tv_sec)
			<< c.from.tv_sec << "." << c.from.tv_nsec << " + " << c.ms;
		EXPECT_EQ(end.tv_nsec, c.end.tv_nsec)
			<< c.from.tv_sec << "." << c.from.tv_nsec << " + " << c.ms;
	}
}

TEST_F(Lock, AWaitingWriterLeavesTheFileAsItWasEvenWhenKilled)
{
	scratch::put("serial-nr", "1234");
	holder h("serial-nr");
	started w = start_tool({"--void-warranty", "-w", "5", "serial-nr"});
	wait_until_waiting(w, "serial-nr");
	EXPECT_EQ(scratch::get("serial-nr"), "1234");
	EXPECT_FALSE(marked("serial-nr")) << "behind a writer, new readers wait at flock anyway";
	kill(w.pid, SIGKILL);
	EXPECT_EQ(wait(w).status, 128 + SIGKILL);
	EXPECT_EQ(scratch::get("serial-nr"), "1234");
}

TEST_F(Lock, TheGuardSeesWhatTheHolderWrote)
{
	scratch::put("serial-nr", "-1");
	holder h("serial-nr");
	started w = start_tool({"-w", "5", "serial-nr"});
	wait_until_waiting(w, "serial-nr");
	h.replace("77");
	h.release();
	result r = wait(w);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, msg::already_set);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(scratch::get("serial-nr"), "77");
}

TEST_F(Lock, AReaderWaitsForTheHoldersNewValue)
{
	scratch::put("vswr-max", "1");
	holder h("vswr-max");
	h.replace(""); // the moment between a writer's truncation and its write
	started r1 = start_tool({"vswr-max"});
	started r2 = start_store({"get-int", "vswr-max"});
	wait_until_waiting(r1, "vswr-max");
	wait_until_waiting(r2, "vswr-max");
	h.replace("9");
	h.release();
	result r = wait(r1);
	EXPECT_EQ(r.out, "9\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(wait(r2).out, "0 9\n");
}

// The test reads as a store reader would; a writer comes, then a second reader, which
// would share the lock at once if nothing held it back.
TEST_F(Lock, AWaitingWriterGoesBeforeTheReadersThatComeAfterIt)
{
	scratch::put("serial-nr", "1");
	holder first("serial-nr", LOCK_SH);
	started w = start_store({"set-int", "serial-nr", "2"});
	wait_until_marked(w, "serial-nr");
	started second = start_store({"get-int", "serial-nr"});
	wait_until_waiting(second, "serial-nr");
	EXPECT_TRUE(running(second)) << out_so_far(second);
	EXPECT_TRUE(running(w));
	EXPECT_EQ(scratch::get("serial-nr"), "1");
	first.release();
	EXPECT_EQ(wait(w).out, "0\n");
	EXPECT_EQ(wait(second).out, "0 2\n");
	EXPECT_FALSE(marked("serial-nr"));
}

TEST_F(Lock, OfTwoGuardedWritersExactlyOneWrites)
{
	scratch::put("serial-nr", "65535");
	holder h("serial-nr");
	started a = start_tool({"-w", "1", "serial-nr"});
	started b = start_tool({"-w", "2", "serial-nr"});
	wait_until_waiting(a, "serial-nr");
	wait_until_waiting(b, "serial-nr");
	h.release();
	result ra = wait(a), rb = wait(b);
	const bool a_won = ra.status == 0;
	const result &won = a_won ? ra : rb, &lost = a_won ? rb : ra;
	const int value = a_won ? 1 : 2;
	EXPECT_EQ(won.status, 0);
	EXPECT_EQ(won.out, text(msg::written, "serial-nr", value));
	EXPECT_EQ(lost.status, 1);
	EXPECT_EQ(lost.out, "");
	EXPECT_EQ(lost.err, msg::already_set);
	EXPECT_EQ(scratch::get("serial-nr"), std::to_string(value));
}

// One wait of the whole deadline (lock_wait_ms, as the build sets it) shows both ends of it
// at once.
TEST_F(Lock, AfterTheWaitWritersGiveUpAndReadersReadWithoutTheLock)
{
	scratch::put("temp-pa-max", "85");
	holder h("temp-pa-max");
	const auto begin = std::chrono::steady_clock::now();
	started tool_writer = start_tool({"--void-warranty", "-w", "90", "temp-pa-max"});
	started store_writer = start_store({"set-int", "temp-pa-max", "91"});
	started counter = start_store({"add-int", "temp-pa-max", "1"});
	started reader = start_tool({"temp-pa-max"});
	result tw = wait(tool_writer), sw = wait(store_writer), c = wait(counter), r = wait(reader);
	const long long waited = ms_since(begin);
	EXPECT_EQ(tw.out, notice);
	EXPECT_EQ(tw.err, text(msg::error, -EAGAIN));
	EXPECT_EQ(tw.status, 1);
	EXPECT_EQ(sw.out, "-11\n");
	EXPECT_EQ(c.out, "-11\n");
	EXPECT_EQ(r.out, "85\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(scratch::get("temp-pa-max"), "85");
	EXPECT_GE(waited, lock_wait - 100) << "ms";
}

// A writer that gives up at the deadline drops its mark while it still holds its
// descriptor: readers that come after it take the lock at once.
TEST_F(Lock, AtTheDeadlineAWriterDropsItsMark)
{
	scratch::put("serial-nr", "1");
	holder reading("serial-nr", LOCK_SH);
	started writer = start_store({"lock-ex", "serial-nr"});
	wait_until_marked(writer, "serial-nr");
	const auto end = std::chrono::steady_clock::now() + 30s;
	while (out_so_far(writer).empty() && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(1ms);
	EXPECT_EQ(out_so_far(writer), "-11\n");
	ASSERT_TRUE(running(writer));
	EXPECT_FALSE(marked("serial-nr"));
	EXPECT_EQ(wait(start_store({"get-int", "serial-nr"})).out, "0 1\n");
	kill(writer.pid, SIGKILL);
	wait(writer);
}

// A mark whose writer never gets in (stopped, say: here the test holds the mark itself)
// holds a run back for the marks' allowance at most, in all, however many files it reads:
// the run then takes its shared locks as if there were no mark.
TEST_F(Lock, AMarkHoldsARunBackForTheMarksAllowanceAtMostInAll)
{
	std::vector<std::unique_ptr<holder>> marks;
	std::string board, check;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
		if (!trelbts_par_is_int(p->value))
			continue;
		scratch::put(p->name, "7");
		marks.push_back(std::make_unique<holder>(p->name, 0));
		marks.back()->mark();
		board += std::string(p->name) + "=7\n";
	}
	const std::string script = scratch::temp_file("check", board);
	// clang-format off
	struct {
		const char *what;
		bool tool;
		std::vector<std::string> args;
		std::string out;
	} cases[] = {
		{"a store read", false, {"get-int", "vswr-max"}, "0 7\n"},
		{"a read", true, {"vswr-max"}, "7\n"},
		{"a dump", true, {"--all"}, board},
		{"a check", true, {"-c", script}, ""},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const auto t0 = std::chrono::steady_clock::now();
		result r = wait(c.tool ? start_tool(c.args) : start_store(c.args));
		const long long took = ms_since(t0);
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_LT(took, mark_wait + slack_ms) << "ms: held back past the marks' allowance";
	}
	std::remove(script.c_str());
	EXPECT_TRUE(marked("vswr-max"));
}

// A reader inside the shared lock of a script (flock -s, as the README's reader protocol
// has it), with a writer waiting behind that lock and marking the file: the reader reads
// after the marks' allowance, and the writer writes once the script lets go.
TEST_F(Lock, AReaderInsideAScriptsSharedLockReadsWhileAWriterWaits)
{
	scratch::put("serial-nr", "65535");
	holder script("serial-nr", LOCK_SH);
	started writer = start_tool({"-w", "5", "serial-nr"});
	wait_until_marked(writer, "serial-nr");
	const auto t0 = std::chrono::steady_clock::now();
	result tool_read = wait(start_tool({"serial-nr"}));
	result store_read = wait(start_store({"get-int", "serial-nr"}));
	const long long took = ms_since(t0);
	EXPECT_EQ(tool_read.out, "65535\n");
	EXPECT_EQ(tool_read.err, "");
	EXPECT_EQ(store_read.out, "0 65535\n");
	EXPECT_LT(took, 2 * mark_wait + slack_ms) << "ms for both reads";
	EXPECT_TRUE(running(writer));
	script.release();
	result w = wait(writer);
	EXPECT_EQ(w.out, text(msg::written, "serial-nr", 5));
	EXPECT_EQ(w.err, "");
	EXPECT_EQ(scratch::get("serial-nr"), "5");
}

// A run that reads one file by two names holds the shared lock of the first when it comes
// to the second; a writer waiting between them marks the file, and the run, waiting at that
// mark, would keep the writer out with its own lock. Here the test holds the run at the
// file between the two names until the writer has marked the file.
TEST_F(Lock, ARunThatReadsAFileByTwoNamesPassesAWritersMark)
{
	// clang-format off
	struct {
		const char *what;
		std::vector<std::string> args; // the check file is appended
		std::string out;
	} cases[] = {
		{"a dump", {"--all"}, ""},
		{"a check", {"-c"}, ""},
	};
	// clang-format on
	for (auto &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::Dir::TearDown();
		scratch::Dir::SetUp();
		std::string board;
		for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
			if (!trelbts_par_is_int(p->value) || p->value == TRELBTS_PAR_BOOT_COUNT)
				continue;
			scratch::put(p->name, "1");
			board += std::string(p->name) + "=1\n";
		}
		fs::create_symlink("serial-nr", scratch::path("boot-count"));
		const std::string script = scratch::temp_file("check", board + "boot-count=1\n");
		if (c.args[0] == "-c")
			c.args.push_back(script);
		// serial-nr, then hours-running, then boot-count, its second name.
		static_assert(TRELBTS_PAR_SERIAL_NR < TRELBTS_PAR_HOURS_RUNNING &&
			      TRELBTS_PAR_HOURS_RUNNING < TRELBTS_PAR_BOOT_COUNT);
		auto between = std::make_unique<holder>("hours-running");
		started run = start_tool(c.args);
		wait_until_waiting(run, "hours-running");
		started writer = start_store({"set-int", "serial-nr", "5"});
		wait_until_marked(writer, "serial-nr");
		const auto t0 = std::chrono::steady_clock::now();
		between.reset();
		result r = wait(run);
		const long long took = ms_since(t0);
		result w = wait(writer);
		std::remove(script.c_str());
		if (c.args[0] == "--all") {
			EXPECT_NE(r.out.find("serial-nr=1\nhours-running=1\nboot-count=1\n"),
				  std::string::npos)
				<< r.out;
		} else {
			EXPECT_EQ(r.out, "");
		}
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_LT(took, mark_wait + slack_ms) << "ms: the run waited at its own lock";
		EXPECT_EQ(w.out, "0\n") << "the writer waited past the deadline";
		EXPECT_EQ(scratch::get("serial-nr"), "5");
	}
}

TEST_F(Lock, ASignalDuringTheWaitResumesIt)
{
	scratch::put("boot-count", "3");
	holder h("boot-count");
	started w = start_store({"set-int", "boot-count", "5"});
	wait_until_waiting(w, "boot-count");
	for (int i = 0; i < 5; ++i) {
		kill(w.pid, SIGUSR1);
		std::this_thread::sleep_for(20ms);
	}
	EXPECT_EQ(scratch::get("boot-count"), "3");
	h.release();
	result r = wait(w);
	EXPECT_EQ(r.out, "0\n");
	EXPECT_EQ(scratch::get("boot-count"), "5");
}

// A writer that waited on a file that is gone writes the path that readers see: the
// store creates it again, the tool never does.
TEST_F(Lock, AFileRemovedOrReplacedDuringTheWait)
{
	scratch::put("serial-nr", "1");
	scratch::put("boot-count", "1");
	scratch::put("hours-running", "-1");
	{
		holder a("serial-nr"), b("boot-count"), c("hours-running");
		started t = start_tool({"--void-warranty", "-w", "5", "serial-nr"});
		started s = start_store({"set-int", "boot-count", "6"});
		started g = start_tool({"-w", "7", "hours-running"});
		wait_until_waiting(t, "serial-nr");
		wait_until_waiting(s, "boot-count");
		wait_until_waiting(g, "hours-running");
		fs::remove(scratch::path("serial-nr"));
		fs::remove(scratch::path("boot-count"));
		// Replaced by a file that holds a set value: the guard judges the new file.
		scratch::put("hours-running.new", "1000");
		fs::rename(scratch::path("hours-running.new"), scratch::path("hours-running"));
		a.release();
		b.release();
		c.release();

		result rt = wait(t), rs = wait(s), rg = wait(g);
		EXPECT_EQ(rt.out, notice);
		EXPECT_EQ(rt.err, text(msg::error, -ENOENT));
		EXPECT_EQ(rt.status, 1);
		EXPECT_EQ(rs.out, "0\n");
		EXPECT_EQ(rg.err, msg::already_set);
		EXPECT_EQ(rg.status, 1);
	}
	EXPECT_EQ(scratch::get("serial-nr"), std::nullopt);
	EXPECT_EQ(scratch::get("boot-count"), "6");
	EXPECT_EQ(scratch::get("hours-running"), "1000");
}

// A provisioning run checks everything under all its locks before it writes anything.
TEST_F(Lock, AProvisioningRunWaitsAndThenSeesWhatTheHolderSet)
{
	for (const char *name : {"temp-soc-max", "serial-nr", "boot-count"})
		scratch::put(name, "-1");
	const std::string script =
		scratch::temp_file("provision", "serial-nr=5\nboot-count=0\ntemp-soc-max=90\n");
	holder h("boot-count");
	started run = start_tool({"-f", script});
	wait_until_waiting(run, "boot-count");
	EXPECT_EQ(scratch::get("serial-nr"), "-1");
	h.replace("3");
	h.release();
	result r = wait(run);
	std::remove(script.c_str());
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, text(msg::already_set_named, "boot-count"));
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(scratch::get("serial-nr"), "-1");
	EXPECT_EQ(scratch::get("temp-soc-max"), "-1");
	EXPECT_EQ(scratch::get("boot-count"), "3");
}

// A check sees one moment of the board: it waits for the writer at work, then compares
// with what the writer stored.
TEST_F(Lock, ACheckWaitsAndThenSeesWhatTheHolderStored)
{
	for (const char *name : {"temp-soc-max", "serial-nr", "boot-count"})
		scratch::put(name, "-1");
	const std::string script =
		scratch::temp_file("check", "serial-nr=-1\nboot-count=0\ntemp-soc-max=-1\n");
	holder h("boot-count");
	started run = start_tool({"-c", script});
	wait_until_waiting(run, "boot-count");
	h.replace("3");
	h.release();
	result r = wait(run);
	std::remove(script.c_str());
	EXPECT_EQ(r.out, "boot-count: want 0, have 3\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 1);
}

// A run that gives up on a lock while stderr is closed says so nowhere: not into the
// parameter file it had locked first, which a closed descriptor 2 would once have been.
TEST_F(Lock, AGivenUpRunWithStderrClosedWritesNoFile)
{
	for (const char *name : {"temp-supply-max", "boot-count"})
		scratch::put(name, "-1");
	const std::string script =
		scratch::temp_file("provision", "temp-supply-max=1\nboot-count=2\n");
	holder h("boot-count");
	std::vector<std::string> words = launcher();
	words.insert(words.end(), {TRELBTS_TOOL, "-f", script});
	result r = wait(start(words, nullptr, out::pipe, nullptr, closed_err));
	std::remove(script.c_str());
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(scratch::get("temp-supply-max"), "-1");
	EXPECT_EQ(scratch::get("boot-count"), "-1");
}

// The locks of a dump share one deadline: two held locks cost it one wait, not two.
TEST_F(Lock, ADumpWaitsOnceForAllItsLocks)
{
	for (const char *name : {"temp-supply-max", "serial-nr", "boot-count"})
		scratch::put(name, "7");
	holder first("temp-supply-max"), second("boot-count");
	const auto t0 = std::chrono::steady_clock::now();
	result r = wait(start_tool({"--all"}));
	const long long took = ms_since(t0);
	EXPECT_GE(took, lock_wait - 100) << "ms";
	EXPECT_LT(took, 2 * lock_wait) << "ms: a wait for each lock";
	// Past the wait, each is read as it stands.
	EXPECT_NE(r.out.find("temp-supply-max=7\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("boot-count=7\n"), std::string::npos) << r.out;
}

TEST_F(Lock, TwoCountersAddingAtOnceLoseNoCount)
{
	scratch::put("boot-count", "100");
	const int times = 300;
	started a = start_store({"add-int", "boot-count", "1", std::to_string(times)});
	started b = start_store({"add-int", "boot-count", "2", std::to_string(times)});
	result ra = wait(a), rb = wait(b);
	EXPECT_EQ(ra.status, 0);
	EXPECT_EQ(rb.status, 0);
	EXPECT_EQ(scratch::get("boot-count"), std::to_string(100 + 3 * times));
}

} // namespace
