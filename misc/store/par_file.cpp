// SPDX-License-Identifier: MIT
// The file layer's common ground: errors, descriptors, their sync and close, and the text
// of a number.
#include "par_file.h"

#include <cerrno>
#include <charconv>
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

number_text format_number(long v)
{
	number_text t;
	auto r = std::to_chars(t.text, t.text + sizeof t.text, v);
	t.len = static_cast<std::size_t>(r.ptr - t.text);
	return t;
}

} // namespace trelbts
