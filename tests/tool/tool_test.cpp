// SPDX-License-Identifier: MIT
// The tool's command line: its usage, reads, options, -q and -V, each run checked by
// what it prints, its exit status and the parameter files it leaves, byte for byte.
#include "tool_cases.h"

namespace tool_tests {
namespace {

// Sends every row instantiated on Tool through check(), with stdout on a pipe and no stdin file.
// The tables in write_test.cpp have no body of their own and depend on this one being linked into
// the same program. Rows are built during static initialization; those that call board() or dump()
// can do so because listed is defined earlier, in the included header. Both draw on listed, so a
// dump row follows the catalogue without edits. In a row the two texts are stdout then stderr, and
// an empty last list means that no file is checked afterwards.
TEST_P(Tool, Runs) { check(GetParam()); }

// clang-format off
const tool_case usage_cases[] = {
	{"no arguments", {}, {}, "", no_name, 2, {}},
	{"options but no name", {}, {"-r"}, "", no_name, 2, {}},
	{"help lists the integer names", {}, {"-h"}, help(), "", 2, {}},
	{"help comes before the read", {{"serial-nr", "42"}}, {"-h", "serial-nr"},
	 help(), "", 2, {}},
	{"long help", {}, {"--help"}, help(), "", 2, {}},
	{"prefix of help", {}, {"--hel"}, help(), "", 2, {}},
	{"help stops the parsing", {}, {"-h", "-x"}, help(), "", 2, {}},
	{"override notice before help", {}, {"--void-warranty", "-h"}, warns + help(), "", 2, {}},
	{"override notice at every mention", {}, {"--void-warranty", "--void", "-h"},
	 warns + warns + help(), "", 2, {}},
	{"unknown short option", {}, {"-x", "serial-nr"}, "",
	 "trelbts-util: invalid option -- 'x'\n", 2, {}},
	{"unknown long option", {}, {"--frobnicate", "serial-nr"}, "",
	 "trelbts-util: unrecognized option '--frobnicate'\n", 2, {}},
	{"write without a value", {}, {"serial-nr", "-w"}, "",
	 "trelbts-util: option requires an argument -- 'w'\n", 2, {}},
	{"long write without a value", {}, {"serial-nr", "--write"}, "",
	 "trelbts-util: option '--write' requires an argument\n", 2, {}},
	{"read takes no value", {}, {"--read=1", "serial-nr"}, "",
	 "trelbts-util: option '--read' doesn't allow an argument\n", 2, {}},
	{"unknown name", {}, {"foo"}, "", not_a_parameter("foo"), 2, {}},
	{"empty name", {}, {""}, "", not_a_parameter(""), 2, {}},
	{"names are matched exactly", {}, {"Serial-NR"}, "", not_a_parameter("Serial-NR"),
	 2, {}},
	{"no path through the name", {{"serial-nr", "42"}}, {"../scratch/serial-nr"}, "",
	 not_a_parameter("../scratch/serial-nr"), 2, {}},
	{"non-ASCII name", {}, {"s\xc3\xa9rial\xff"}, "", not_a_parameter("s\xc3\xa9rial\xff"),
	 2, {}},
	{"very long name", {}, {std::string(10000, 'n')}, "",
	 not_a_parameter(std::string(10000, 'n')), 2, {}},
	{"name checked before a bad value", {}, {"-w", "abc", "foo"}, "",
	 not_a_parameter("foo"), 2, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Usage, Tool, testing::ValuesIn(usage_cases), case_name);

// clang-format off
const tool_case read_cases[] = {
	{"read", {{"serial-nr", "42"}}, {"serial-nr"}, "42\n", "", 0, {{"serial-nr", "42"}}},
	{"read with -r", {{"serial-nr", "42"}}, {"-r", "serial-nr"}, "42\n", "", 0, {}},
	{"name before the option", {{"serial-nr", "42"}}, {"serial-nr", "-r"}, "42\n", "", 0, {}},
	{"long read", {{"serial-nr", "42"}}, {"--read", "serial-nr"}, "42\n", "", 0, {}},
	{"prefix of read", {{"serial-nr", "42"}}, {"--re", "serial-nr"}, "42\n", "", 0, {}},
	{"options end at a double dash", {{"serial-nr", "42"}}, {"--", "serial-nr"},
	 "42\n", "", 0, {}},
	{"dash name after a double dash", {}, {"--", "-r"}, "", not_a_parameter("-r"), 2, {}},
	{"only the first name is read", {{"serial-nr", "1"}, {"boot-count", "2"}},
	 {"serial-nr", "boot-count"}, "1\n", "", 0, {}},
	{"the last action wins", {{"serial-nr", "65535"}}, {"-w", "5", "-r", "serial-nr"},
	 "65535\n", "", 0, {{"serial-nr", "65535"}}},
	{"override with a read changes nothing", {{"serial-nr", "3"}},
	 {"--void-warranty", "serial-nr"}, warns + "3\n", "", 0, {{"serial-nr", "3"}}},
	{"negative", {{"temp-pa-max", "-40"}}, {"temp-pa-max"}, "-40\n", "", 0, {}},
	{"white space and trailing text", {{"vswr-max", " \n 7 (ratio x10)\n"}}, {"vswr-max"},
	 "7\n", "", 0, {}},
	{"largest int", {{"hours-running", "2147483647"}}, {"hours-running"},
	 "2147483647\n", "", 0, {}},
	{"smallest int", {{"hours-running", "-2147483648"}}, {"hours-running"},
	 "-2147483648\n", "", 0, {}},
	{"too large for an int", {{"hours-running", "2147483648"}}, {"hours-running"},
	 "", error(-5), 1, {}},
	{"missing file", {}, {"serial-nr"}, "", error(-2), 1, {{"serial-nr", missing}}},
	{"letters only", {{"serial-nr", "abc"}}, {"serial-nr"}, "", error(-5), 1, {}},
	{"empty file", {{"boot-count", ""}}, {"boot-count"}, "", error(-5), 1, {}},
	{"gps-fix is read as an int", {{"gps-fix", "-300"}}, {"gps-fix"}, "-300\n", "", 0, {}},
	{"key holding a number", {{"key", "17"}}, {"key"}, "17\n", "", 0, {}},
	{"key holding bytes", {{"key", "\x01\x02secret"}}, {"key"}, "", error(-5), 1, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Read, Tool, testing::ValuesIn(read_cases), case_name);

// -r, -w, --all and --file: the last one given decides, and the abbreviations of the
// options that came before the new ones keep their meaning.
// clang-format off
const tool_case option_cases[] = {
	{"read after a dump", board(), {"--all", "-r", "serial-nr"}, "1234567\n", "", 0, {}},
	{"dump after a read", board(), {"-r", "--all"}, dump(), "", 0, {}},
	{"dump after a write", board(), {"-w", "5", "--all"}, dump(), "", 0, board()},
	{"write after a dump", set_files, {"--all", "-w", "5", "serial-nr"},
	 success("serial-nr", 5), "", 0, {{"serial-nr", "5"}, {"boot-count", "3"}}},
	{"dump after a file", board_and_batch("junk\n"), {"-f", batch, "--all"},
	 dump(), "", 0, board()},
	{"file after a dump", with_batch("junk\n"), {"--all", "-f", batch}, "",
	 problem(1, msg::malformed_line), 2, set_files},
	{"read after a file", with_batch("junk\n"), {"-f", batch, "-r", "serial-nr"}, "65535\n", "",
	 0, set_files},
	{"the last file decides", with_batch(""), {"-f", batch + ".none", "--file", batch},
	 "", "", 0, set_files},
	{"read after a dump still needs a name", {}, {"--all", "-r"}, "", no_name, 2, {}},
	{"--h is help", {}, {"--h"}, help(), "", 2, {}},
	{"--he is help", {}, {"--he"}, help(), "", 2, {}},
	{"--r is read", set_files, {"--all", "--r", "serial-nr"}, "65535\n", "", 0, {}},
	{"--re is read", set_files, {"--all", "--re", "serial-nr"}, "65535\n", "", 0, {}},
	{"--v is the override", set_files, {"--v", "serial-nr"}, warns + "65535\n", "", 0, {}},
	{"--void is the override", set_files, {"--void", "serial-nr"},
	 warns + "65535\n", "", 0, {}},
	{"--w=5 is a write", set_files, {"--all", "--w=5", "serial-nr"}, success("serial-nr", 5),
	 "", 0, {{"serial-nr", "5"}}},
	{"--wr=5 is a write", set_files, {"--wr=5", "serial-nr"}, success("serial-nr", 5), "",
	 0, {{"serial-nr", "5"}}},
	{"--w and a value is a write", set_files, {"--w", "5", "serial-nr"},
	 success("serial-nr", 5), "", 0, {{"serial-nr", "5"}}},
	{"--a is the dump", board(), {"--a"}, dump(), "", 0, {}},
	{"--f is a file", with_batch("x\n"), {"--f", batch},
	 "", problem(1, msg::malformed_line), 2, {}},
	{"--fi= is a file", with_batch("x\n"), {"--fi=" + batch},
	 "", problem(1, msg::malformed_line), 2, {}},
	{"--d is a dry run", board(), {"--d", "-a"}, dump(), "", 0, {}},
	{"file without a name", {}, {"-f"}, "",
	 "trelbts-util: option requires an argument -- 'f'\n", 2, {}},
	{"long file without a name", {}, {"--file"}, "",
	 "trelbts-util: option '--file' requires an argument\n", 2, {}},
	{"the dump takes no value", {}, {"--all=1"}, "",
	 "trelbts-util: option '--all' doesn't allow an argument\n", 2, {}},
	{"help lists no new option", {}, {"-a", "-h"}, help(), "", 2, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Options, Tool, testing::ValuesIn(option_cases), case_name);

// -q: the status alone says what was done; errors, refusals, the notice and what a read
// or a dump prints stay.
// clang-format off
const tool_case quiet_cases[] = {
	{"a write", {{"serial-nr", "-1"}}, {"-q", "-w", "5", "serial-nr"},
	 "", "", 0, {{"serial-nr", "5"}}},
	{"a dry run", {{"serial-nr", "-1"}}, {"--quiet", "-n", "-w", "5", "serial-nr"}, "", "", 0,
	 {{"serial-nr", "-1"}}},
	{"a provisioning run", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-q", "-f", batch}, "", "", 0, {{"temp-pa-max", "85"}, {"serial-nr", "42"}}},
	{"a dry provisioning run", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-q", "-n", "-f", batch}, "", "", 0, partly_done},
	{"a check that differs", with_batch("serial-nr=1\n"), {"-q", "-c", batch},
	 "", "", 1, set_files},
	{"a check that cannot read", with_batch("vswr-max=1\n"), {"-q", "-c", batch}, "",
	 error_of("vswr-max", -2), 1, set_files},
	{"a failed write", {}, {"-q", "-w", "5", "serial-nr"}, "", error(-2), 1, {}},
	{"a refusal", {{"serial-nr", "3"}}, {"-q", "-w", "5", "serial-nr"},
	 "", set, 1, {{"serial-nr", "3"}}},
	{"a refused run", files_and_batch(partly_done, "boot-count=1\n"), {"-q", "-f", batch}, "",
	 refused_of("boot-count"), 1, partly_done},
	{"a read", {{"serial-nr", "3"}}, {"-q", "serial-nr"}, "3\n", "", 0, {}},
	{"a dump", board(), {"-q", "--all"}, dump(), "", 0, {}},
	{"the notice", {{"serial-nr", "3"}}, {"-q", "--void-warranty", "-w", "5", "serial-nr"},
	 warns, "", 0, {{"serial-nr", "5"}}},
	{"help", {}, {"-q", "-h"}, help(), "", 2, {}},
	{"a usage error", {}, {"-q"}, "", no_name, 2, {}},
	{"--q is quiet", {{"serial-nr", "-1"}}, {"--q", "-w", "5", "serial-nr"}, "", "", 0, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Quiet, Tool, testing::ValuesIn(quiet_cases), case_name);

// -V: the version and the directory built in, reading and writing nothing.
// clang-format off
const tool_case version_cases[] = {
	{"version", {}, {"-V"}, version(), "", 0, {}},
	{"long version", {}, {"--version"}, version(), "", 0, {}},
	{"--ve is the version", {}, {"--ve"}, version(), "", 0, {}},
	{"--vo is the override", set_files, {"--vo", "serial-nr"}, warns + "65535\n", "", 0, {}},
	{"the version stops the parsing", {}, {"-V", "-x", "serial-nr"}, version(), "", 0, {}},
	{"an error before it stays", {}, {"-x", "-V"}, "",
	 "trelbts-util: invalid option -- 'x'\n", 2, {}},
	{"the notice comes first", {}, {"--void-warranty", "-V"}, warns + version(), "", 0, {}},
	{"the version reads and writes nothing", {{"serial-nr", "-1"}},
	 {"-w", "5", "serial-nr", "-V"}, version(), "", 0, {{"serial-nr", "-1"}}},
	{"the version takes no value", {}, {"--version=1"}, "",
	 "trelbts-util: option '--version' doesn't allow an argument\n", 2, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Version, Tool, testing::ValuesIn(version_cases), case_name);

} // namespace
} // namespace tool_tests
