// SPDX-License-Identifier: MIT
// The stretch of a run from its first write until its records are sent, closed to every
// signal that can be held: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM,
// SIGXFSZ, the real-time signals, the two that the C library keeps for itself (32, 33) and
// the rest. A change is thus never stored without its record but by SIGKILL, a power cut,
// or a fault signal sent from outside (below). They are blocked, not ignored: the first
// that came and whose default action ends a process ends the run once its records are out,
// by that action, so that a shell sees the status it would have seen; the others (SIGTSTP,
// SIGCHLD, ...) then act as they would have. One inherited as ignored or blocked stays so.
// SIGSEGV, SIGBUS, SIGFPE and SIGILL stay open: a fault of the tool's own raises them, and
// blocked they would leave it undefined.
#pragma once

#include <csignal>
#include <cstdint>

namespace trelbts {

// The kernel's set of signals 1 to 64: bit N-1 for signal N.
using kernel_sigset = std::uint64_t;

class signal_window {
public:
	// Blocks the signals, at the first call.
	void open();
	// Notes which of them came since the last look, so that the run ends by the first.
	void note();
	// Flushes stdout, then ends the run by the first that came, if any; else lets them
	// through again.
	void close();

private:
	bool open_ = false;
	kernel_sigset held_ = 0; // the signals blocked here, that were not blocked before
	int first_ = 0;
};

} // namespace trelbts
