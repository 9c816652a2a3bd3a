// SPDX-License-Identifier: MIT
// The locks: taken by the run's deadline, and a file opened under one, for a read or for
// an update.
#include "par_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

#include "par_mark.h"

namespace trelbts {

int lock_fd(int fd, int op, deadline &d)
{
	// flock(2) grants a shared lock while an exclusive one is wanted, so overlapping
	// readers would starve a writer: a writer that readers keep out marks the file, and new
	// readers wait at the gate until it has had its turn, or the run's allowance for marks
	// is spent. flock(2) cannot time out, so the waits poll, backing off from 0.5 ms to
	// 20 ms: a holder's release is seen soon, and nothing touches the caller's signals or
	// timers.
	const bool reader = (op & LOCK_SH) != 0;
	mark m = mark::none;
	long pause_ns = 500000;
	int rc;
	for (;;) {
		// A reader at a writer's mark does not try the lock: it waits for the writer's
		// turn.
		const bool gated = reader && d.may_wait_at_mark() && writer_waiting(fd);
		if (!gated) {
			if (flock(fd, op | LOCK_NB) == 0) {
				rc = 0;
				break;
			}
			if (errno == EINTR)
				continue;
			if (errno == ENOLCK || errno == EOPNOTSUPP) {
				rc = 0; // no locks on this file system: unserialised, as ever
				break;
			}
			if (errno != EWOULDBLOCK) {
				rc = neg_errno();
				break;
			}
			if (!reader && m == mark::none && readers_hold(fd))
				m = take_mark(fd);
		}
		const long left = d.left_ns(pause_ns, gated);
		if (left == 0 && gated && !d.passed())
			continue; // the allowance is spent: on as if there were no mark
		if (left == 0) {
			rc = -EAGAIN;
			break;
		}
		timespec pause{0, left};
		nanosleep(&pause, nullptr); // a signal cuts it short: try again
		if (pause_ns < 20000000L)
			pause_ns *= 2;
	}
	if (m == mark::held)
		drop_mark(fd); // held, or given up: readers go on
	return rc;
}

int lock_current(int fd, const char *path, deadline &d)
{
	if (int rc = lock_fd(fd, LOCK_EX, d); rc < 0)
		return rc;
	struct stat held_st, path_st;
	if (fstat(fd, &held_st) != 0)
		return neg_errno();
	const bool there = stat(path, &path_st) == 0;
	if (!there && errno != ENOENT)
		return neg_errno();
	if (there && held_st.st_dev == path_st.st_dev && held_st.st_ino == path_st.st_ino)
		return 0;
	// Removed or replaced while we waited: what we hold is no reader's file any more.
	return d.passed() ? -EAGAIN : 1;
}

int open_par(const char *path, int flags)
{
	// Without blocking: a FIFO must not wait for a peer, outside every deadline. A regular
	// file ignores the flag.
	return open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
}

int open_locked(const char *path, int flags, deadline &d, unique_fd &out)
{
	for (;;) {
		unique_fd fd(open_par(path, flags));
		if (!fd)
			return neg_errno();
		const int rc = lock_current(fd.get(), path, d);
		if (rc <= 0) {
			if (rc == 0)
				out = std::move(fd);
			return rc;
		}
	}
}

int open_shared(const char *path, deadline &d, unique_fd &out)
{
	unique_fd fd(open_par(path, O_RDONLY));
	if (!fd)
		return neg_errno();
	// Past the wait, or without locks, the file is read as it stands.
	lock_fd(fd.get(), LOCK_SH, d);
	out = std::move(fd);
	return 0;
}

int open_shared(const char *path, unique_fd &out)
{
	deadline d;
	return open_shared(path, d, out);
}

int begin_update(const char *path, int_update &u)
{
	u = int_update{};
	u.fd.reset(open_par(path, O_RDWR));
	if (u.fd)
		return 0;
	const int rc = neg_errno();
	// A directory, too, is judged by what reading it gives, as a plain read would.
	if (rc != -EACCES && rc != -EPERM && rc != -EROFS && rc != -EISDIR)
		return rc;
	u.write_rc = rc;
	u.fd.reset(open_par(path, O_RDONLY));
	return u.fd ? 0 : neg_errno();
}

int lock_update(const char *path, deadline &d, int_update &u)
{
	for (;;) {
		if (u.write_rc < 0) {
			lock_fd(u.fd.get(), LOCK_SH, d); // read as it stands past the wait
			break;
		}
		const int rc = lock_current(u.fd.get(), path, d);
		if (rc < 0)
			return rc;
		if (rc == 0)
			break;
		if (int r = begin_update(path, u); r < 0)
			return r;
	}
	file_content what;
	if (int r = read_number(u.fd.get(), u.value, what); r < 0)
		return r;
	if (what == file_content::empty) {
		// Only a regular file is left empty by a failed write; a device or a FIFO that
		// reads nothing holds no number.
		struct stat st;
		if (fstat(u.fd.get(), &st) != 0)
			return neg_errno();
		if (!S_ISREG(st.st_mode))
			what = file_content::junk;
	}
	if (what == file_content::junk)
		return -EIO;
	u.empty = what == file_content::empty;
	return 0;
}

int open_update(const char *path, deadline &d, int_update &u)
{
	if (int rc = begin_update(path, u); rc < 0)
		return rc;
	return lock_update(path, d, u);
}

} // namespace trelbts
