// SPDX-License-Identifier: MIT
// The parameter directory is known here alone; every path of the store is built here.
#include "par_path.h"

#include <cstdio>

#include "trelbts_inner.h"

// Set for each store that the build makes (the suite's has a directory of its own), so
// named apart from the installed header's TRELBTS_PAR_DIR.
#ifndef TRELBTS_STORE_DIR
#error "TRELBTS_STORE_DIR must name the parameter directory"
#endif

namespace trelbts {
namespace {
constexpr char par_dir[] = TRELBTS_STORE_DIR;
} // namespace

const char *par_directory() { return par_dir; }

void build_path(unsigned int par, path_buf &p)
{
	std::snprintf(p.text, sizeof p.text - 1, "%s/%s", par_dir, par_name(par));
	p.text[sizeof p.text - 1] = '\0';
}

} // namespace trelbts
