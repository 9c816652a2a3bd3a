// SPDX-License-Identifier: MIT
// The tool's write-once guard, shared by every way it writes.
#pragma once

#include <cerrno>
#include <cstdint>

namespace trelbts {

// The patterns of a parameter that was never set: all bits set in 32, 8 and 16 bits.
constexpr bool erased(std::int32_t v) { return v == -1 || v == 255 || v == 65535; }

// 1 when a write may replace cur (nullptr: an empty file), 0 when it holds a set value.
// An empty file holds nothing to protect, but only the override writes it: without one
// it reads as no number (-EIO), as ever.
constexpr int guard_allows(const std::int32_t *cur, bool void_warranty)
{
	if (void_warranty)
		return 1;
	if (!cur)
		return -EIO;
	return erased(*cur) ? 1 : 0;
}

} // namespace trelbts
