// SPDX-License-Identifier: MIT
// The tool's own client of the log daemon's socket, so that a daemon which does not read
// cannot hold the tool: syslog(3) would block in its send for as long as the daemon's
// queue stays full. The records keep the bytes syslog(3) sends.
#include "change_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "messages.h"
#include "trelbts_inner.h"

namespace trelbts {

namespace {

constexpr char log_socket[] = TRELBTS_LOG_SOCKET;
constexpr char identity[] = "trelbts-util";
constexpr long ns_per_ms = 1000000L;
constexpr long ns_per_s = 1000 * ns_per_ms;

// What the records of a run may still wait. The clock starts at the first wait, so that a
// log that takes every record at once costs no clock read. (Kept to the width of a long:
// 64-bit division would pull a library of the compiler's into the 32-bit tool.)
class budget {
public:
	// Milliseconds left, rounded up; 0 once the time is up.
	int left_ms()
	{
		const timespec t = wait_clock_now();
		if (!started_) {
			started_ = true;
			end_ = wait_end(t, log_wait_ms);
		}
		long s = static_cast<long>(end_.tv_sec - t.tv_sec);
		long ns = end_.tv_nsec - t.tv_nsec;
		if (ns < 0) {
			s -= 1;
			ns += ns_per_s;
		}
		if (s < 0 || (s == 0 && ns == 0))
			return 0;
		return static_cast<int>(s * 1000 + (ns + ns_per_ms - 1) / ns_per_ms);
	}

private:
	bool started_ = false;
	timespec end_{};
};

// Whether the log daemon is there to take records: stuck where it is there but takes none
// (its queue full, or it refuses this user).
enum class peer { absent, stuck, open };

// A connection that failed: a daemon that the user may not reach (EACCES, or EPERM from a
// security module) drops the records as a full one does; where nothing listens (no socket,
// ECONNREFUSED, ENOTSOCK) there is nobody to drop them.
peer refused(int e) { return e == EACCES || e == EPERM ? peer::stuck : peer::absent; }

// A stream connection waits in the kernel while the daemon's backlog is full: as long as
// the send timeout allows, which the budget sets.
peer connect_stream(int fd, const sockaddr_un &a, budget &b)
{
	for (;;) {
		const int ms = b.left_ms();
		if (ms == 0)
			return peer::stuck;
		timeval tv{ms / 1000, (ms % 1000) * 1000};
		if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
			return peer::absent;
		if (connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
			return peer::open;
		if (errno == EAGAIN)
			return peer::stuck;
		if (errno != EINTR)
			return refused(errno);
	}
}

// Connects once, to a datagram socket or else, where the daemon's is one, to a stream
// socket, as the C library does. Where nothing listens the records go nowhere, unremarked.
peer connect_log(unique_fd &fd, int &type, budget &b)
{
	sockaddr_un a{};
	a.sun_family = AF_UNIX;
	std::memcpy(a.sun_path, log_socket, sizeof log_socket);
	fd.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
	if (!fd)
		return peer::absent;
	type = SOCK_DGRAM;
	if (connect(fd.get(), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
		return peer::open;
	if (errno != EPROTOTYPE)
		return refused(errno);
	fd.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	if (!fd)
		return peer::absent;
	type = SOCK_STREAM;
	return connect_stream(fd.get(), a, b);
}

// Sends one record whole by the end of the budget. A stream socket may take part of it.
bool put(int fd, const char *p, std::size_t len, budget &b)
{
	while (len > 0) {
		const ssize_t n = ::send(fd, p, len, MSG_DONTWAIT | MSG_NOSIGNAL);
		if (n >= 0) {
			p += n;
			len -= static_cast<std::size_t>(n);
			continue;
		}
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return false;
		const int ms = b.left_ms();
		if (ms == 0)
			return false;
		pollfd w{fd, POLLOUT, 0};
		if (poll(&w, 1, ms) < 0 && errno != EINTR)
			return false;
	}
	return true;
}

const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
			      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// What syslog(3) puts between the priority and the text, in local time:
// "Mmm dd hh:mm:ss IDENTITY[PID]: ". False where it cannot be made.
bool header(char *out, std::size_t room)
{
	const std::time_t now = std::time(nullptr);
	std::tm t{};
	if (!localtime_r(&now, &t) || t.tm_mon < 0 || t.tm_mon > 11)
		return false;
	const int n = std::snprintf(out, room, "%s %2d %02d:%02d:%02d %s[%d]: ", months[t.tm_mon],
				    t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, identity,
				    static_cast<int>(getpid()));
	return n > 0 && static_cast<std::size_t>(n) < room;
}

} // namespace

void change_log::stored(unsigned int par, const int_update &was, std::int32_t next, bool override)
{
	add({par, override ? LOG_WARNING : LOG_NOTICE, was.empty, was.value, next, 0});
}

void change_log::failed(unsigned int par, int rc) { add({par, LOG_ERR, false, 0, 0, rc}); }

void change_log::add(const entry &e)
{
	if (n_ < max)
		at_[n_++] = e;
}

int change_log::text(const entry &e, unsigned int uid, char *out, std::size_t room)
{
	const char *name = par_name(e.par);
	const char *override = e.priority == LOG_WARNING ? ", override" : "";
	if (e.priority == LOG_ERR)
		return std::snprintf(out, room, "%s: write failed, Error %d (uid %u)", name, e.rc,
				     uid);
	if (is_secret(e.par)) // a secret's values never reach a log
		return std::snprintf(out, room, "%s: changed%s (uid %u)", name, override, uid);
	if (e.empty)
		return std::snprintf(out, room, "%s: (empty) -> %d%s (uid %u)", name,
				     static_cast<int>(e.next), override, uid);
	return std::snprintf(out, room, "%s: %d -> %d%s (uid %u)", name, static_cast<int>(e.old),
			     static_cast<int>(e.next), override, uid);
}

// The record's bytes, without the NUL a stream adds; 0 where they do not fit.
std::size_t change_log::record(const entry &e, const char *head, unsigned int uid, char *out,
			       std::size_t room)
{
	const int n = std::snprintf(out, room, "<%d>%s", e.priority | LOG_USER, head);
	if (n <= 0 || static_cast<std::size_t>(n) >= room)
		return 0;
	const int t = text(e, uid, out + n, room - static_cast<std::size_t>(n));
	if (t <= 0 || static_cast<std::size_t>(n + t) >= room)
		return 0;
	return static_cast<std::size_t>(n + t);
}

// The records go out through one connection, tried once, and all of them wait at most
// log_wait_ms. The first that the log does not take ends the sending (a stream would take
// the rest as part of it); each stored change left unrecorded is named on stderr, while a
// failed write was named there already.
void change_log::send() const
{
	if (n_ == 0)
		return;
	budget b;
	unique_fd fd;
	int type = SOCK_DGRAM;
	peer p = connect_log(fd, type, b);
	if (p == peer::absent)
		return;
	char head[80];
	if (p == peer::open && !header(head, sizeof head))
		p = peer::stuck;
	const unsigned int uid = getuid();
	for (std::size_t i = 0; i < n_; ++i) {
		const entry &e = at_[i];
		if (p == peer::open) {
			char rec[256];
			const std::size_t len = record(e, head, uid, rec, sizeof rec);
			// A stream's records end in a NUL byte, as the C library sends them.
			if (len == 0 || !put(fd.get(), rec, len + (type == SOCK_STREAM), b))
				p = peer::stuck;
		}
		if (p == peer::stuck && e.priority != LOG_ERR)
			std::fprintf(stderr, msg::not_recorded, par_name(e.par));
	}
}

} // namespace trelbts
