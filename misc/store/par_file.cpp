// SPDX-License-Identifier: MIT
#include "par_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "decimal.h"

static_assert(sizeof(off_t) == 8, "parameter files are read with 64-bit offsets on every target");

namespace trelbts {

int neg_errno() { return errno > 0 ? -errno : -EIO; }

void unique_fd::reset(int fd)
{
	if (fd_ >= 0)
		close(fd_);
	fd_ = fd;
}

namespace {
constexpr long ns_per_s = 1000000000L;

timespec now()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t;
}

// Nanoseconds from a to b.
long long ns_between(const timespec &a, const timespec &b)
{
	return (static_cast<long long>(b.tv_sec) - a.tv_sec) * ns_per_s + (b.tv_nsec - a.tv_nsec);
}
} // namespace

timespec deadline::tick(bool at_mark)
{
	const timespec t = now();
	if (!started_) {
		started_ = true;
		at_ = t;
		at_.tv_sec += lock_wait_ms / 1000;
		at_.tv_nsec += (lock_wait_ms % 1000) * 1000000L;
		if (at_.tv_nsec >= ns_per_s) {
			at_.tv_sec += 1;
			at_.tv_nsec -= ns_per_s;
		}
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

namespace {
// The "writer waiting" mark: an open-file-description lock on byte 0 of the file, which
// Linux keeps apart from flock(2), so the data lock and flock(1) stay as they were.
struct flock mark_range(short type)
{
	struct flock l{};
	l.l_type = type;
	l.l_whence = SEEK_SET;
	l.l_len = 1;
	return l;
}

enum class mark { none, held, never };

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
} // namespace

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
		const bool gated = reader && d.may_wait_at_mark() && writer_waiting(fd);
		if (gated) {
			// wait for the writer's turn
		} else if (flock(fd, op | LOCK_NB) == 0) {
			rc = 0;
			break;
		} else if (errno == EINTR) {
			continue;
		} else if (errno == ENOLCK || errno == EOPNOTSUPP) {
			rc = 0; // no locks on this file system: unserialised, as ever
			break;
		} else if (errno != EWOULDBLOCK) {
			rc = neg_errno();
			break;
		} else if (!reader && m == mark::none && readers_hold(fd)) {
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

namespace {
// One pread(2), repeated only when interrupted.
ssize_t pread_once(int fd, void *buf, std::size_t len, off_t offset)
{
	ssize_t r;
	do
		r = pread(fd, buf, len, offset);
	while (r < 0 && errno == EINTR);
	return r;
}
} // namespace

long read_snapshot(int fd, void *buf, std::size_t len)
{
	const ssize_t r = pread_once(fd, buf, len, 0);
	return r < 0 ? -EIO : static_cast<long>(r);
}

template <typename T>
int read_number(int fd, T &out, held &what)
{
	// Read in blocks from offset 0; a short block is the end of the file.
	char buf[64];
	std::size_t len = 0, pos = 0;
	off_t offset = 0;
	bool more = true, failed = false;
	auto next = [&]() -> int {
		if (pos == len) {
			if (!more)
				return EOF;
			const ssize_t n = pread_once(fd, buf, sizeof buf, offset);
			failed = n < 0;
			more = n == static_cast<ssize_t>(sizeof buf);
			len = n > 0 ? static_cast<std::size_t>(n) : 0;
			offset += static_cast<off_t>(len);
			pos = 0;
			if (len == 0)
				return EOF;
		}
		return static_cast<unsigned char>(buf[pos++]);
	};
	T v;
	const bool ok = scan_decimal(next, v);
	if (failed)
		return -EIO;
	what = ok ? held::number : offset == 0 ? held::empty : held::junk;
	if (ok)
		out = v;
	return 0;
}
template int read_number<std::int32_t>(int, std::int32_t &, held &);

template <typename T>
int read_value(int fd, T &out)
{
	T v;
	held what;
	if (int rc = read_number(fd, v, what); rc < 0)
		return rc;
	if (what != held::number)
		return -EIO;
	out = v;
	return 0;
}
template int read_value<std::int32_t>(int, std::int32_t &);
template int read_value<long>(int, long &);

int truncate_file(int fd)
{
	if (ftruncate(fd, 0) == 0)
		return 0;
	const int rc = neg_errno();
	// EINVAL from a device or a FIFO, which holds nothing to cut; from a regular file it
	// means the descriptor cannot write, and that is a failure.
	struct stat st;
	if (rc == -EINVAL && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode))
		return 0;
	return rc;
}

namespace {
// write_all from offset at.
int write_at(int fd, const char *buf, std::size_t len, off_t at, std::size_t &written)
{
	written = 0;
	while (written < len) {
		ssize_t n = pwrite(fd, buf + written, len - written, at + static_cast<off_t>(written));
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return neg_errno();
		}
		if (n == 0)
			break;
		written += static_cast<std::size_t>(n);
	}
	return 0;
}

// Writes all of buf from offset at, or fails: a short write is -EIO.
int write_whole(int fd, const char *buf, std::size_t len, off_t at, std::size_t &written)
{
	const int rc = write_at(fd, buf, len, at, written);
	return rc == 0 && written < len ? -EIO : rc;
}

// Whether the caller's file size limit (RLIMIT_FSIZE) lets a regular file reach end bytes.
// Past it the kernel cuts a write short, or refuses it and raises SIGXFSZ, which ends a
// process that keeps the signal's default action: a write is judged before it begins.
bool fits_size_limit(off_t end)
{
	rlimit l;
	if (getrlimit(RLIMIT_FSIZE, &l) != 0 || l.rlim_cur == RLIM_INFINITY)
		return true;
	return static_cast<unsigned long long>(end) <= static_cast<unsigned long long>(l.rlim_cur);
}

// Spaces to pad with, shared by every write of a long file.
struct spaces_block {
	char bytes[16384];
};
constexpr spaces_block make_spaces()
{
	spaces_block s{};
	for (char &c : s.bytes)
		c = ' ';
	return s;
}
constexpr spaces_block spaces = make_spaces();

// Up to this width a write in place goes as one buffer, and a failed one is put back byte
// for byte.
constexpr std::size_t restorable_max = 512;
// One system call pads up to 4 MiB.
constexpr int pad_iov_max = 256;
// A longer file is not padded: the write fails with -EFBIG.
constexpr off_t padded_max = off_t{1} << 30;

// One write of text, then spaces up to width, from offset from: one pwrite of a buffer up to
// restorable_max, else one pwritev of the text and the shared spaces.
ssize_t pwrite_padded(int fd, const char *text, std::size_t len, std::size_t width,
		      std::size_t from)
{
	if (width <= restorable_max) {
		char buf[restorable_max];
		std::memcpy(buf, text, len);
		std::memset(buf + len, ' ', width - len);
		return pwrite(fd, buf + from, width - from, static_cast<off_t>(from));
	}
	iovec v[pad_iov_max];
	int n = 0;
	std::size_t at = from;
	if (at < len) {
		v[n++] = {const_cast<char *>(text + at), len - at};
		at = len;
	}
	for (; at < width && n < pad_iov_max; ++n) {
		const std::size_t k = std::min(width - at, sizeof spaces.bytes);
		v[n] = {const_cast<char *>(spaces.bytes), k};
		at += k;
	}
	return pwritev(fd, v, n, static_cast<off_t>(from));
}

// Writes text, then spaces up to width, from offset 0, completing a write that comes back
// short. Each call takes as much as it can (4 MiB), so that a kill between calls finds the
// old bytes or every new one, for any file of that size. written counts the bytes that
// reached the file; a write that takes no byte is -EIO.
int write_padded(int fd, const char *text, std::size_t len, std::size_t width,
		 std::size_t &written)
{
	written = 0;
	while (written < width) {
		const ssize_t n = pwrite_padded(fd, text, len, width, written);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return neg_errno();
		if (n == 0)
			return -EIO;
		written += static_cast<std::size_t>(n);
	}
	return 0;
}

// The old bytes that a write in place changes, up to restorable_max, kept to be put back.
struct old_head {
	char bytes[restorable_max];
	std::size_t len = 0;
};

int read_head(int fd, off_t size, old_head &h)
{
	const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size, restorable_max));
	const ssize_t r = pread_once(fd, h.bytes, want, 0);
	if (r < 0 && errno == EBADF)
		return 0; // a descriptor for writing alone: nothing is kept to put back
	if (r < 0)
		return neg_errno();
	h.len = static_cast<std::size_t>(r);
	return 0;
}

