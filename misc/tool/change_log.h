// SPDX-License-Identifier: MIT
// The system log's record of each change the tool stores, for who overrode what. It is
// sent once every lock is released: a log that does not read may hold the tool up, but
// never a program that waits for a parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "par_file.h"
#include "trelbts_par.h"

namespace trelbts {

class change_log {
public:
	void stored(unsigned int par, const int_update &was, std::int32_t next, bool override);
	void failed(unsigned int par, int rc);
	void send() const;

private:
	struct entry {
		unsigned int par;
		int priority;
		bool empty;
		std::int32_t old, next;
		int rc;
	};
	void add(const entry &e);
	// A stored value and the failure of its close, for each parameter.
	static constexpr std::size_t max = 2 * TRELBTS_PAR_COUNT;
	entry at_[max];
	std::size_t n_ = 0;
};

} // namespace trelbts
