// SPDX-License-Identifier: MIT
// The parameter directory is known here alone; every path of the store is built here.
#include "par_path.h"

#include <cstddef>
#include <initializer_list>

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

// By hand: snprintf would cost a read more than the rest of finding its file.
void build_path(unsigned int par, path_buf &p)
{
	std::size_t n = 0;
	for (const char *part : {par_dir, "/", par_name(par)})
		for (; *part && n < sizeof p.text - 1; ++part)
			p.text[n++] = *part;
	p.text[n] = '\0';
}

} // namespace trelbts