// Cuts a file back to size, resuming after a signal, to take away the spaces it was grown
// by. Should the cut fail, the spaces stay after the old text and still read as the old
// value, so the step that failed first is what the caller reports. True when cut.
bool cut_back(int fd, off_t size)
{
	for (;;) {
		if (ftruncate(fd, size) == 0)
			return true;
		if (errno != EINTR)
			return false;
	}
}

// Grows a file of size bytes to len with spaces, which leave its reading as it was, and
// synchronises it, so that the text written next never lies past a length on the device.
// On failure the spaces go again.
int grow_with_spaces(int fd, off_t size, std::size_t len)
{
	const std::size_t more = len - static_cast<std::size_t>(size);
	std::size_t n;
	int rc = write_whole(fd, spaces.bytes, more, size, n);
	if (rc == 0)
		rc = sync_written(fd);
	if (rc < 0)
		cut_back(fd, size);
	return rc;
}

// After a write in place failed having changed n bytes: the old bytes go back and the
// file gets its length again. True when every byte changed is back. Bytes past the head,
// which nobody kept, are left as written.
bool put_back(int fd, const old_head &h, std::size_t n, off_t size, std::size_t width)
{
	const std::size_t changed = std::min(n, static_cast<std::size_t>(size));
	if (changed > h.len)
		return false;
	std::size_t done;
	if (changed > 0 && write_whole(fd, h.bytes, changed, 0, done) != 0)
		return false;
	return static_cast<off_t>(width) <= size || cut_back(fd, size);
}
} // namespace

