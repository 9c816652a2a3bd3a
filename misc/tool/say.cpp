// SPDX-License-Identifier: MIT
#include "say.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "trelbts_inner.h"

namespace trelbts {

namespace {
// Zero means no failure noted yet; finish reads it for its message.
int stdout_errno; // why stdout first failed
}

void flush_stdout()
{
	if (std::fflush(stdout) != 0)
		note_write_failure(stdout);
}

void note_write_failure(std::FILE *to)
{
	// Only the first cause is kept: if ENOSPC is noted and EPIPE follows, ENOSPC stays.
	if (to == stdout && stdout_errno == 0)
		stdout_errno = errno;
}

[[noreturn]] void finish(int st)
{
	// Buffered text can fail as late as this flush, so it comes before the error flag is tested.
	flush_stdout();
	// A status of 1 or 2 passes unchanged, without the stdout message.
	if (st == status_ok && std::ferror(stdout)) {
		// EIO stands in when the stream's error flag is set but no errno was noted, as after an
		// unchecked printf.
		std::fprintf(stderr, msg::stdout_failed,
			     std::strerror(stdout_errno ? stdout_errno : EIO));
		st = status_failed;
	}
	// Exiting here unwinds no caller, so a text_out on the stack must be flushed beforehand.
	std::exit(st);
}

[[noreturn]] void usage_error(const char *format, const char *what)
{
	std::fprintf(stderr, format, what);
	finish(status_usage);
}

[[noreturn]] void print_help()
{
	std::fputs(msg::usage, stdout);
	// The row with a null name ends the loop; gps-fix and key are skipped.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (trelbts_par_is_int(p->value))
			std::printf(msg::help_name, p->name);
	finish(status_usage);
}

void say_void_warranty(bool to_stderr)
{
	std::fputs(msg::void_warranty, to_stderr ? stderr : stdout);
	// Ahead of any error on stderr, in the order the two were printed.
	flush_stdout();
}

void say_error(stderr_lines lines, unsigned int par, int rc)
{
	// par is not looked up in the unnamed form.
	if (lines == stderr_lines::unnamed)
		std::fprintf(stderr, msg::error, rc);
	else
		std::fprintf(stderr, msg::error_named, par_name(par), rc);
}

void say_refused(stderr_lines lines, unsigned int par)
{
	if (lines == stderr_lines::unnamed)
		std::fputs(msg::already_set, stderr);
	else
		std::fprintf(stderr, msg::already_set_named, par_name(par));
}

void say_problem(void *file, unsigned long long line, const char *message)
{
	// The untyped file must point to a NUL-terminated string.
	std::fprintf(stderr, msg::file_problem, static_cast<const char *>(file), line, message);
}

} // namespace trelbts
