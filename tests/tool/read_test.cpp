// SPDX-License-Identifier: MIT
// The board-wide reads: the dump (--all, of every parameter or of those named) and the
// check of a provisioning file (--check).
#include "tool_cases.h"

namespace tool_tests {
namespace {

// Three parameters that cannot be read, each for its own reason: text that is no number, no file
// at all, and an empty file. Laid over board(), they leave the other parameters readable, so a row
// can show that a failure costs only its own line and turns the status to 1. They must be defined
// above the tables, whose rows copy them while they are being initialised.
const std::vector<file> broken = {{"vswr-max", "abc"}, {"serial-nr", missing}, {"boot-count", ""}};
// Text without a number and an empty file both give -5, while the missing file gives -2. The order
// of the pieces is part of what is expected: a plain dump reports vswr-max, serial-nr, then
// boot-count. The row that names its parameters cannot reuse this string, since there boot-count
// is asked for, and so reported, before serial-nr.
const std::string broken_err =
	error_of("vswr-max", -5) + error_of("serial-nr", -2) + error_of("boot-count", -5);
// What a dump of an empty directory says on stderr: one -2 error for each entry of listed, in that
// table's order. Its row expects nothing on stdout.
std::string none_err()
{
	std::string s;
	for (const auto &l : listed)
		s += error_of(l.first, -2);
	return s;
}

// clang-format off
const tool_case dump_cases[] = {
	{"dump of every parameter", board(), {"--all"}, dump(), "", 0, board()},
	{"short dump option", board(), {"-a"}, dump(), "", 0, {}},
	{"text after a number is not dumped", board({{"vswr-max", " 7 (ratio x10)\n"}}), {"-a"},
	 dump(), "", 0, {{"vswr-max", " 7 (ratio x10)\n"}}},
	{"dump of some parameters", board(broken), {"--all"},
	 dump(broken), broken_err, 1, board(broken)},
	{"dump of none", {}, {"--all"}, "", none_err(), 1, {}},
	{"override notice before a dump", board(), {"--void-warranty", "-a", "--void"},
	 warns + warns + dump(), "", 0, board()},
	{"a dry run does not change a dump", board(), {"-n", "--all"}, dump(), "", 0, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Dump, Tool, testing::ValuesIn(dump_cases), case_name);

// --all NAME...: NAME=VALUE for each name, in the order given, as one moment of the board.
std::string lines_of(const std::vector<const char *> &names)
{
	// Builds the expected text from board()'s own values, so a changed board value needs no edit
	// here. For {"boot-count", "serial-nr"} it gives "boot-count=3\nserial-nr=1234567\n".
	std::string s;
	// The names are the outer loop, so the lines follow the caller's order and not the board's. A
	// repeated name would give a repeated line, which is why the row with duplicates passes each
	// name once. A name that board() lacks adds nothing and raises no failure here, so a misspelt
	// one only shows as a shorter expected text.
	for (const char *name : names)
		for (const auto &f : board())
			if (std::strcmp(f.name, name) == 0)
				s += std::string(name) + "=" + *f.bytes + "\n";
	return s;
}

// The whole argument list for the row that asks for every name: the option first, then the names
// as the catalogue orders them.
std::vector<std::string> all_names()
{
	std::vector<std::string> names = {"-a"};
	// The table ends at the entry whose name is null. A parameter added to it joins the row by
	// itself, and board() then needs a value for it, because lines_of skips names it does not
	// find.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		names.push_back(p->name);
	return names;
}

// clang-format off
const tool_case names_cases[] = {
	{"names in the order given", board(), {"-a", "boot-count", "serial-nr"},
	 lines_of({"boot-count", "serial-nr"}), "", 0, board()},
	{"long form", board(), {"--all", "vswr-max"}, lines_of({"vswr-max"}), "", 0, {}},
	{"names before the option", board(), {"serial-nr", "-a", "boot-count"},
	 lines_of({"serial-nr", "boot-count"}), "", 0, {}},
	{"a name given twice, once at its first place", board(),
	 {"-a", "boot-count", "serial-nr", "boot-count", "serial-nr"},
	 lines_of({"boot-count", "serial-nr"}), "", 0, {}},
	{"gps-fix and key by name", board(), {"-a", "key", "gps-fix"},
	 lines_of({"key", "gps-fix"}), "", 0, {}},
	{"every name, in the catalogue's order", board(), all_names(),
	 [] {
		 // Called on the spot to give the row's expected stdout. It keeps plain pointers into the
		 // catalogue, as lines_of takes them, and leaves out the "-a" that all_names puts in
		 // front.
		 std::vector<const char *> names;
		 // This must walk the catalogue just as all_names does, since the order of the lines is
		 // compared too.
		 for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
			 names.push_back(p->name);
		 return lines_of(names);
	 }(),
	 "", 0, {}},
	{"names that cannot be read, each in its place", board(broken),
	 {"-a", "boot-count", "temp-pa-max", "serial-nr"}, lines_of({"temp-pa-max"}),
	 error_of("boot-count", -5) + error_of("serial-nr", -2), 1, {}},
	{"a key that holds bytes", {{"key", "\x01secret"}}, {"-a", "key"},
	 "", error_of("key", -5), 1, {}},
	{"a name that is no parameter, before anything is read", board(),
	 {"-a", "serial-nr", "foo"}, "", not_a_parameter("foo"), 2, {}},
	{"the first such name", board(), {"-a", "foo", "bar"}, "", not_a_parameter("foo"), 2, {}},
	{"an empty name", board(), {"-a", ""}, "", not_a_parameter(""), 2, {}},
	{"a name after a double dash", board(), {"-a", "--", "-r"},
	 "", not_a_parameter("-r"), 2, {}},
	{"names after a double dash", board(), {"-a", "--", "serial-nr"},
	 lines_of({"serial-nr"}), "", 0, {}},
	{"the last action decides", board(), {"-a", "boot-count", "serial-nr", "-r"},
	 "3\n", "", 0, {}},
	{"a read after --all reads the first name only", board(), {"-a", "-r", "serial-nr", "foo"},
	 "1234567\n", "", 0, {}},
	{"--all takes no value", board(), {"--all=serial-nr"}, "",
	 "trelbts-util: option '--all' doesn't allow an argument\n", 2, {}},
	{"the notice first", board(), {"--void-warranty", "-a", "serial-nr"},
	 warns + lines_of({"serial-nr"}), "", 0, board()},
	{"-q and -n leave the lines", board(), {"-q", "-n", "-a", "serial-nr"},
	 lines_of({"serial-nr"}), "", 0, board()},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Names, Tool, testing::ValuesIn(names_cases), case_name);

// --check: the board against a provisioning file, as one moment of it, writing nothing.
// clang-format off
const tool_case check_cases[] = {
	{"every line matches", board_and_batch("serial-nr=1234567\nvswr-max=7\n"), {"-c", batch},
	 "", "", 0, board()},
	{"differences in the file's order",
	 board_and_batch("vswr-max=8\nserial-nr=1234567\ntemp-supply-max=1\n"), {"--check", batch},
	 differs("vswr-max", 8, 7) + differs("temp-supply-max", 1, 85), "", 1, board()},
	{"nothing matches", with_batch("boot-count=4\nserial-nr=1\n"), {"--check=" + batch},
	 differs("boot-count", 4, 3) + differs("serial-nr", 1, 65535), "", 1, set_files},
	{"unreadable, missing and empty files, each in its place",
	 files_and_batch({{"serial-nr", "abc"}, {"boot-count", ""}, {"temp-pa-max", "1"}},
			 "temp-pa-max=2\nserial-nr=1\nvswr-max=1\nboot-count=0\n"),
	 {"-c", batch}, differs("temp-pa-max", 2, 1),
	 error_of("serial-nr", -5) + error_of("vswr-max", -2) + error_of("boot-count", -5), 1,
	 {{"serial-nr", "abc"}, {"vswr-max", missing}, {"boot-count", ""}}},
	{"a file holds its number as a read sees it",
	 files_and_batch({{"serial-nr", " 42\n"}}, "serial-nr=42\n"),
	 {"-c", batch}, "", "", 0, {{"serial-nr", " 42\n"}}},
	{"gps-fix and key",
	 files_and_batch({{"gps-fix", "-300"}, {"key", "7"}}, "gps-fix=-300\nkey=8\n"),
	 {"-c", batch}, hidden_differs("key"), "", 1, {}},
	{"a problem of the text reads no parameter", with_batch("serial-nr=65535\nfoo=2\n"),
	 {"-c", batch}, "", problem(2, unknown_name("foo")), 2, set_files},
	// A file cut short passes for no board.
	{"nothing to check in an empty file", with_batch(""), {"-c", batch},
	 "", nothing_to_check(batch), 2, set_files},
	{"nothing to check in comments and blank lines", with_batch("# nothing\n\n  \r\n"),
	 {"-c", batch}, "", nothing_to_check(batch), 2, set_files},
	{"a file of problems only says its problems", with_batch("foo=1\n"), {"-c", batch}, "",
	 problem(1, unknown_name("foo")), 2, set_files},
	{"a missing provisioning file", set_files, {"-c", batch}, "",
	 file_error(batch, ENOENT), 2, set_files},
	{"a name with the check, which is not read", with_batch("junk\n"),
	 {"-c", batch, "serial-nr"}, "", takes_no_name("--check"), 2, set_files},
	{"the last action decides", with_batch("serial-nr=1\n"), {"-c", batch, "-r", "serial-nr"},
	 "65535\n", "", 0, set_files},
	{"a check after a write writes nothing", with_batch("serial-nr=1\n"),
	 {"-w", "1", "-c", batch}, differs("serial-nr", 1, 65535), "", 1, set_files},
	{"a dry run makes no difference", with_batch("serial-nr=1\n"), {"-n", "-c", batch},
	 differs("serial-nr", 1, 65535), "", 1, set_files},
	{"the override only prints its notice", with_batch("serial-nr=65535\n"),
	 {"--void-warranty", "-c", batch}, warns, "", 0, set_files},
	{"--ch is the check", with_batch("serial-nr=65535\n"), {"--ch", batch},
	 "", "", 0, set_files},
	{"a check without a file", {}, {"-c"}, "",
	 "trelbts-util: option requires an argument -- 'c'\n", 2, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Check, Tool, testing::ValuesIn(check_cases), case_name);

// A round trip: what --all prints must be accepted as a provisioning file and agree with the board
// it came from. An empty dump could not pass unnoticed, as a check of an empty file ends with
// status 2.
TEST_F(Board, ABoardMatchesItsOwnDump)
{
	// Reading the bytes without a test relies on board() being called with no overrides, so that
	// no entry is missing.
	for (const auto &f : board())
		scratch::put(f.name, *f.bytes);
	result r = tool({"--all"});
	// Stops here if the dump failed, since a partial dump would make the check below say little
	// about the round trip.
	ASSERT_EQ(r.status, 0);
	// Stored under the name that the path in batch leads to, which is how -c finds it.
	scratch::put("batch", r.out);
	// No files are listed to be set up because the board and its dump are already in place. The
	// last list expects the board's values unchanged after the check.
	check({"checked against its dump", {}, {"-c", batch}, "", "", 0, board()});
}

} // namespace
} // namespace tool_tests
