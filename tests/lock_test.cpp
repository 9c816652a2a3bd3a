// SPDX-License-Identifier: MIT
// The locking protocol, shown deterministically: the test itself holds the lock on a
// parameter file, as a script with flock(1) or another writer would, and acts while the
// tool or the store waits for it.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace run;

// A lock on a parameter file, held by this process.
class holder {
public:
	explicit holder(const char *name, int op = LOCK_EX)
		: fd_(open(scratch::path(name).c_str(), O_RDWR | O_CLOEXEC))
	{
		EXPECT_GE(fd_, 0) << name;
		EXPECT_EQ(flock(fd_, op), 0);
	}
	~holder() { release(); }
	// What a writer does under its lock.
	void replace(const std::string &bytes)
	{
		ASSERT_EQ(ftruncate(fd_, 0), 0);
		ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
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

started start_program(const char *program, const std::vector<std::string> &args)
{
	std::vector<std::string> words = launcher();
	words.push_back(program);
	words.insert(words.end(), args.begin(), args.end());
	return start(words, nullptr);
}
started start_tool(const std::vector<std::string> &args) { return start_program(TRELBTS_TOOL, args); }
started start_store(const std::vector<std::string> &args)
{
	return start_program(TRELBTS_STORE_OP, args);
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
		ASSERT_LT(std::chrono::steady_clock::now(), end) << "the child never opened " << name;
		std::this_thread::sleep_for(1ms);
	}
	// Give it time to try the lock, and fail to get it, a few times.
	std::this_thread::sleep_for(50ms);
}

const std::string notice = "Will void warranty on write.\n";

class Lock : public scratch::Dir {};

TEST_F(Lock, AWaitingWriterLeavesTheFileAsItWasEvenWhenKilled)
{
	scratch::put("serial-nr", "1234");
	holder h("serial-nr");
	started w = start_tool({"--void-warranty", "-w", "5", "serial-nr"});
	wait_until_waiting(w, "serial-nr");
	EXPECT_EQ(scratch::get("serial-nr"), "1234");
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
	EXPECT_EQ(r.err, "Parameter is already set!\r\n");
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
	const std::string value = a_won ? "1" : "2";
	EXPECT_EQ(won.status, 0);
	EXPECT_EQ(won.out, "Success setting serial-nr=" + value + "\n");
	EXPECT_EQ(lost.status, 1);
	EXPECT_EQ(lost.out, "");
	EXPECT_EQ(lost.err, "Parameter is already set!\r\n");
	EXPECT_EQ(scratch::get("serial-nr"), value);
}

// One wait of 5 s shows both ends of it at once.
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
	const auto waited = std::chrono::steady_clock::now() - begin;
	EXPECT_EQ(tw.out, notice);
	EXPECT_EQ(tw.err, "Error -11\n");
	EXPECT_EQ(tw.status, 1);
	EXPECT_EQ(sw.out, "-11\n");
	EXPECT_EQ(c.out, "-11\n");
	EXPECT_EQ(r.out, "85\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(scratch::get("temp-pa-max"), "85");
	EXPECT_GE(waited, 4900ms);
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
		EXPECT_EQ(rt.err, "Error -2\n");
		EXPECT_EQ(rt.status, 1);
		EXPECT_EQ(rs.out, "0\n");
		EXPECT_EQ(rg.err, "Parameter is already set!\r\n");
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
	EXPECT_EQ(r.err, "boot-count: Parameter is already set!\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(scratch::get("serial-nr"), "-1");
	EXPECT_EQ(scratch::get("temp-soc-max"), "-1");
	EXPECT_EQ(scratch::get("boot-count"), "3");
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
