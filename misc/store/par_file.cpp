// SPDX-License-Identifier: MIT
// The file layer's common ground: errors, descriptors, their sync and close, and the text
// of a number.
#include "par_file.h"

#include <cerrno>
#include <unistd.h>

#include "trelbts_inner.h"

namespace trelbts {

int neg_errno() { return errno > 0 ? -errno : -EIO; }

void unique_fd::reset(int fd)
{
	if (fd_ >= 0)
		close(fd_);
	fd_ = fd;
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

// By hand: std::to_chars brings a table of 200 digits and four times the code into every
// program, for numbers of a few digits.
number_text format_number(long v)
{
	number_text t;
	// The magnitude as unsigned, which holds the most negative too.
	unsigned long m =
		v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
	std::size_t digits = 1;
	for (unsigned long rest = m; rest >= 10; rest /= 10)
		++digits;
	t.len = (v < 0) + digits;
	t.text[0] = '-';
	for (char *at = t.text + t.len; digits > 0; --digits, m /= 10)
		*--at = static_cast<char>('0' + m % 10);
	return t;
}

} // namespace trelbts