int write_all(int fd, const void *buf, std::size_t len, std::size_t &written)
{
	return write_at(fd, static_cast<const char *>(buf), len, 0, written);
}

int check_size_limit(int fd, off_t end)
{
	if (fits_size_limit(end))
		return 0;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return neg_errno();
	return S_ISREG(st.st_mode) ? -EFBIG : 0;
}

int replace_stream(int fd, const char *text, std::size_t len, const char *old,
		   std::size_t old_len)
{
	if (int rc = check_size_limit(fd, static_cast<off_t>(len)); rc < 0)
		return rc;
	// A failed truncation has changed nothing.
	if (int rc = truncate_file(fd); rc < 0)
		return rc;
	std::size_t n;
	int rc = write_all(fd, text, len, n);
	if (rc == 0 && n == len)
		return 0;
	if (rc == 0)
		rc = -EIO; // the file took part of a number and no more
	if (old_len > 0 && truncate_file(fd) == 0)
		write_all(fd, old, old_len, n);
	return rc;
}

namespace {
// write_in_place for a regular file of size bytes.
int write_regular(int fd, off_t size, const char *text, std::size_t len, bool &holds_text)
{
	// The text, padded with spaces over the whole old length: cut anywhere before the end,
	// the file holds the new digits and spaces only.
	const std::size_t width = std::max(static_cast<std::size_t>(size), len);
	if (!fits_size_limit(static_cast<off_t>(width)))
		return -EFBIG;
	old_head head;
	if (int rc = read_head(fd, size, head); rc < 0)
		return rc;
	// An empty file stays empty until the text is written: spaces would read as no number.
	if (size > 0 && static_cast<off_t>(len) > size) {
		if (int rc = grow_with_spaces(fd, size, len); rc < 0)
			return rc;
	}
	std::size_t n;
	int rc = write_padded(fd, text, len, width, n);
	if (rc == 0 && width > len) {
		rc = sync_written(fd);
		if (rc == 0 && ftruncate(fd, static_cast<off_t>(len)) != 0)
			rc = neg_errno();
	}
	if (rc == 0)
		holds_text = true;
	else if (n > 0)
		holds_text = !put_back(fd, head, n, size, width) && (n == width || n > len);
	else if (width > static_cast<std::size_t>(size))
		cut_back(fd, size); // the spaces it was grown by go again
	return rc;
}
} // namespace

