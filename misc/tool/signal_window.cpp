// SPDX-License-Identifier: MIT
#include "signal_window.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "say.h"

namespace trelbts {

namespace {

// The C library's own calls leave out the two signals that it keeps for itself, whose
// default action would end a run like any other's: the window asks the kernel, whose set
// is 64 bits on the machines the tool is built for (and whose struct sigaction there
// begins with the handler).
static_assert(NSIG == 65, "the kernel's signal set is 64 bits");

constexpr kernel_sigset bit(int s) { return kernel_sigset{1} << (s - 1); }

// What a fault of the process raises: POSIX leaves a blocked one undefined. With the two
// that no process can block.
constexpr kernel_sigset never_held =
	bit(SIGSEGV) | bit(SIGBUS) | bit(SIGFPE) | bit(SIGILL) | bit(SIGKILL) | bit(SIGSTOP);

// The signals whose default action stops, continues or does nothing: none ends a run.
constexpr kernel_sigset not_ending = bit(SIGCHLD) | bit(SIGCONT) | bit(SIGURG) | bit(SIGWINCH) |
				     bit(SIGTSTP) | bit(SIGTTIN) | bit(SIGTTOU);

int mask(int how, const kernel_sigset *set, kernel_sigset *before)
{
	return static_cast<int>(
		syscall(SYS_rt_sigprocmask, how, set, before, sizeof(kernel_sigset)));
}

bool ends_the_run(int s)
{
	if (bit(s) & not_ending)
		return false;
	// Blocked, even an ignored one waits (Linux): at its unblocking it is dropped. Only
	// the default action ends the run; the tool sets no handler, but one may be inherited
	// ignored, the C library's own two as well.
	unsigned long now[8] = {};
	return syscall(SYS_rt_sigaction, s, nullptr, now, sizeof(kernel_sigset)) == 0 &&
	       now[0] == reinterpret_cast<unsigned long>(SIG_DFL);
}

// The first of the signals that came that ends a run, or 0. Two that came between two looks
// count by their numbers (SIGHUP, SIGINT, SIGQUIT, ..., SIGTERM, the real-time ones), but
// SIGPIPE last: it is most often the tool's own write meeting a reader that the other
// signal has ended.
int first_of(kernel_sigset came)
{
	for (int s = 1; s < NSIG; ++s)
		if (s != SIGPIPE && (came & bit(s)) && ends_the_run(s))
			return s;
	return (came & bit(SIGPIPE)) && ends_the_run(SIGPIPE) ? SIGPIPE : 0;
}

} // namespace

void signal_window::open()
{
	if (open_)
		return;
	const kernel_sigset all = ~never_held;
	kernel_sigset before;
	if (mask(SIG_BLOCK, &all, &before) != 0)
		return; // cannot fail with a valid set; the run then goes as it always did
	held_ = all & ~before;
	open_ = true;
}

void signal_window::note()
{
	kernel_sigset pending;
	if (open_ && first_ == 0 && syscall(SYS_rt_sigpending, &pending, sizeof pending) == 0 &&
	    (pending & held_))
		first_ = first_of(pending & held_);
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
		// Let through alone, it acts before the call returns.
		const kernel_sigset one = bit(first_);
		mask(SIG_UNBLOCK, &one, nullptr);
	}
	mask(SIG_UNBLOCK, &held_, nullptr);
	open_ = false;
}

} // namespace trelbts
