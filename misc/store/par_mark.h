// SPDX-License-Identifier: MIT
// The writers' marks, which lock_fd takes and looks at (see par_file.h and par_wait.cpp).
#pragma once

#include <fcntl.h>

namespace trelbts {

// The "writer waiting" mark: an open-file-description lock on byte 0 of the file, which
// Linux keeps apart from flock(2), so the data lock and flock(1) stay as they were.
inline struct flock mark_range(short type)
{
	struct flock l {};
	l.l_type = type;
	l.l_whence = SEEK_SET;
	l.l_len = 1;
	return l;
}

enum class mark { none, held, never };

mark take_mark(int fd);
bool readers_hold(int fd);
void drop_mark(int fd);
bool writer_waiting(int fd);

} // namespace trelbts
