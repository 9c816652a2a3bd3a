// SPDX-License-Identifier: MIT
// A system log of the test's own, to receive the tool's records: the suite's tool is built
// to send them to a socket in the test program's own directory, so that the test listens
// there, as a log daemon listens at /dev/log, with no namespace or privilege.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "scratch.h"

namespace own_log {

inline std::string failed(const char *what)
{
	return std::string(what) + ": " + std::strerror(errno);
}

// The suite's tool sends to this socket, relative: in the program's own directory.
inline constexpr char log_path[] = TRELBTS_TEST_LOG_SOCKET;

// A log daemon's datagram socket, removed with it.
class listener {
public:
	listener()
	{
		fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_un a{};
		a.sun_family = AF_UNIX;
		std::memcpy(a.sun_path, log_path, sizeof log_path);
		if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
			ADD_FAILURE() << failed("bind the log's socket");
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
		const char *severity = LOG_PRI(pri) == LOG_ERR	     ? "ERR"
				       : LOG_PRI(pri) == LOG_WARNING ? "WARNING"
				       : LOG_PRI(pri) == LOG_NOTICE  ? "NOTICE"
								     : "another severity";
		return std::string(severity) + " " +
		       std::string(s.substr(text + 3, s.size() - uid.size() - text - 3));
	}

	int fd_ = -1;
};

// Each test of the program starts with no log's socket.
class Logged : public scratch::Dir {
protected:
	void SetUp() override
	{
		unlink(log_path);
		scratch::Dir::SetUp();
	}
};

} // namespace own_log
