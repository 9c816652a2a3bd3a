// SPDX-License-Identifier: MIT
// What an action found, one record per parameter in the run's order, for the printers
// of the data formats (JSON, the metrics), which print it once the run is over.
#pragma once

#include <cstdint>

namespace trelbts {

// A parameter read: its value, or (rc < 0) the code that kept it from being read.
struct reading {
	unsigned int par;
	int rc;
	std::int32_t value;
};

// A line of a check: what the provisioning file wants and what the board holds (rc < 0:
// unreadable). It differs when it was read and the two are not equal.
struct comparison {
	unsigned int par;
	int rc;
	std::int32_t want, have;
};

// What became of a value of a write run: stored (its file holds it, as its record says),
// left as it was because the file holds it already, or neither (refused, failed before it
// changed the file, or after the failure that stopped the run).
enum class fate { written, unchanged, neither };

struct change {
	unsigned int par;
	fate what;
};

} // namespace trelbts
