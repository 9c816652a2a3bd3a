// SPDX-License-Identifier: MIT
#include "signal_window.h"

namespace trelbts {

namespace {
// Two that came between two looks count in this order: a SIGPIPE is most often the tool's
// own write meeting a reader that the other signal has ended.
constexpr int window_signals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};
} // namespace

void signal_window::open()
{
	if (open_)
		return;
	sigset_t all, before;
	sigemptyset(&all);
	for (int s : window_signals)
		sigaddset(&all, s);
	if (sigprocmask(SIG_BLOCK, &all, &before) != 0)
		return; // cannot fail with a valid set; the run then goes as it always did
	sigemptyset(&held_);
	for (int s : window_signals)
		if (!sigismember(&before, s))
			sigaddset(&held_, s);
	open_ = true;
}

void signal_window::note()
{
	sigset_t pending;
	if (!open_ || first_ != 0 || sigpending(&pending) != 0)
		return;
	for (int s : window_signals) {
		if (sigismember(&held_, s) && sigismember(&pending, s)) {
			first_ = s;
			return;
		}
	}
}

void signal_window::close()
{
	if (!open_)
		return;
	note();
	if (first_ != 0) {
		// Let through alone, it acts before sigprocmask returns.
		sigset_t one;
		sigemptyset(&one);
		sigaddset(&one, first_);
		sigprocmask(SIG_UNBLOCK, &one, nullptr);
	}
	sigprocmask(SIG_UNBLOCK, &held_, nullptr);
	open_ = false;
}

} // namespace trelbts
