// What the store's sources share: the stream holder and the path of a parameter.
#pragma once

#include <cstdio>
#include <memory>

namespace trelbts {

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct path_buf {
	char text[4096];
};

// Builds DIR/NAME for a number below TRELBTS_PAR_COUNT, cut short rather than overrun
// (no catalogue name comes close).
void build_path(unsigned int par, path_buf &p);

} // namespace trelbts

#ifndef TRELBTS_PAR_DIR
#error "TRELBTS_PAR_DIR must name the parameter directory"
#endif

namespace trelbts {
inline constexpr char par_dir[] = TRELBTS_PAR_DIR;
}
