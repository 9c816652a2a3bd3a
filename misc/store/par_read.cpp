// SPDX-License-Identifier: MIT
// Reads: a snapshot of the bytes, and the number at the start of a file.
#include "par_file.h"

#include <cerrno>
#include <unistd.h>

#include "trelbts_inner.h"

// Reads parameter files by explicit offset, so the descriptor's own position neither matters nor
// moves. Numbers reach scan_decimal block by block, and read_value turns read_number's empty and
// junk outcomes into -EIO.
static_assert(sizeof(off_t) == 8, "parameter files are read with 64-bit offsets on every target");

namespace trelbts {

ssize_t pread_once(int fd, void *buf, std::size_t len, off_t offset)
{
	ssize_t r;
	do
		r = pread(fd, buf, len, offset);
	while (r < 0 && errno == EINTR);
	return r;
}

long read_snapshot(int fd, void *buf, std::size_t len)
{
	const ssize_t r = pread_once(fd, buf, len, 0);
	return r < 0 ? -EIO : static_cast<long>(r);
}

template <typename T>
int read_number(int fd, T &out, file_content &what)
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
			// A file of exactly 64 bytes may take a second read, which returns 0; an error's -1
			// ends the reading too.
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
	// Comes before ok is used: if digits fill a block and the next read fails, the scan sees EOF
	// and accepts a cut number.
	if (failed)
		return -EIO;
	// offset counts the bytes read, so a file of spaces alone is junk, not empty.
	what = ok ? file_content::number : offset == 0 ? file_content::empty : file_content::junk;
	if (ok)
		out = v;
	return 0;
}
template int read_number<std::int32_t>(int, std::int32_t &, file_content &);

template <typename T>
int read_value(int fd, T &out)
{
	T v;
	file_content what;
	if (int rc = read_number(fd, v, what); rc < 0)
		return rc;
	if (what != file_content::number)
		return -EIO;
	out = v;
	return 0;
}
// The header only declares the template, so other sources link to the types instantiated here.
template int read_value<std::int32_t>(int, std::int32_t &);
template int read_value<long>(int, long &);

} // namespace trelbts
