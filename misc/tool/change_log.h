// SPDX-License-Identifier: MIT
// The system log's record of each change the tool stores, for who overrode what. It is
// sent once every lock is released, so that no program waiting for a parameter waits on
// the log, and the log is waited for at most log_wait_ms in all: a change whose record the
// log has not taken by then, or that a log refusing the user drops, is named on stderr
// instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trelbts_inner.h"

namespace trelbts {

// How long all the records of a run may wait for the log daemon, in all.
#ifndef TRELBTS_LOG_WAIT_MS
#error "the build gives the system log's wait"
#endif
inline constexpr int log_wait_ms = TRELBTS_LOG_WAIT_MS;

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
	static int text(const entry &e, unsigned int uid, char *out, std::size_t room);
	static std::size_t record(const entry &e, const char *head, unsigned int uid, char *out,
				  std::size_t room);
	// A stored value and the failure of its close, for each parameter.
	static constexpr std::size_t max = 2 * TRELBTS_PAR_COUNT;
	entry at_[max];
	std::size_t n_ = 0;
};

} // namespace trelbts
