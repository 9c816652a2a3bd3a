// SPDX-License-Identifier: MIT
// The reader of a provisioning file: one NAME=VALUE per line, checked line by line.
//
// Grammar, one line at a time (a line ends at LF; a CR just before the LF, or at the very
// end of the input, is dropped, and the latter ends the last line as an LF would):
//   - longer than line_max bytes:         problem "line too long" (the rest is skipped)
//   - empty, or white space only:         skipped
//   - first byte '#':                     skipped, whatever follows
//   - the last line, without a line end:  problem "unfinished line" (an input cut short
//     could turn 1234567 into a valid 1234)
//   - a control byte other than tab, or no '=':  problem "malformed line"
//   - NAME=VALUE, split at the first '=': NAME must be exactly a catalogue name (no white
//     space around it), else "unknown name `NAME'"; a name already met on an earlier line
//     is "name given twice (first on line N)"; VALUE is read as -w reads its value
//     (leading blanks and one sign, base 10, int32, nothing after it), else
//     "bad value `VALUE'"; a value that is an erased pattern (trelbts_par_is_erased,
//     however it is spelt) is "erased pattern `VALUE'" unless the caller takes erased
//     values. A secret's problem is its label alone: its text stays out of every line.
// A line gets at most one problem, the first in the order above. This is exactly what
// the tool's dump prints, plus blank lines, comments and CR LF line ends; a dump of a
// board that holds an erased pattern reads only where erased values are taken.
//
// A quoted NAME or VALUE shows the first quote_max bytes of the line's text, each byte
// outside 0x20-0x7e and each backslash as \xHH (upper-case hex), then "..." when more
// followed: a byte-order mark, a trailing blank or a look-alike byte shows as what it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "trelbts_par.h"

namespace trelbts::provision {

// Longest line in bytes, its line end not counted.
constexpr std::size_t line_max = 4096;

// Bytes of a name or value that a problem line quotes.
constexpr std::size_t quote_max = 40;

struct entry {
	unsigned long long line;
	unsigned int par;
	int32_t value;
};

// A name given twice is a problem, so no more entries than parameters can be valid.
struct entries {
	entry values[TRELBTS_PAR_COUNT]; // each valid line's parameter and value, in file order
	std::size_t count;
};

// Receives each problem as it is met, with one of the messages above (valid during the
// call only: a quoted one is built in the reader's own fixed buffer).
using problem_fn = void (*)(void *ctx, unsigned long long line, const char *message);

// Reads f to its end and fills out with the valid entries in file order; with erased_ok,
// an erased pattern is a value like any other. Returns the number of problems reported, or
// a negated errno when f cannot be read (what was met before stays reported). Memory use
// does not depend on the input.
int read(std::FILE *f, entries &out, bool erased_ok, problem_fn problem, void *ctx);

} // namespace trelbts::provision
