// SPDX-License-Identifier: MIT
// Writes: in place, as a stream, and a missing file created whole.
#include "par_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace trelbts {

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
		ssize_t n =
			pwrite(fd, buf + written, len - written, at + static_cast<off_t>(written));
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

// Spaces to pad with, shared by every write of a long file, so sized that 512 copies of them
// make up a call's 4 MiB: filled at the first such write, they take no room in the file of
// the tool or of a program linked with the library.
char spaces[8192];
pthread_once_t spaces_filled = PTHREAD_ONCE_INIT;

const char *long_spaces()
{
	pthread_once(&spaces_filled, [] { std::memset(spaces, ' ', sizeof spaces); });
	return spaces;
}

// Up to this width a write in place goes as one buffer, and a failed one is put back byte
// for byte.
constexpr std::size_t restorable_max = 512;
// One system call writes the text and up to 4 MiB of spaces.
constexpr int pad_iov_max = 1 + 512;
// A longer file is not written in place (-EFBIG): padding it would take more than one call,
// and a kill between two would leave the new digits before old text.
constexpr off_t padded_max = off_t{pad_iov_max - 1} * off_t{sizeof spaces};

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
	const char *pad = long_spaces();
	for (; at < width && n < pad_iov_max; ++n) {
		const std::size_t k = std::min(width - at, sizeof spaces);
		v[n] = {const_cast<char *>(pad), k};
		at += k;
	}
	return pwritev(fd, v, n, static_cast<off_t>(from));
}

// Writes text, then spaces up to width, from offset 0, completing a write that comes back
// short. One call takes it all (width is at most padded_max), so that a kill finds the old
// bytes or every new one. written counts the bytes that reached the file; a write that
// takes no byte is -EIO.
int write_padded(int fd, const char *text, std::size_t len, std::size_t width, std::size_t &written)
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
// On failure the spaces go again. len is at most in_place_max.
int grow_with_spaces(int fd, off_t size, std::size_t len)
{
	const std::size_t more = len - static_cast<std::size_t>(size);
	char pad[in_place_max];
	std::memset(pad, ' ', more);
	std::size_t n;
	int rc = write_whole(fd, pad, more, size, n);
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

int replace_stream(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len)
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

int write_in_place(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len,
		   bool &holds_text)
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

int write_in_place(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len)
{
	bool holds;
	return write_in_place(fd, text, len, old, old_len, holds);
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

} // namespace trelbts
