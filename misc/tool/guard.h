// SPDX-License-Identifier: MIT
// The tool's write-once guard, shared by every way it writes.
#pragma once

#include <cerrno>
#include <cstdint>

#include "trelbts_inner.h"

namespace trelbts {

// 1 when a write may replace cur (nullptr: an empty file), 0 when it holds a set value,
// one that trelbts_par_is_erased does not call erased. An empty file holds nothing to
// protect, but only the override writes it: without one it reads as no number (-EIO).
inline int guard_allows(const std::int32_t *cur, bool void_warranty)
{
	if (void_warranty)
		return 1;
	if (!cur)
		return -EIO;
	return trelbts_par_is_erased(*cur) ? 1 : 0;
}

enum class verdict { write, unchanged, refused };

// What a write of want does to a parameter opened and read for an update: 0 with the
// verdict, or the code that stops it. With rerun (a provisioning run), a file that holds
// want already is done, whatever the guard would say; a single -w keeps the rule for it.
inline int judge(const int_update &u, std::int32_t want, bool void_warranty, bool rerun, verdict &v)
{
	if (rerun && !u.empty && u.value == want) {
		v = verdict::unchanged;
		return 0;
	}
	const int allowed = guard_allows(u.empty ? nullptr : &u.value, void_warranty);
	if (allowed < 0)
		return allowed;
	if (allowed == 0) {
		v = verdict::refused;
		return 0;
	}
	v = verdict::write;
	return u.write_rc;
}

// Whether writing over u lifts the guard: a set value replaced under the override.
inline bool overrides(const int_update &u) { return !u.empty && !trelbts_par_is_erased(u.value); }

} // namespace trelbts
