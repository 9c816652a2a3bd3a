// SPDX-License-Identifier: MIT
// A /dev/log of the test's own, to receive the tool's system-log records: the test process
// enters a mount namespace of its own and lays a tmpfs over /dev there, so that it listens
// at /dev/log without touching the machine's (as log_test.cpp does).
#pragma once

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "scratch.h"

namespace own_log {

inline std::string failed(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes the process's own /dev: a tmpfs holding binds of the real nodes that the tool and
// the test open, put in place whole. Returns why it cannot be made, or nothing.
inline std::string own_dev()
{
	if (unshare(CLONE_NEWNS) != 0)
		return failed("no mount namespace of its own, unshare");
	// Else the mounts below would reach the machine's namespace through shared ones.
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return failed("/ cannot be made private (a chroot?)");
	char stage[] = "/tmp/trelbts-log-dev.XXXXXX";
	if (!mkdtemp(stage))
		return failed("mkdtemp");
	std::string why;
	if (mount("tmpfs", stage, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") != 0) {
		why = failed("tmpfs");
	} else {
		for (const char *node : {"null", "full"}) {
			const std::string real = std::string("/dev/") + node;
			const std::string mine = std::string(stage) + "/" + node;
			const int fd = open(mine.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
			if (fd < 0 || close(fd) != 0 ||
			    mount(real.c_str(), mine.c_str(), nullptr, MS_BIND, nullptr) != 0) {
				why = failed(("bind " + real).c_str());
				break;
			}
		}
		if (why.empty() && mount(stage, "/dev", nullptr, MS_MOVE, nullptr) != 0)
			why = failed("move onto /dev");
		if (!why.empty())
			umount2(stage, MNT_DETACH);
	}
	rmdir(stage);
	return why;
}

inline constexpr char log_path[] = "/dev/log";

// A log daemon's datagram socket at /dev/log, removed with it.
class listener {
public:
	listener()
	{
		fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_un a{};
		a.sun_family = AF_UNIX;
		std::memcpy(a.sun_path, log_path, sizeof log_path);
		if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
			ADD_FAILURE() << failed("bind /dev/log");
	}
	~listener()
	{
		if (fd_ >= 0)
			close(fd_);
		unlink(log_path);
	}
	listener(const listener &) = delete;
	listener &operator=(const listener &) = delete;

	// Every record queued so far, as "SEVERITY TEXT" with the record's " (uid UID)" taken
	// off; a datagram of another form as it came. The tool sends before it ends, so what
	// a run sent is here once it has been waited for.
	std::vector<std::string> received() const
	{
		std::vector<std::string> got;
		for (;;) {
			pollfd p{fd_, POLLIN, 0};
			if (fd_ < 0 || poll(&p, 1, 0) != 1)
				return got;
			char buf[2048];
			const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
			if (n < 0)
				return got;
			got.push_back(read_record(std::string_view(buf, static_cast<size_t>(n))));
		}
	}

private:
	// "<PRI>Mmm dd hh:mm:ss trelbts-util[PID]: TEXT (uid UID)", as syslog(3) sends it.
	static std::string read_record(std::string_view s)
	{
		const size_t close = s.find('>');
		int pri = -1;
		if (s.empty() || s[0] != '<' || close == std::string_view::npos ||
		    std::from_chars(s.data() + 1, s.data() + close, pri).ptr != s.data() + close)
			return std::string(s);
		const size_t text = s.find("]: ", close);
		const std::string uid = " (uid " + std::to_string(getuid()) + ")";
		if (text == std::string_view::npos || (pri & LOG_FACMASK) != LOG_USER ||
		    s.size() < uid.size() || s.substr(s.size() - uid.size()) != uid)
			return std::string(s);
		const char *severity = LOG_PRI(pri) == LOG_ERR	       ? "ERR"
				       : LOG_PRI(pri) == LOG_WARNING ? "WARNING"
				       : LOG_PRI(pri) == LOG_NOTICE  ? "NOTICE"
								     : "another severity";
		return std::string(severity) + " " +
		       std::string(s.substr(text + 3, s.size() - uid.size() - text - 3));
	}

	int fd_ = -1;
};

// Each test of the program in the process's own /dev, made once, with no /dev/log at first.
class Logged : public scratch::Dir {
protected:
	void SetUp() override
	{
		static const std::string why = own_dev();
		if (!why.empty())
			GTEST_SKIP() << "no /dev of the test's own: " << why;
		unlink(log_path);
		scratch::Dir::SetUp();
	}
};

} // namespace own_log
