// SPDX-License-Identifier: MIT
// What the tool's test sources share: a case as a row of facts and how it is run, the
// tool's texts as its sources define them (tests/tool/texts_test.cpp pins them), and a
// board of scratch parameter files made from the catalogue. A case whose outputs are kept
// as files (kept_case) leaves its stdout and stderr out of the row: they are under
// tests/expected/ (see expected.h), as the plain tool prints them.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected.h"
#include "messages.h"
#include "run.h"
#include "scratch.h"
#include "tool_texts.h"
#include "trelbts_inner.h"
#include "trelbts_par.h"

namespace tool_tests {

using namespace run;
namespace msg = trelbts::msg;

struct tool_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	std::string out, err;
	int status;
	std::vector<file> after; // files to check afterwards; unlisted ones are not looked at
};

// A run that takes longer than this has hung: every wait of the tool ends at its lock
// deadline, and a slow machine under a checker gets five times that.
inline constexpr int hang_ms = 5 * trelbts::lock_wait_ms;

void check(const tool_case &c, out stdout_to = out::pipe, const char *stdin_from = nullptr,
	   unsigned closed = none);

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const tool_case &c, std::ostream *os) { *os << c.what; }

// A case whose stdout and stderr are the files AREA/INSTANTIATION/ROW.out and .err under
// the directory of expected outputs, the .err only where stderr is not empty: AREA is the
// fixture's name in lower case (its words joined by '_'), ROW the case's name in the
// listing. Adding a case is a row and its blessed files.
struct kept_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	int status;
	std::vector<file> after; // files to check afterwards; unlisted ones are not looked at
};
inline void PrintTo(const kept_case &c, std::ostream *os) { *os << c.what; }

// The values of a run that the files hold as placeholders: the version, and the path of
// the scratch parameter directory (which a provisioning file's name holds).
expected::placeholders placeholders();

// What the running test's output files are called: AREA/INSTANTIATION/ROW, or for a test
// of its own (TEST_F), which may run several cases, AREA/Fixture/TestName/WHAT.
std::string kept_name(const char *what);

// What the plain tool prints, from what it printed behind a launcher: each line of stderr
// that starts with the tool's full path starts with its name instead.
std::string as_plain(std::string err);

// Whether r's stdout and stderr are those of the files NAME.out and NAME.err.
void expect_kept(const result &r, const std::string &name);

void check(const kept_case &c, out stdout_to = out::pipe, const char *stdin_from = nullptr,
	   unsigned closed = none);

std::string test_name(const char *what);

std::string case_name(const testing::TestParamInfo<tool_case> &i);
std::string kept_case_name(const testing::TestParamInfo<kept_case> &i);

// The rows of every table of plain runs; each source instantiates its own tables.
class Tool : public scratch::Dir, public testing::WithParamInterface<tool_case> {};

// The rows of a table of kept cases; each source derives its own, named for its area.
class Kept : public scratch::Dir, public testing::WithParamInterface<kept_case> {};

// Runs of a whole board, in more than one source.
class Board : public scratch::Dir {};

// ---- The tool's texts, as its sources define them.

using tool_texts::text;

inline const std::string warns = msg::void_warranty;
inline const std::string no_name = msg::no_name;
inline const std::string set = msg::already_set;
inline const std::optional<std::string> missing;

