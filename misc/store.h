// SPDX-License-Identifier: MIT
// What the store's sources share: the stream holder and the parameter directory.
#pragma once

#include <cstdio>
#include <memory>

namespace trelbts {

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

} // namespace trelbts

#ifndef TRELBTS_PAR_DIR
#error "TRELBTS_PAR_DIR must name the parameter directory"
#endif

namespace trelbts {
inline constexpr char par_dir[] = TRELBTS_PAR_DIR;
}
