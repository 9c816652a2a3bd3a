// SPDX-License-Identifier: MIT
// The stretch of a run from its first write until its records are sent, closed to the
// signals that end a run from outside: SIGPIPE, SIGTERM, SIGHUP and SIGINT. A change is
// thus never stored without its record. They are blocked, not ignored: the first that came
// ends the run once its records are out, by its default action, so that a shell sees the
// status it would have seen. One inherited as ignored or blocked stays so.
#pragma once

#include <csignal>

namespace trelbts {

class signal_window {
public:
	// Blocks the signals, at the first call.
	void open();
	// Notes which of them came since the last look, so that the run ends by the first.
	void note();
	// Ends the run by the first that came, if any; else lets them through again.
	void close();

private:
	bool open_ = false;
	sigset_t held_; // the signals blocked here, that were not blocked before
	int first_ = 0;
};

} // namespace trelbts
