// SPDX-License-Identifier: MIT
// How the tool speaks on stderr, prints what is not a finding, and ends a run. What an
// action finds goes through a printer (printer.h); errors and refusals are said here, the
// same in every form of output.
#pragma once

#include <cstdint>
#include <cstdio>

#include "trelbts_par.h"

namespace trelbts {

// The exit statuses, fixed.
enum status { status_ok = 0, status_failed = 1, status_usage = 2 };

// Flushes stdout, keeping why it first failed for the end of the run.
void flush_stdout();

// After a short fwrite to to: when to is stdout, keeps errno, the one word on why, before
// later calls overwrite it (a block written past stdio's buffer fails there, not at the end).
void note_write_failure(std::FILE *to);

// Every run ends here. Output that never reached stdout is not a success.
[[noreturn]] void finish(int st);

// A usage error with one text in its message: status 2.
[[noreturn]] void usage_error(const char *format, const char *what);

// The help listing: status 2.
[[noreturn]] void print_help();

// The notice of --void-warranty, out ahead of any error that follows it: on stdout, or on
// stderr where stdout is to hold data alone.
void say_void_warranty(bool to_stderr);

// Whether a run's errors and refusals name their parameter: unnamed, as those of one
// parameter by name (a read, a single -w) are, or named on every line, for a run of many.
enum class stderr_lines { unnamed, named };

void say_error(stderr_lines lines, unsigned int par, int rc);
void say_refused(stderr_lines lines, unsigned int par);

// A problem of a provisioning file's text; file is the name its problems carry.
void say_problem(void *file, unsigned long long line, const char *message);

} // namespace trelbts
