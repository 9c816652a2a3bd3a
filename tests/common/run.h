// SPDX-License-Identifier: MIT
// Runs the suite's tool, or another program, as a child process and collects what it did.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "emulator.h"
#include "scratch.h"

extern char **environ;

namespace run {

struct file {
	const char *name;
	std::optional<std::string> bytes; // nothing: no such file
};

enum class out { pipe, closed, full };

struct result {
	std::string out, err;
	int status = -1;
};

// What goes in front of a test program: a checker such as valgrind from
// TRELBTS_TOOL_WRAPPER, then the emulator when the program is built for another machine.
inline std::vector<std::string> launcher()
{
	std::vector<std::string> words;
	if (const char *w = std::getenv("TRELBTS_TOOL_WRAPPER")) {
		for (std::string_view s = w; !s.empty();) {
			size_t n = s.find(' ');
			if (n != 0)
				words.emplace_back(s.substr(0, n));
			if (n == std::string_view::npos)
				break;
			s.remove_prefix(n + 1);
		}
	}
	for (const char *e : {TRELBTS_TOOL_EMULATOR static_cast<const char *>(nullptr)})
		if (e)
			words.emplace_back(e);
	return words;
}

// A child that was started and has not been waited for yet.
struct started {
	pid_t pid = -1;
	std::string out_path, err_path;
};

// Standard descriptors the child starts without, as bits 1 << fd.
enum closed_fds : unsigned { none = 0, closed_in = 1, closed_out = 2, closed_err = 4 };

// Starts words[0] (searched in PATH) with the rest as arguments, argv[0] set to argv0, and
// stdin opened from stdin_from when given (else the caller's own).
inline started start(std::vector<std::string> words, const char *argv0, out stdout_to = out::pipe,
		     const char *stdin_from = nullptr, unsigned closed = none)
{
	static std::atomic<unsigned> serial;
	const std::string tmp = testing::TempDir() + "run." + std::to_string(getpid()) + "." +
				std::to_string(serial++);
	started s{-1, tmp + ".out", tmp + ".err"};

	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	std::string name = argv0 ? argv0 : words[0];
	argv[0] = name.data();
	argv.push_back(nullptr);

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if (closed & closed_in)
		posix_spawn_file_actions_addclose(&fa, 0);
	else if (stdin_from)
		posix_spawn_file_actions_addopen(&fa, 0, stdin_from, O_RDONLY, 0);
	if (closed & closed_out)
		stdout_to = out::closed;
	switch (stdout_to) {
	case out::pipe:
		posix_spawn_file_actions_addopen(&fa, 1, s.out_path.c_str(),
						 O_WRONLY | O_CREAT | O_TRUNC, 0600);
		break;
	case out::closed:
		posix_spawn_file_actions_addclose(&fa, 1);
		break;
	case out::full:
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
		break;
	}
	if (closed & closed_err)
		posix_spawn_file_actions_addclose(&fa, 2);
	else
		posix_spawn_file_actions_addopen(&fa, 2, s.err_path.c_str(),
						 O_WRONLY | O_CREAT | O_TRUNC, 0600);
	// A group of its own, so that the hang guard ends a checker or tracer and what it runs.
	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
	posix_spawnattr_setpgroup(&attr, 0);
	int rc = posix_spawnp(&s.pid, words[0].c_str(), &fa, &attr, argv.data(), environ);
	posix_spawnattr_destroy(&attr);
	posix_spawn_file_actions_destroy(&fa);
	if (rc != 0) {
		ADD_FAILURE() << "cannot start " << words[0] << ": " << std::strerror(rc);
		s.pid = -1;
	}
	return s;
}

// Waits for the child; one that runs longer than timeout_ms (when given) is killed, and
// the test fails rather than hangs.
inline result wait(const started &s, int timeout_ms = 0)
{
	result r;
	if (s.pid < 0)
		return r;
	int ws;
	for (int waited = 0;; waited += 10) {
		const pid_t got = waitpid(s.pid, &ws, timeout_ms > 0 ? WNOHANG : 0);
		if (got == s.pid)
			break;
		if (waited >= timeout_ms) {
			ADD_FAILURE() << "still running after " << timeout_ms << " ms: killed";
			kill(-s.pid, SIGKILL);
			waitpid(s.pid, &ws, 0);
			break;
		}
		usleep(10000);
	}
	r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
	r.out = scratch::read_file(s.out_path).value_or("");
	r.err = scratch::read_file(s.err_path).value_or("");
	std::remove(s.out_path.c_str());
	std::remove(s.err_path.c_str());
	return r;
}

inline result spawn(std::vector<std::string> words, const char *argv0, out stdout_to = out::pipe,
		    const char *stdin_from = nullptr, unsigned closed = none, int timeout_ms = 0)
{
	return wait(start(std::move(words), argv0, stdout_to, stdin_from, closed), timeout_ms);
}

#ifdef TRELBTS_TOOL
// Runs the suite's trelbts-util. Run directly, it is called by the name a user types, so
// that the option parser's messages read as they would for a user.
inline result tool(const std::vector<std::string> &args, out stdout_to = out::pipe,
		   std::vector<std::string> words = launcher(), const char *stdin_from = nullptr,
		   unsigned closed = none, int timeout_ms = 0)
{
	const bool direct = words.empty();
	words.push_back(TRELBTS_TOOL);
	words.insert(words.end(), args.begin(), args.end());
	return spawn(std::move(words), direct ? "trelbts-util" : nullptr, stdout_to, stdin_from,
		     closed, timeout_ms);
}
#endif

} // namespace run
