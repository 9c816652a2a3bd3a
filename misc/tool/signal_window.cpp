// SPDX-License-Identifier: MIT
#include "signal_window.h"

#include "say.h"

namespace trelbts {

namespace {

// What a fault of the process raises: POSIX leaves a blocked one undefined.
constexpr int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The signals whose default action stops, continues or does nothing: none ends a run.
constexpr int not_ending[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

bool ends_the_run(int s)
{
	for (int n : not_ending)
		if (s == n)
			return false;
	// Blocked, even an ignored one waits (Linux): at its unblocking it is dropped.
	struct sigaction now;
	return sigaction(s, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
	       now.sa_handler == SIG_DFL;
}

// The first of the held signals pending that ends a run, or 0. Two that came between two
// looks count by their numbers (SIGHUP, SIGINT, SIGQUIT, ..., SIGTERM, the real-time ones),
// but SIGPIPE last: it is most often the tool's own write meeting a reader that the other
// signal has ended.
int first_of(const sigset_t &held, const sigset_t &pending)
{
	auto came = [&](int s) {
		return sigismember(&held, s) == 1 && sigismember(&pending, s) == 1 && ends_the_run(s);
	};
	for (int s = 1; s < NSIG; ++s)
		if (s != SIGPIPE && came(s))
			return s;
	return came(SIGPIPE) ? SIGPIPE : 0;
}

} // namespace

void signal_window::open()
{
	if (open_)
		return;
	sigset_t all, before;
	sigfillset(&all);
	sigdelset(&all, SIGKILL);
	sigdelset(&all, SIGSTOP);
	for (int s : faults)
		sigdelset(&all, s);
	if (sigprocmask(SIG_BLOCK, &all, &before) != 0)
		return; // cannot fail with a valid set; the run then goes as it always did
	sigemptyset(&held_);
	for (int s = 1; s < NSIG; ++s)
		if (sigismember(&all, s) == 1 && sigismember(&before, s) == 0)
			sigaddset(&held_, s);
	open_ = true;
}

void signal_window::note()
{
	sigset_t pending;
	if (open_ && first_ == 0 && sigpending(&pending) == 0)
		first_ = first_of(held_, pending);
}

void signal_window::close()
{
	if (!open_)
		return;
	// What was printed is out before a signal can end the run: with -J, the object waits in
	// stdio. A SIGPIPE that this raises is held too.
	flush_stdout();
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