int write_in_place(int fd, const char *text, std::size_t len, const char *old,
		   std::size_t old_len, bool &holds_text)
{
	holds_text = false;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return neg_errno();
	if (!S_ISREG(st.st_mode) || len > in_place_max) {
		const int rc = replace_stream(fd, text, len, old, old_len);
		holds_text = rc == 0;
		return rc;
	}
	if (st.st_size > padded_max)
		return -EFBIG;
	return write_regular(fd, st.st_size, text, len, holds_text);
}

namespace {
// Links the unnamed file fd at path: through /proc, or, without it, the descriptor itself
// (which takes CAP_DAC_READ_SEARCH). 0, 1 when neither way works here, or -errno (-EEXIST
// when the path names a file).
int link_unnamed(int fd, const char *path)
{
	char proc[32];
	std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
	if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0)
		return 0;
	if (errno != ENOENT)
		return neg_errno();
	if (linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
		return 0;
	return errno == ENOENT ? 1 : neg_errno();
}
} // namespace

int create_whole(const char *dir, const char *path, const void *bytes, std::size_t len)
{
	if (!fits_size_limit(static_cast<off_t>(len)))
		return -EFBIG;
	// Any failure to make the unnamed file (no directory, no permission, a file system or a
	// kernel without O_TMPFILE, which gives EOPNOTSUPP or EISDIR) is the usual open's to
	// report, or to get past.
	unique_fd fd(open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
	if (!fd)
		return 1;
	std::size_t n;
	int rc = write_whole(fd.get(), static_cast<const char *>(bytes), len, 0, n);
	if (rc == 0)
		rc = sync_written(fd.get());
	if (rc == 0)
		rc = link_unnamed(fd.get(), path);
	if (rc == -EEXIST)
		return 1; // created meanwhile: written under its lock
	if (rc != 0)
		return rc;
	return close(fd.release()) != 0 ? neg_errno() : 0;
}

int replace_or_restore(int fd, const char *text, std::size_t len, const char *old,
		       std::size_t old_len)
{
	bool holds;
	return write_in_place(fd, text, len, old, old_len, holds);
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
	held what;
	if (int r = read_number(u.fd.get(), u.value, what); r < 0)
		return r;
	if (what == held::empty) {
		// Only a regular file is left empty by a failed write; a device or a FIFO that
		// reads nothing holds no number.
		struct stat st;
		if (fstat(u.fd.get(), &st) != 0)
			return neg_errno();
		if (!S_ISREG(st.st_mode))
			what = held::junk;
	}
	if (what == held::junk)
		return -EIO;
	u.empty = what == held::empty;
	return 0;
}

int open_update(const char *path, deadline &d, int_update &u)
{
	if (int rc = begin_update(path, u); rc < 0)
		return rc;
	return lock_update(path, d, u);
}

int write_update(int_update &u, std::int32_t next)
{
	u.holds_next = false;
	if (!u.fd)
		return -EBADF;
	if (u.write_rc < 0)
		return u.write_rc;
	const number_text text = format_number(next);
	number_text old{}; // nothing to put back into an empty file
	if (!u.empty)
		old = format_number(u.value);
	return write_in_place(u.fd.get(), text.text, text.len, u.empty ? nullptr : old.text,
			      old.len, u.holds_next);
}

int sync_written(int fd)
{
	if (fsync(fd) != 0 && errno != EINVAL)
		return neg_errno();
	return 0;
}

int close_written(unique_fd f)
{
	int rc = sync_written(f.get());
	if (close(f.release()) != 0 && rc == 0)
		rc = neg_errno();
	return rc;
}

int close_written(std::FILE *f)
{
	int rc = 0;
	if (std::fflush(f) != 0)
		rc = neg_errno();
	if (int r = sync_written(fileno(f)); r < 0 && rc == 0)
		rc = r;
	if (std::fclose(f) != 0 && rc == 0)
		rc = neg_errno();
	return rc;
}

number_text format_number(long v)
{
	number_text t;
	auto r = std::to_chars(t.text, t.text + sizeof t.text, v);
	t.len = static_cast<std::size_t>(r.ptr - t.text);
	return t;
}

} // namespace trelbts
