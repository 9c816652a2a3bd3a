// SPDX-License-Identifier: MIT
// Writes of several int parameters as one run of the tool: every parameter is locked,
// read and judged before the first is written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelbts {

struct planned_write {
	unsigned int par;
	std::int32_t value;
};

// How the run speaks: as a single -w does ("Error CODE", "Parameter is already set!"),
// or naming the parameter on every line, for a run of many.
enum class batch_voice { single, named };

// Takes the exclusive locks of every parameter in w (numbers distinct) in catalogue
// order, all within one wait, and checks each: open for writing, readable, and erased
// unless void_warranty. Any refusal is reported, one line each in w's order, and
// nothing is written. A dry run stops there and says what it would write. Otherwise the
// values are written and synchronised in w's order, each reported as it is stored; a
// failure stops the run. The locks are held until every write is done. Returns the
// tool's exit status, 0 or 1.
int run_writes(const planned_write *w, std::size_t n, bool void_warranty, bool dry_run,
	       batch_voice voice);

} // namespace trelbts
