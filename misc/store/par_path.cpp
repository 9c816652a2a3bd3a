// SPDX-License-Identifier: MIT
// The parameter directory is known here alone; every path of the store is built here.
#include "par_path.h"

#include <cstddef>
#include <cstring>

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

// By hand: snprintf would cost a read more than the rest of finding its file. The
// directory's length is known here, so its copy takes a few moves.
void build_path(unsigned int par, path_buf &p)
{
	constexpr std::size_t dir_len = sizeof par_dir - 1;
	static_assert(dir_len + 1 < sizeof p.text, "the parameter directory is longer than a path");
	std::memcpy(p.text, par_dir, dir_len);
	p.text[dir_len] = '/';
	std::size_t n = dir_len + 1;
	for (const char *name = par_name(par); *name && n < sizeof p.text - 1; ++name)
		p.text[n++] = *name;
	p.text[n] = '\0';
}

} // namespace trelbts