inline std::string error(int code) { return text(msg::error, code); }
inline std::string error_of(const char *name, int code)
{
	return text(msg::error_named, name, code);
}
inline std::string refused_of(const char *name) { return text(msg::already_set_named, name); }
inline std::string same_file(const char *name, const char *other)
{
	return text(msg::same_file, name, other);
}
inline std::string success(const char *name, int v) { return text(msg::written, name, v); }
inline std::string would(const char *name, int v) { return text(msg::would_write, name, v); }
inline std::string unchanged(const char *name, int v) { return text(msg::unchanged, name, v); }
inline std::string differs(const char *name, int want, int have)
{
	return text(msg::differs, name, want, have);
}
// The key's lines of the board-wide actions.
inline std::string hidden_success(const char *name) { return text(msg::written_secret, name); }
inline std::string hidden_would(const char *name) { return text(msg::would_write_secret, name); }
inline std::string hidden_unchanged(const char *name) { return text(msg::unchanged_secret, name); }
inline std::string hidden_differs(const char *name) { return text(msg::differs_secret, name); }
inline std::string nothing_to_check(const std::string &file)
{
	return text(msg::nothing_to_check, file.c_str());
}
inline std::string not_a_parameter(const std::string &name)
{
	return text(msg::not_a_parameter, name.c_str());
}
inline std::string not_a_value(const std::string &v) { return text(msg::not_a_value, v.c_str()); }
inline std::string takes_no_name(const char *option) { return text(msg::takes_no_name, option); }
inline std::string file_error(const std::string &file, int e)
{
	return text(msg::file_error, file.c_str(), std::strerror(e));
}
inline std::string stdout_failed(int e) { return text(msg::stdout_failed, std::strerror(e)); }
inline std::string not_recorded(const char *name) { return text(msg::not_recorded, name); }
inline std::string version() { return text(msg::version, TRELBTS_VERSION, TRELBTS_TEST_PAR_DIR); }

// ---- The catalogue's integer parameters, as -h lists them.

std::vector<const char *> int_names();

std::string help();

// Every catalogue name in catalogue order, as a JSON array's members: "a","b",...
std::string json_names();

// Each parameter -h lists, in its order, with a value of its own for the dump: those that
// tests name hold what they expect, the others take the values of others in turn. None is
// 255, which a case erases every parameter to before it loads a dump.
std::vector<std::pair<const char *, std::string>> make_listed();
inline const std::vector<std::pair<const char *, std::string>> listed = make_listed();

// Every listed file holding its value (as the store writes it), but those in bad, which
// hold the given bytes or are missing; the parameters -h does not list are there too and
// never dumped.
std::vector<file> board(const std::vector<file> &bad = {});

// What the dump prints for board(bad): the stdout lines, or the stderr lines (fails).
std::string dump(const std::vector<file> &bad = {}, bool fails = false);

// The listed parameters of board(), as a dump of it loads them.
std::vector<file> loaded_board();

// ---- Provisioning files: the one of a case lives beside the parameter files.

inline const std::string batch = scratch::path("batch").string();
inline const std::string batch_dir = scratch::dir.string();
inline const std::string at = batch + ":"; // for the pinned texts, which spell them out

// A problem line of a provisioning file (by default, the case's), and the problems that
// quote what a line holds.
inline std::string problem(unsigned long long line, const std::string &what,
			   const std::string &file = batch)
{
	return text(msg::file_problem, file.c_str(), line, what.c_str());
}
inline std::string quoted(const char *label, const std::string &shown)
{
	return label + std::string(msg::quote_begin) + shown + msg::quote_end;
}
inline std::string unknown_name(const std::string &shown)
{
	return quoted(msg::unknown_name, shown);
}
inline std::string bad_value(const std::string &shown) { return quoted(msg::bad_value, shown); }
inline std::string erased_value(const std::string &shown)
{
	return quoted(msg::erased_value, shown);
}
inline std::string name_twice(unsigned long long first) { return text(msg::name_twice, first); }
inline const std::vector<file> set_files = {{"serial-nr", "65535"}, {"boot-count", "3"}};

inline std::vector<file> files_and_batch(std::vector<file> f, std::string bytes)
{
	f.push_back({"batch", std::move(bytes)});
	return f;
}
// A board that a run has provisioned in part.
inline const std::vector<file> partly_done = {
	{"serial-nr", "42"}, {"temp-pa-max", "255"}, {"boot-count", "7"}};

inline std::vector<file> with_batch(std::string bytes)
{
	return files_and_batch(set_files, std::move(bytes));
}
inline std::vector<file> board_and_batch(std::string bytes)
{
	return files_and_batch(board(), std::move(bytes));
}

} // namespace tool_tests
