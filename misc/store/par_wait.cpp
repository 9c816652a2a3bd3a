// SPDX-License-Identifier: MIT
// The clock of every wait, the end of a run's waits, and the writers' marks that readers
// wait at (see par_file.h).
#include "par_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>

#include "par_mark.h"

namespace trelbts {

namespace {
constexpr long ns_per_s = 1000000000L;

// Nanoseconds from a to b.
long long ns_between(const timespec &a, const timespec &b)
{
	return (static_cast<long long>(b.tv_sec) - a.tv_sec) * ns_per_s + (b.tv_nsec - a.tv_nsec);
}
} // namespace

timespec wait_clock_now()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t;
}

timespec deadline::tick(bool at_mark)
{
	const timespec t = wait_clock_now();
	if (!started_) {
		started_ = true;
		at_ = wait_end(t, lock_wait_ms);
	}
	if (at_mark_)
		mark_left_ns_ -= ns_between(mark_from_, t);
	at_mark_ = at_mark;
	mark_from_ = t;
	return t;
}

long deadline::left_ns(long max_ns, bool at_mark)
{
	long long left = ns_between(tick(at_mark), at_);
	if (at_mark && mark_left_ns_ < left)
		left = mark_left_ns_;
	if (left <= 0)
		return 0;
	return left < max_ns ? static_cast<long>(left) : max_ns;
}

bool deadline::passed() { return left_ns(1) == 0; }

bool deadline::may_wait_at_mark()
{
	if (at_mark_)
		tick(false); // the wait so far counts
	return mark_left_ns_ > 0;
}

// A writer that readers keep out holds new readers back. Another writer's mark does that
// already (try again later); a read-only descriptor or a file system without OFD locks
// means going without, as before.
mark take_mark(int fd)
{
	struct flock l = mark_range(F_WRLCK);
	if (fcntl(fd, F_OFD_SETLK, &l) == 0)
		return mark::held;
	return errno == EAGAIN || errno == EACCES || errno == EINTR ? mark::none : mark::never;
}

// True when the lock is held shared (or has just come free): readers, not a writer, keep
// us out. Behind a writer, new readers wait at flock anyway, and a mark would hand the
// gate on from writer to writer and keep readers out for as long as writers overlap.
bool readers_hold(int fd)
{
	if (flock(fd, LOCK_SH | LOCK_NB) != 0)
		return false;
	flock(fd, LOCK_UN);
	return true;
}

void drop_mark(int fd)
{
	struct flock l = mark_range(F_UNLCK);
	fcntl(fd, F_OFD_SETLK, &l);
}

// The readers' gate: closed while a writer's mark is on the file. A reader never takes the
// mark (readers in turn would starve the writer on it), and an error never closes it.
bool writer_waiting(int fd)
{
	struct flock l = mark_range(F_RDLCK);
	return fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

} // namespace trelbts
