// SPDX-License-Identifier: MIT
// Where a parameter's file is: the directory built in, and DIR/NAME within it.
#pragma once

namespace trelbts {

struct path_buf {
	char text[4096];
};

// The parameter directory built in.
const char *par_directory();

// Builds DIR/NAME for a number below TRELBTS_PAR_COUNT, cut short rather than overrun
// (no catalogue name comes close).
void build_path(unsigned int par, path_buf &p);

} // namespace trelbts
