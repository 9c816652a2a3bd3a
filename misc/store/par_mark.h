// SPDX-License-Identifier: MIT
// The writers' marks, which lock_fd takes and looks at (see par_file.h and par_wait.cpp).
#pragma once

namespace trelbts {

enum class mark { none, held, never };

mark take_mark(int fd);
bool readers_hold(int fd);
void drop_mark(int fd);
bool writer_waiting(int fd);

} // namespace trelbts
