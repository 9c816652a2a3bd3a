// SPDX-License-Identifier: MIT
// Where a parameter's file is: DIR/NAME within the directory built in (par_directory(),
// trelbts_inner.h).
#pragma once

#include "trelbts_inner.h"

namespace trelbts {

struct path_buf {
	char text[4096];
};

// Builds DIR/NAME for a number below TRELBTS_PAR_COUNT, cut short rather than overrun
// (no catalogue name comes close).
void build_path(unsigned int par, path_buf &p);

} // namespace trelbts
