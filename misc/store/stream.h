// SPDX-License-Identifier: MIT
// The owner of a stream: closed on every path by construction.
#pragma once

#include <cstdio>
#include <memory>

namespace trelbts {

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

} // namespace trelbts
