// SPDX-License-Identifier: MIT
// What an action found, one record per parameter in the run's order, for the printers
// of the data formats (JSON, the metrics), which print it once the run is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trelbts_par.h"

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

// Names of a write run, in the run's order, each once: those whose files hold their new
// value (as their records say; also where a write failed after it changed the file), or
// those whose files held it already.
struct name_list {
	unsigned int pars[TRELBTS_PAR_COUNT];
	std::size_t count = 0;

	void add(unsigned int par)
	{
		for (std::size_t i = 0; i < count; ++i)
			if (pars[i] == par)
				return;
		if (count < TRELBTS_PAR_COUNT)
			pars[count++] = par;
	}
};

// What a write run found: its names, and what stopped it before any write. A refusal keeps
// what the line wants and what the board holds; an unreadable parameter (rc < 0), the code
// of its error line, when it could not be opened, locked or read for the write. A failed
// write keeps the code of its error line, the first where there were more.
struct changes {
	name_list written, unchanged;
	comparison refused[TRELBTS_PAR_COUNT];
	std::size_t n_refused = 0;
	reading unreadable[TRELBTS_PAR_COUNT];
	std::size_t n_unreadable = 0;
	reading failed[TRELBTS_PAR_COUNT];
	std::size_t n_failed = 0;
};

} // namespace trelbts
