// SPDX-License-Identifier: MIT
// Runs the tool (built over the scratch directory) and checks what it prints, its exit
// status and the parameter files it leaves, byte for byte.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <string>
#include <vector>

#include "run.h"
#include "scratch.h"

namespace {

using namespace run;

struct tool_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	std::string out, err;
	int status;
	std::vector<file> after; // files to check afterwards; unlisted ones are not looked at
};

void check(const tool_case &c, out stdout_to = out::pipe, const char *stdin_from = nullptr,
	   unsigned closed = none)
{
	SCOPED_TRACE(c.what);
	for (const auto &f : c.before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	result r = tool(c.args, stdout_to, launcher(), stdin_from, closed);
	std::string err = c.err;
	// Behind a launcher the tool sees its full path as its name.
	const std::string_view name = "trelbts-util: ";
	if (!launcher().empty() && err.compare(0, name.size(), name) == 0)
		err.replace(0, name.size() - 2, TRELBTS_TOOL);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, err);
	EXPECT_EQ(r.status, c.status);
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const tool_case &c, std::ostream *os) { *os << c.what; }

class Tool : public scratch::Dir, public testing::WithParamInterface<tool_case> {};
TEST_P(Tool, Runs) { check(GetParam()); }

const std::string help = "trelbts-util [--void-warranty -r | -w value] param_name\n"
			 "Possible param names:\n"
			 " temp-supply-max\n temp-soc-max\n temp-fpga-max\n temp-rmsdet-max\n"
			 " temp-ocxo-max\n temp-tx-max\n temp-pa-max\n volt-supply-max\n"
			 " pwr-supply-max\n pwr-pa-max\n vswr-max\n serial-nr\n hours-running\n"
			 " boot-count\n";
const std::string warns = "Will void warranty on write.\n";
const std::string no_name = "You must specify the parameter name\n";
const std::string set = "Parameter is already set!\r\n";
const std::optional<std::string> missing;

std::string case_name(const testing::TestParamInfo<tool_case> &i)
{
	std::string s;
	for (const char *p = i.param.what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

const tool_case usage_cases[] = {
	{"no arguments", {}, {}, "", no_name, 2, {}},
	{"options but no name", {}, {"-r"}, "", no_name, 2, {}},
	{"help lists the integer names", {}, {"-h"}, help, "", 2, {}},
	{"help comes before the read", {{"serial-nr", "42"}}, {"-h", "serial-nr"}, help, "", 2, {}},
	{"long help", {}, {"--help"}, help, "", 2, {}},
	{"prefix of help", {}, {"--hel"}, help, "", 2, {}},
	{"help stops the parsing", {}, {"-h", "-x"}, help, "", 2, {}},
	{"override notice before help", {}, {"--void-warranty", "-h"}, warns + help, "", 2, {}},
	{"override notice at every mention", {}, {"--void-warranty", "--void", "-h"},
	 warns + warns + help, "", 2, {}},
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
	{"unknown name", {}, {"foo"}, "", "`foo' is not a valid parameter\n", 2, {}},
	{"empty name", {}, {""}, "", "`' is not a valid parameter\n", 2, {}},
	{"names are matched exactly", {}, {"Serial-NR"}, "", "`Serial-NR' is not a valid parameter\n",
	 2, {}},
	{"no path through the name", {{"serial-nr", "42"}}, {"../scratch/serial-nr"}, "",
	 "`../scratch/serial-nr' is not a valid parameter\n", 2, {}},
	{"non-ASCII name", {}, {"s\xc3\xa9rial\xff"}, "", "`s\xc3\xa9rial\xff' is not a valid parameter\n",
	 2, {}},
	{"very long name", {}, {std::string(10000, 'n')}, "",
	 "`" + std::string(10000, 'n') + "' is not a valid parameter\n", 2, {}},
	{"name checked before a bad value", {}, {"-w", "abc", "foo"}, "",
	 "`foo' is not a valid parameter\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Usage, Tool, testing::ValuesIn(usage_cases), case_name);

const tool_case read_cases[] = {
	{"read", {{"serial-nr", "42"}}, {"serial-nr"}, "42\n", "", 0, {{"serial-nr", "42"}}},
	{"read with -r", {{"serial-nr", "42"}}, {"-r", "serial-nr"}, "42\n", "", 0, {}},
	{"name before the option", {{"serial-nr", "42"}}, {"serial-nr", "-r"}, "42\n", "", 0, {}},
	{"long read", {{"serial-nr", "42"}}, {"--read", "serial-nr"}, "42\n", "", 0, {}},
	{"prefix of read", {{"serial-nr", "42"}}, {"--re", "serial-nr"}, "42\n", "", 0, {}},
	{"options end at a double dash", {{"serial-nr", "42"}}, {"--", "serial-nr"}, "42\n", "", 0, {}},
	{"dash name after a double dash", {}, {"--", "-r"}, "", "`-r' is not a valid parameter\n", 2, {}},
	{"only the first name is read", {{"serial-nr", "1"}, {"boot-count", "2"}},
	 {"serial-nr", "boot-count"}, "1\n", "", 0, {}},
	{"the last action wins", {{"serial-nr", "65535"}}, {"-w", "5", "-r", "serial-nr"}, "65535\n",
	 "", 0, {{"serial-nr", "65535"}}},
	{"override with a read changes nothing", {{"serial-nr", "3"}},
	 {"--void-warranty", "serial-nr"}, warns + "3\n", "", 0, {{"serial-nr", "3"}}},
	{"negative", {{"temp-pa-max", "-40"}}, {"temp-pa-max"}, "-40\n", "", 0, {}},
	{"white space and trailing text", {{"vswr-max", " \n 7 (ratio x10)\n"}}, {"vswr-max"}, "7\n",
	 "", 0, {}},
	{"largest int", {{"hours-running", "2147483647"}}, {"hours-running"}, "2147483647\n", "", 0, {}},
	{"smallest int", {{"hours-running", "-2147483648"}}, {"hours-running"}, "-2147483648\n", "", 0, {}},
	{"too large for an int", {{"hours-running", "2147483648"}}, {"hours-running"}, "", "Error -5\n",
	 1, {}},
	{"missing file", {}, {"serial-nr"}, "", "Error -2\n", 1, {{"serial-nr", missing}}},
	{"letters only", {{"serial-nr", "abc"}}, {"serial-nr"}, "", "Error -5\n", 1, {}},
	{"empty file", {{"boot-count", ""}}, {"boot-count"}, "", "Error -5\n", 1, {}},
	{"gps-fix is read as an int", {{"gps-fix", "-300"}}, {"gps-fix"}, "-300\n", "", 0, {}},
	{"key holding a number", {{"key", "17"}}, {"key"}, "17\n", "", 0, {}},
	{"key holding bytes", {{"key", "\x01\x02secret"}}, {"key"}, "", "Error -5\n", 1, {}},
};
INSTANTIATE_TEST_SUITE_P(Read, Tool, testing::ValuesIn(read_cases), case_name);

const tool_case write_cases[] = {
	{"write over -1", {{"serial-nr", "-1"}}, {"-w", "42", "serial-nr"},
	 "Success setting serial-nr=42\n", "", 0, {{"serial-nr", "42"}}},
	{"write over 255", {{"serial-nr", "255"}}, {"-w", "42", "serial-nr"},
	 "Success setting serial-nr=42\n", "", 0, {{"serial-nr", "42"}}},
	{"write over 65535", {{"serial-nr", "65535"}}, {"-w", "42", "serial-nr"},
	 "Success setting serial-nr=42\n", "", 0, {{"serial-nr", "42"}}},
	{"long write", {{"boot-count", "-1"}}, {"--write", "9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"long write with =", {{"boot-count", "-1"}}, {"--write=9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"prefix of write", {{"boot-count", "-1"}}, {"--wr=9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"value glued to -w", {{"boot-count", "-1"}}, {"-w9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"name before the option", {{"boot-count", "-1"}}, {"boot-count", "-w", "9"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"the last value wins", {{"boot-count", "-1"}}, {"-w", "8", "-w", "9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"the last action wins", {{"boot-count", "-1"}}, {"-r", "-w", "9", "boot-count"},
	 "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"erased pattern left behind", {{"temp-tx-max", "-1"}}, {"-w", "-1", "temp-tx-max"},
	 "Success setting temp-tx-max=-1\n", "", 0, {{"temp-tx-max", "-1"}}},
	{"erased pattern with trailing text", {{"temp-tx-max", "65535\n"}}, {"-w", "0", "temp-tx-max"},
	 "Success setting temp-tx-max=0\n", "", 0, {{"temp-tx-max", "0"}}},
	{"refused over 0", {{"serial-nr", "0"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "0"}}},
	{"refused over 254", {{"serial-nr", "254"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "254"}}},
	{"refused over 65534", {{"serial-nr", "65534"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "65534"}}},
	{"refused over 4294967295 read as too large", {{"serial-nr", "4294967295"}},
	 {"-w", "42", "serial-nr"}, "", "Error -5\n", 1, {{"serial-nr", "4294967295"}}},
	{"override", {{"serial-nr", "0"}}, {"--void-warranty", "-w", "7", "serial-nr"},
	 warns + "Success setting serial-nr=7\n", "", 0, {{"serial-nr", "7"}}},
	{"override after the write", {{"serial-nr", "1234"}}, {"-w", "7", "serial-nr", "--void-w"},
	 warns + "Success setting serial-nr=7\n", "", 0, {{"serial-nr", "7"}}},
	{"missing file", {}, {"-w", "42", "serial-nr"}, "", "Error -2\n", 1, {{"serial-nr", missing}}},
	{"missing file with override", {}, {"--void-warranty", "-w", "42", "serial-nr"}, warns,
	 "Error -2\n", 1, {{"serial-nr", missing}}},
	{"unreadable contents with override", {{"key", "\x01secret"}},
	 {"--void-warranty", "-w", "42", "key"}, warns, "Error -5\n", 1, {{"key", "\x01secret"}}},
	{"name as typed in the success line", {{"gps-fix", "-1"}}, {"-w", "5", "gps-fix"},
	 "Success setting gps-fix=5\n", "", 0, {{"gps-fix", "5"}}},
	// What a failed write may leave: nothing to protect, but only the override writes it.
	{"empty file refused", {{"boot-count", ""}}, {"-w", "9", "boot-count"}, "", "Error -5\n", 1,
	 {{"boot-count", ""}}},
	{"empty file with override", {{"boot-count", ""}}, {"--void-warranty", "-w", "9", "boot-count"},
	 warns + "Success setting boot-count=9\n", "", 0, {{"boot-count", "9"}}},
	{"white space only with override", {{"boot-count", " "}},
	 {"--void-warranty", "-w", "9", "boot-count"}, warns, "Error -5\n", 1, {{"boot-count", " "}}},
};
INSTANTIATE_TEST_SUITE_P(Write, Tool, testing::ValuesIn(write_cases), case_name);

// The value text must be one whole int; a typo never reaches a write-once parameter.
const tool_case value_cases[] = {
	{"negative value", {{"temp-pa-max", "-1"}}, {"-w", "-3", "temp-pa-max"},
	 "Success setting temp-pa-max=-3\n", "", 0, {{"temp-pa-max", "-3"}}},
	{"leading white space", {{"temp-pa-max", "-1"}}, {"-w", " \t7", "temp-pa-max"},
	 "Success setting temp-pa-max=7\n", "", 0, {{"temp-pa-max", "7"}}},
	{"plus sign", {{"temp-pa-max", "-1"}}, {"-w", "+8", "temp-pa-max"},
	 "Success setting temp-pa-max=8\n", "", 0, {{"temp-pa-max", "8"}}},
	{"leading zeros", {{"temp-pa-max", "-1"}}, {"-w", "0012", "temp-pa-max"},
	 "Success setting temp-pa-max=12\n", "", 0, {{"temp-pa-max", "12"}}},
	{"largest int", {{"temp-pa-max", "-1"}}, {"-w", "2147483647", "temp-pa-max"},
	 "Success setting temp-pa-max=2147483647\n", "", 0, {{"temp-pa-max", "2147483647"}}},
	{"smallest int", {{"temp-pa-max", "-1"}}, {"-w", "-2147483648", "temp-pa-max"},
	 "Success setting temp-pa-max=-2147483648\n", "", 0, {{"temp-pa-max", "-2147483648"}}},
	{"trailing letters", {{"serial-nr", "-1"}}, {"-w", "12abc", "serial-nr"}, "",
	 "`12abc' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"letter O for zero", {{"serial-nr", "-1"}}, {"-w", "12O", "serial-nr"}, "",
	 "`12O' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"no digits", {{"serial-nr", "-1"}}, {"-w", "abc", "serial-nr"}, "",
	 "`abc' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"empty value", {{"serial-nr", "-1"}}, {"-w", "", "serial-nr"}, "",
	 "`' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"trailing space", {{"serial-nr", "-1"}}, {"-w", "5 ", "serial-nr"}, "",
	 "`5 ' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"sign alone", {{"serial-nr", "-1"}}, {"-w", "-", "serial-nr"}, "",
	 "`-' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"two signs", {{"serial-nr", "-1"}}, {"-w", "+-5", "serial-nr"}, "",
	 "`+-5' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"hexadecimal", {{"serial-nr", "-1"}}, {"-w", "0x10", "serial-nr"}, "",
	 "`0x10' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"one past the largest int", {{"serial-nr", "-1"}}, {"-w", "2147483648", "serial-nr"}, "",
	 "`2147483648' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"one past the smallest int", {{"serial-nr", "-1"}}, {"-w", "-2147483649", "serial-nr"}, "",
	 "`-2147483649' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"very long value", {{"serial-nr", "-1"}}, {"-w", std::string(10000, '1'), "serial-nr"}, "",
	 "`" + std::string(10000, '1') + "' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"bad value leaves a set file alone", {{"serial-nr", "77"}},
	 {"--void-warranty", "-w", "x", "serial-nr"}, warns, "`x' is not a valid value\n", 2,
	 {{"serial-nr", "77"}}},
	{"bad value creates no file", {}, {"-w", "x", "serial-nr"}, "", "`x' is not a valid value\n",
	 2, {{"serial-nr", missing}}},
};
INSTANTIATE_TEST_SUITE_P(Value, Tool, testing::ValuesIn(value_cases), case_name);

// The names -h lists, in its order, with a value of each for the dump below.
const std::vector<std::pair<const char *, std::string>> listed = {
	{"temp-supply-max", "85"}, {"temp-soc-max", "90"}, {"temp-fpga-max", "95"},
	{"temp-rmsdet-max", "-40"}, {"temp-ocxo-max", "0"}, {"temp-tx-max", "65535"},
	{"temp-pa-max", "-1"}, {"volt-supply-max", "2147483647"}, {"pwr-supply-max", "-2147483648"},
	{"pwr-pa-max", "254"}, {"vswr-max", "7"}, {"serial-nr", "1234567"},
	{"hours-running", "1000"}, {"boot-count", "3"}};

// Every listed file holding its value (as the store writes it), but those in bad, which
// hold the given bytes or are missing; gps-fix and key are there too and never dumped.
std::vector<file> board(const std::vector<file> &bad = {})
{
	std::vector<file> files = {{"gps-fix", "12"}, {"key", "5"}};
	for (const auto &[name, value] : listed) {
		file f{name, value};
		for (const auto &b : bad)
			if (std::strcmp(b.name, name) == 0)
				f = b;
		files.push_back(f);
	}
	return files;
}

// What the dump prints for board(bad): the stdout lines, or the stderr lines (fails).
std::string dump(const std::vector<file> &bad = {}, bool fails = false)
{
	std::string out;
	for (const auto &[name, value] : listed) {
		bool good = true;
		for (const auto &b : bad)
			good = good && std::strcmp(b.name, name) != 0;
		if (good != fails)
			out += std::string(name) + "=" + value + "\n";
	}
	return out;
}

const std::vector<file> broken = {{"vswr-max", "abc"}, {"serial-nr", missing}, {"boot-count", ""}};
const std::string broken_err = "vswr-max: Error -5\nserial-nr: Error -2\nboot-count: Error -5\n";
std::string none_err()
{
	std::string s;
	for (const auto &l : listed)
		s += std::string(l.first) + ": Error -2\n";
	return s;
}

const tool_case dump_cases[] = {
	{"dump of every parameter", board(), {"--all"}, dump(), "", 0, board()},
	{"short dump option", board(), {"-a"}, dump(), "", 0, {}},
	{"text after a number is not dumped", board({{"vswr-max", " 7 (ratio x10)\n"}}), {"-a"}, dump(),
	 "", 0, {{"vswr-max", " 7 (ratio x10)\n"}}},
	{"dump of some parameters", board(broken), {"--all"},
	 dump(broken), broken_err, 1, board(broken)},
	{"dump of none", {}, {"--all"}, "", none_err(), 1, {}},
	{"override notice before a dump", board(), {"--void-warranty", "-a", "--void"},
	 warns + warns + dump(), "", 0, board()},
	{"a dry run does not change a dump", board(), {"-n", "--all"}, dump(), "", 0, {}},
	{"a name with the dump", board(), {"--all", "serial-nr"}, "",
	 "--all takes no parameter name\n", 2, {}},
	{"a name before the dump", board(), {"serial-nr", "-a"}, "",
	 "--all takes no parameter name\n", 2, {}},
	{"a name after a double dash with the dump", board(), {"-a", "--", "-r"}, "",
	 "--all takes no parameter name\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Dump, Tool, testing::ValuesIn(dump_cases), case_name);

// The provisioning file of the cases below; it lives beside the parameter files.
const std::string batch = scratch::path("batch").string();
const std::string batch_dir = scratch::dir.string();
const std::vector<file> set_files = {{"serial-nr", "65535"}, {"boot-count", "3"}};
std::vector<file> with_batch(std::string bytes)
{
	std::vector<file> f = set_files;
	f.push_back({"batch", std::move(bytes)});
	return f;
}
const std::string at = batch + ":";
std::vector<file> board_and_batch(std::string bytes)
{
	std::vector<file> f = board();
	f.push_back({"batch", std::move(bytes)});
	return f;
}

// -r, -w, --all and --file: the last one given decides, and the abbreviations of the
// options that came before the new ones keep their meaning.
const tool_case option_cases[] = {
	{"read after a dump", board(), {"--all", "-r", "serial-nr"}, "1234567\n", "", 0, {}},
	{"dump after a read", board(), {"-r", "--all"}, dump(), "", 0, {}},
	{"dump after a write", board(), {"-w", "5", "--all"}, dump(), "", 0, board()},
	{"write after a dump", set_files, {"--all", "-w", "5", "serial-nr"},
	 "Success setting serial-nr=5\n", "", 0, {{"serial-nr", "5"}, {"boot-count", "3"}}},
	{"dump after a file", board_and_batch("junk\n"), {"-f", batch, "--all"}, dump(), "", 0, board()},
	{"file after a dump", with_batch("junk\n"), {"--all", "-f", batch}, "",
	 at + "1: malformed line\n", 2, set_files},
	{"read after a file", with_batch("junk\n"), {"-f", batch, "-r", "serial-nr"}, "65535\n", "",
	 0, set_files},
	{"the last file decides", with_batch(""), {"-f", batch + ".none", "--file", batch}, "", "", 0,
	 set_files},
	{"read after a dump still needs a name", {}, {"--all", "-r"}, "", no_name, 2, {}},
	{"--h is help", {}, {"--h"}, help, "", 2, {}},
	{"--he is help", {}, {"--he"}, help, "", 2, {}},
	{"--r is read", set_files, {"--all", "--r", "serial-nr"}, "65535\n", "", 0, {}},
	{"--re is read", set_files, {"--all", "--re", "serial-nr"}, "65535\n", "", 0, {}},
	{"--v is the override", set_files, {"--v", "serial-nr"}, warns + "65535\n", "", 0, {}},
	{"--void is the override", set_files, {"--void", "serial-nr"}, warns + "65535\n", "", 0, {}},
	{"--w=5 is a write", set_files, {"--all", "--w=5", "serial-nr"}, "Success setting serial-nr=5\n",
	 "", 0, {{"serial-nr", "5"}}},
	{"--wr=5 is a write", set_files, {"--wr=5", "serial-nr"}, "Success setting serial-nr=5\n", "",
	 0, {{"serial-nr", "5"}}},
	{"--w and a value is a write", set_files, {"--w", "5", "serial-nr"}, "Success setting serial-nr=5\n", "",
	 0, {{"serial-nr", "5"}}},
	{"--a is the dump", board(), {"--a"}, dump(), "", 0, {}},
	{"--f is a file", with_batch("x\n"), {"--f", batch}, "", at + "1: malformed line\n", 2, {}},
	{"--fi= is a file", with_batch("x\n"), {"--fi=" + batch}, "", at + "1: malformed line\n", 2, {}},
	{"--d is a dry run", board(), {"--d", "-a"}, dump(), "", 0, {}},
	{"file without a name", {}, {"-f"}, "", "trelbts-util: option requires an argument -- 'f'\n", 2,
	 {}},
	{"long file without a name", {}, {"--file"}, "",
	 "trelbts-util: option '--file' requires an argument\n", 2, {}},
	{"the dump takes no value", {}, {"--all=1"}, "",
	 "trelbts-util: option '--all' doesn't allow an argument\n", 2, {}},
	{"help lists no new option", {}, {"-a", "-h"}, help, "", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Options, Tool, testing::ValuesIn(option_cases), case_name);

const std::string nul_line("serial-nr=1\0\n", 13);
const tool_case file_cases[] = {
	{"malformed line", with_batch("serial-nr=1\nserial-nr\n"), {"-f", batch}, "",
	 at + "2: malformed line\n", 2, set_files},
	{"every problem, in file order",
	 with_batch("# factory line 3\nfoo=1\nserial-nr=1\r\nserial-nr=2\nboot-count=12abc\n" +
		    nul_line + "\x01\xff\xfe\n\nkey=1"),
	 {"--file", batch}, "",
	 at + "2: unknown name\n" + at + "4: name given twice\n" + at + "5: bad value\n" + at +
		 "6: malformed line\n" + at + "7: malformed line\n",
	 2, set_files},
	{"problems with the override write nothing", with_batch("serial-nr=1\nboot-count=x\n"),
	 {"--void-warranty", "-f", batch}, warns, at + "2: bad value\n", 2, set_files},
	{"problems in a dry run", with_batch("serial-nr=1\nvswr=4\n"), {"-n", "-f", batch}, "",
	 at + "2: unknown name\n", 2, set_files},
	{"a line too long", with_batch("serial-nr=" + std::string(5000, '1') + "\nboot-count=1\n"),
	 {"-f", batch}, "", at + "1: line too long\n", 2, set_files},
	{"megabytes of one line", with_batch(std::string(3 << 20, 'z') + "\nserial-nr=1\n"),
	 {"-f", batch}, "", at + "1: line too long\n", 2, set_files},
	{"binary junk", with_batch(std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03\0>\0=\n", 17)),
	 {"-f", batch}, "", at + "1: malformed line\n" + at + "2: malformed line\n", 2, set_files},
	{"an empty file", with_batch(""), {"-f", batch}, "", "", 0, set_files},
	{"blank lines and comments only", with_batch("\n  \r\n# serial-nr=1\n"), {"-f", batch}, "", "",
	 0, set_files},
	{"a missing file", set_files, {"-f", batch}, "",
	 batch + ": " + std::strerror(ENOENT) + "\n", 2, {{"batch", missing}, set_files[0], set_files[1]}},
	{"a directory", set_files, {"-f", batch_dir}, "", batch_dir + ": " + std::strerror(EISDIR) + "\n",
	 2, set_files},
	{"a name with the file, which is not read", with_batch("junk\n"), {"-f", batch, "serial-nr"}, "",
	 "--file takes no parameter name\n", 2, set_files},
	{"a missing file with a name", set_files, {"serial-nr", "--file=" + batch}, "",
	 "--file takes no parameter name\n", 2, set_files},
};
INSTANTIATE_TEST_SUITE_P(File, Tool, testing::ValuesIn(file_cases), case_name);

// Runs of a provisioning file without problems: everything is checked under the locks
// before anything is written, then the values are written in the file's order.
std::vector<file> erased_and_batch(std::string bytes, std::vector<file> more = {})
{
	std::vector<file> f = {{"serial-nr", "-1"}, {"temp-pa-max", "255"}, {"boot-count", "65535"}};
	f.insert(f.end(), more.begin(), more.end());
	f.push_back({"batch", std::move(bytes)});
	return f;
}

// Every listed parameter erased (as 255, which no listed value is: an equal value would
// be left alone), and a dump of board() to load.
std::vector<file> erased_board_and_dump()
{
	std::vector<file> f;
	for (const auto &l : listed)
		f.push_back({l.first, "255"});
	f.push_back({"batch", dump()});
	return f;
}

// The listed parameters of board(), as the dump above loads them.
std::vector<file> loaded_board()
{
	std::vector<file> f;
	for (const auto &l : listed)
		f.push_back({l.first, l.second});
	return f;
}

std::string successes(const std::string &lines)
{
	std::string out;
	for (size_t from = 0; from < lines.size();) {
		size_t nl = lines.find('\n', from);
		out += "Success setting " + lines.substr(from, nl - from) + "\n";
		from = nl + 1;
	}
	return out;
}

const std::string pa_then_serial = "temp-pa-max=85\nserial-nr=42\n";
const std::vector<file> pa_then_serial_written = {
	{"temp-pa-max", "85"}, {"serial-nr", "42"}, {"boot-count", "65535"}};
const std::vector<file> untouched = {
	{"serial-nr", "-1"}, {"temp-pa-max", "255"}, {"boot-count", "65535"}};

const tool_case provision_cases[] = {
	{"values written in the file's order", erased_and_batch(pa_then_serial), {"-f", batch},
	 successes(pa_then_serial), "", 0, pa_then_serial_written},
	{"CR LF, comments and blank lines", erased_and_batch("# line 3\r\n\r\ntemp-pa-max=85\r\nserial-nr=42"),
	 {"--file", batch}, successes(pa_then_serial), "", 0, pa_then_serial_written},
	{"a dump loads back", erased_board_and_dump(), {"-f", batch}, successes(dump()), "", 0, loaded_board()},
	{"gps-fix and key are parameters too", erased_and_batch("key=7\ngps-fix=-300\n",
								 {{"key", "-1"}, {"gps-fix", "-1"}}),
	 {"-f", batch}, "Success setting key=7\nSuccess setting gps-fix=-300\n", "", 0,
	 {{"key", "7"}, {"gps-fix", "-300"}}},
	{"one set value refuses the whole run", erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"-f", batch}, "", "serial-nr: Parameter is already set!\n", 1,
	 {{"temp-pa-max", "255"}, {"serial-nr", "3"}}},
	{"every refusal, in the file's order",
	 erased_and_batch("vswr-max=1\nserial-nr=42\ntemp-pa-max=1\nkey=2\n",
			  {{"serial-nr", "3"}, {"temp-pa-max", "x"}, {"key", ""}}),
	 {"-f", batch}, "",
	 "vswr-max: Error -2\nserial-nr: Parameter is already set!\ntemp-pa-max: Error -5\nkey: Error -5\n",
	 1, {{"vswr-max", missing}, {"serial-nr", "3"}, {"temp-pa-max", "x"}, {"key", ""}}},
	{"the override lifts the guard of every parameter",
	 erased_and_batch(pa_then_serial, {{"serial-nr", "3"}, {"temp-pa-max", ""}}),
	 {"--void-warranty", "-f", batch}, warns + successes(pa_then_serial), "", 0,
	 pa_then_serial_written},
	{"no file is created, even with the override", erased_and_batch("vswr-max=1\nserial-nr=42\n"),
	 {"--void-warranty", "-f", batch}, warns, "vswr-max: Error -2\n", 1,
	 {{"vswr-max", missing}, {"serial-nr", "-1"}}},
	{"a dry run says what it would write", erased_and_batch(pa_then_serial), {"-n", "-f", batch},
	 "Would set temp-pa-max=85\nWould set serial-nr=42\n", "", 0, untouched},
	{"a dry run of a refused run", erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"--dry-run", "-f", batch}, "", "serial-nr: Parameter is already set!\n", 1,
	 {{"serial-nr", "3"}, {"temp-pa-max", "255"}}},
	{"a dry run with the override", erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"-f", batch, "--void-warranty", "-n"}, warns + "Would set temp-pa-max=85\nWould set serial-nr=42\n",
	 "", 0, {{"serial-nr", "3"}, {"temp-pa-max", "255"}}},
	{"a dry run of a write", erased_and_batch(""), {"-n", "-w", "42", "serial-nr"},
	 "Would set serial-nr=42\n", "", 0, untouched},
	{"a dry run of a refused write", erased_and_batch("", {{"serial-nr", "3"}}),
	 {"-w", "42", "serial-nr", "--dry-run"}, "", "Parameter is already set!\r\n", 1,
	 {{"serial-nr", "3"}}},
	{"a dry run of a write of a missing file", {}, {"-n", "--void-warranty", "-w", "42", "serial-nr"},
	 warns, "Error -2\n", 1, {{"serial-nr", missing}}},
	{"a dry run of a write over a set value with the override", erased_and_batch("", {{"serial-nr", "3"}}),
	 {"-n", "--void-warranty", "-w", "42", "serial-nr"}, warns + "Would set serial-nr=42\n", "", 0,
	 {{"serial-nr", "3"}}},
	{"a dry run of a bad value", erased_and_batch(""), {"-n", "-w", "4x", "serial-nr"}, "",
	 "`4x' is not a valid value\n", 2, untouched},
	{"a dry run does not change a read", erased_and_batch(""), {"-n", "serial-nr"}, "-1\n", "", 0,
	 untouched},
};
INSTANTIATE_TEST_SUITE_P(Provision, Tool, testing::ValuesIn(provision_cases), case_name);

// --check: the board against a provisioning file, as one moment of it, writing nothing.
std::vector<file> files_and_batch(std::vector<file> f, std::string bytes)
{
	f.push_back({"batch", std::move(bytes)});
	return f;
}

const tool_case check_cases[] = {
	{"every line matches", board_and_batch("serial-nr=1234567\nvswr-max=7\n"), {"-c", batch}, "", "",
	 0, board()},
	{"differences in the file's order",
	 board_and_batch("vswr-max=8\nserial-nr=1234567\ntemp-supply-max=1\n"), {"--check", batch},
	 "vswr-max: want 8, have 7\ntemp-supply-max: want 1, have 85\n", "", 1, board()},
	{"nothing matches", with_batch("boot-count=4\nserial-nr=1\n"), {"--check=" + batch},
	 "boot-count: want 4, have 3\nserial-nr: want 1, have 65535\n", "", 1, set_files},
	{"unreadable, missing and empty files, each in its place",
	 files_and_batch({{"serial-nr", "abc"}, {"boot-count", ""}, {"temp-pa-max", "1"}},
			 "temp-pa-max=2\nserial-nr=1\nvswr-max=1\nboot-count=0\n"),
	 {"-c", batch}, "temp-pa-max: want 2, have 1\n",
	 "serial-nr: Error -5\nvswr-max: Error -2\nboot-count: Error -5\n", 1,
	 {{"serial-nr", "abc"}, {"vswr-max", missing}, {"boot-count", ""}}},
	{"a file holds its number as a read sees it", files_and_batch({{"serial-nr", " 42\n"}}, "serial-nr=42\n"),
	 {"-c", batch}, "", "", 0, {{"serial-nr", " 42\n"}}},
	{"gps-fix and key", files_and_batch({{"gps-fix", "-300"}, {"key", "7"}}, "gps-fix=-300\nkey=8\n"),
	 {"-c", batch}, "key: want 8, have 7\n", "", 1, {}},
	{"a problem of the text reads no parameter", with_batch("serial-nr=65535\nfoo=2\n"),
	 {"-c", batch}, "", at + "2: unknown name\n", 2, set_files},
	{"nothing to check", with_batch("# nothing\n"), {"-c", batch}, "", "", 0, set_files},
	{"a missing provisioning file", set_files, {"-c", batch}, "",
	 batch + ": " + std::strerror(ENOENT) + "\n", 2, set_files},
	{"a name with the check, which is not read", with_batch("junk\n"), {"-c", batch, "serial-nr"}, "",
	 "--check takes no parameter name\n", 2, set_files},
	{"the last action decides", with_batch("serial-nr=1\n"), {"-c", batch, "-r", "serial-nr"},
	 "65535\n", "", 0, set_files},
	{"a check after a write writes nothing", with_batch("serial-nr=1\n"),
	 {"-w", "1", "-c", batch}, "serial-nr: want 1, have 65535\n", "", 1, set_files},
	{"a dry run makes no difference", with_batch("serial-nr=1\n"), {"-n", "-c", batch},
	 "serial-nr: want 1, have 65535\n", "", 1, set_files},
	{"the override only prints its notice", with_batch("serial-nr=65535\n"),
	 {"--void-warranty", "-c", batch}, warns, "", 0, set_files},
	{"--ch is the check", with_batch("serial-nr=65535\n"), {"--ch", batch}, "", "", 0, set_files},
	{"a check without a file", {}, {"-c"}, "", "trelbts-util: option requires an argument -- 'c'\n",
	 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Check, Tool, testing::ValuesIn(check_cases), case_name);

// A provisioning run again: what the board holds already is left as it is.
const std::vector<file> partly_done = {{"serial-nr", "42"}, {"temp-pa-max", "255"}, {"boot-count", "7"}};
const tool_case rerun_cases[] = {
	{"equal lines are unchanged, in the file's order",
	 files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\nboot-count=7\n"), {"-f", batch},
	 "Success setting temp-pa-max=85\nUnchanged serial-nr=42\nUnchanged boot-count=7\n", "", 0,
	 {{"serial-nr", "42"}, {"temp-pa-max", "85"}, {"boot-count", "7"}}},
	{"an equal erased value is unchanged", files_and_batch(partly_done, "temp-pa-max=255\n"),
	 {"-f", batch}, "Unchanged temp-pa-max=255\n", "", 0, partly_done},
	{"an equal line lifts no other guard", files_and_batch(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"-f", batch}, "", "boot-count: Parameter is already set!\n", 1, partly_done},
	{"equal lines with the override", files_and_batch(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"--void-warranty", "-f", batch}, warns + "Unchanged serial-nr=42\nSuccess setting boot-count=9\n",
	 "", 0, {{"serial-nr", "42"}, {"boot-count", "9"}}},
	{"a dry run of equal lines", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-n", "-f", batch}, "Would set temp-pa-max=85\nUnchanged serial-nr=42\n", "", 0, partly_done},
	{"an equal file that reads as a number is left as it is",
	 files_and_batch({{"serial-nr", " 42\n"}}, "serial-nr=42\n"), {"-f", batch},
	 "Unchanged serial-nr=42\n", "", 0, {{"serial-nr", " 42\n"}}},
	{"an empty file is never equal", files_and_batch({{"boot-count", ""}}, "boot-count=0\n"),
	 {"-f", batch}, "", "boot-count: Error -5\n", 1, {{"boot-count", ""}}},
	{"an empty file with the override", files_and_batch({{"boot-count", ""}}, "boot-count=0\n"),
	 {"--void-warranty", "-f", batch}, warns + "Success setting boot-count=0\n", "", 0,
	 {{"boot-count", "0"}}},
	{"a board already provisioned", files_and_batch(loaded_board(), dump()), {"-f", batch},
	 [] {
		 std::string out;
		 for (const auto &l : listed)
			 out += "Unchanged " + std::string(l.first) + "=" + l.second + "\n";
		 return out;
	 }(),
	 "", 0, loaded_board()},
	{"-w keeps the write-once rule for an equal value", partly_done, {"-w", "42", "serial-nr"}, "",
	 set, 1, partly_done},
	{"-w writes an equal erased value", partly_done, {"-w", "255", "temp-pa-max"},
	 "Success setting temp-pa-max=255\n", "", 0, partly_done},
};
INSTANTIATE_TEST_SUITE_P(Rerun, Tool, testing::ValuesIn(rerun_cases), case_name);

// -q: the status alone says what was done; errors, refusals, the notice and what a read
// or a dump prints stay.
const tool_case quiet_cases[] = {
	{"a write", {{"serial-nr", "-1"}}, {"-q", "-w", "5", "serial-nr"}, "", "", 0, {{"serial-nr", "5"}}},
	{"a dry run", {{"serial-nr", "-1"}}, {"--quiet", "-n", "-w", "5", "serial-nr"}, "", "", 0,
	 {{"serial-nr", "-1"}}},
	{"a provisioning run", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-q", "-f", batch}, "", "", 0, {{"temp-pa-max", "85"}, {"serial-nr", "42"}}},
	{"a dry provisioning run", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-q", "-n", "-f", batch}, "", "", 0, partly_done},
	{"a check that differs", with_batch("serial-nr=1\n"), {"-q", "-c", batch}, "", "", 1, set_files},
	{"a check that cannot read", with_batch("vswr-max=1\n"), {"-q", "-c", batch}, "",
	 "vswr-max: Error -2\n", 1, set_files},
	{"a failed write", {}, {"-q", "-w", "5", "serial-nr"}, "", "Error -2\n", 1, {}},
	{"a refusal", {{"serial-nr", "3"}}, {"-q", "-w", "5", "serial-nr"}, "", set, 1, {{"serial-nr", "3"}}},
	{"a refused run", files_and_batch(partly_done, "boot-count=1\n"), {"-q", "-f", batch}, "",
	 "boot-count: Parameter is already set!\n", 1, partly_done},
	{"a read", {{"serial-nr", "3"}}, {"-q", "serial-nr"}, "3\n", "", 0, {}},
	{"a dump", board(), {"-q", "--all"}, dump(), "", 0, {}},
	{"the notice", {{"serial-nr", "3"}}, {"-q", "--void-warranty", "-w", "5", "serial-nr"}, warns, "",
	 0, {{"serial-nr", "5"}}},
	{"help", {}, {"-q", "-h"}, help, "", 2, {}},
	{"a usage error", {}, {"-q"}, "", no_name, 2, {}},
	{"--q is quiet", {{"serial-nr", "-1"}}, {"--q", "-w", "5", "serial-nr"}, "", "", 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Quiet, Tool, testing::ValuesIn(quiet_cases), case_name);

// -V: the version and the directory built in, reading and writing nothing.
const std::string version = "trelbts-util " TRELBTS_VERSION "\nparameter directory: " TRELBTS_TEST_PAR_DIR "\n";
const tool_case version_cases[] = {
	{"version", {}, {"-V"}, version, "", 0, {}},
	{"long version", {}, {"--version"}, version, "", 0, {}},
	{"--ve is the version", {}, {"--ve"}, version, "", 0, {}},
	{"--vo is the override", set_files, {"--vo", "serial-nr"}, warns + "65535\n", "", 0, {}},
	{"the version stops the parsing", {}, {"-V", "-x", "serial-nr"}, version, "", 0, {}},
	{"an error before it stays", {}, {"-x", "-V"}, "", "trelbts-util: invalid option -- 'x'\n", 2, {}},
	{"the notice comes first", {}, {"--void-warranty", "-V"}, warns + version, "", 0, {}},
	{"the version reads and writes nothing", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr", "-V"},
	 version, "", 0, {{"serial-nr", "-1"}}},
	{"the version takes no value", {}, {"--version=1"}, "",
	 "trelbts-util: option '--version' doesn't allow an argument\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Version, Tool, testing::ValuesIn(version_cases), case_name);

class Board : public scratch::Dir {};

TEST_F(Board, ABoardMatchesItsOwnDump)
{
	for (const auto &f : board())
		scratch::put(f.name, *f.bytes);
	result r = tool({"--all"});
	ASSERT_EQ(r.status, 0);
	scratch::put("batch", r.out);
	check({"checked against its dump", {}, {"-c", batch}, "", "", 0, board()});
}

// Re-run on a board that holds every value: not one file is touched.
TEST_F(Board, AProvisionedBoardIsNotTouched)
{
	for (const auto &f : loaded_board())
		scratch::put(f.name, *f.bytes);
	scratch::put("batch", dump());
	struct stat before[16];
	for (size_t i = 0; i < listed.size(); ++i)
		ASSERT_EQ(stat(scratch::path(listed[i].first).c_str(), &before[i]), 0);
	usleep(20000); // a rewrite would show in the modification time
	result r = tool({"-f", batch});
	EXPECT_EQ(r.status, 0) << r.err;
	for (size_t i = 0; i < listed.size(); ++i) {
		struct stat now;
		ASSERT_EQ(stat(scratch::path(listed[i].first).c_str(), &now), 0);
		EXPECT_EQ(now.st_ino, before[i].st_ino) << listed[i].first;
		EXPECT_EQ(now.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << listed[i].first;
		EXPECT_EQ(now.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << listed[i].first;
	}
}

// Two names of one run that lead to one file: refused before any wait (a run that waited
// for its own lock would end in Error -11, not name the other file).
TEST_F(Board, TwoNamesOfOneFileAreRefusedAtOnce)
{
	const std::vector<file> both = {{"boot-count", "-1"}, {"temp-soc-max", "-1"}};
	const std::string text = "boot-count=3\ntemp-soc-max=4\n";
	for (bool hard : {true, false}) {
		for (const char *dry : {"", "-n"}) {
			SCOPED_TRACE(std::string(hard ? "hard link" : "symlink") + " " + dry);
			scratch::put("boot-count", "-1");
			std::filesystem::remove(scratch::path("temp-soc-max"));
			if (hard)
				std::filesystem::create_hard_link(scratch::path("boot-count"),
								  scratch::path("temp-soc-max"));
			else
				std::filesystem::create_symlink("boot-count", scratch::path("temp-soc-max"));
			scratch::put("batch", text);
			std::vector<std::string> args = {"-f", batch};
			if (*dry)
				args.push_back(dry);
			result r = tool(args);
			EXPECT_EQ(r.out, "");
			EXPECT_EQ(r.err, "temp-soc-max: same file as boot-count\n");
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(scratch::get("boot-count"), "-1");
		}
	}
}

// Whatever sits in place of a parameter file, nothing waits and nothing is reported as
// written: a FIFO, a socket and devices, in every way the tool reads and writes.
struct odd_file {
	const char *what;
	int code; // what every access gives
};
void PrintTo(const odd_file &k, std::ostream *os) { *os << k.what; }
class OddFile : public scratch::Dir, public testing::WithParamInterface<odd_file> {};

TEST_P(OddFile, NeverHangsOrPassesForEmpty)
{
	const odd_file &k = GetParam();
	const std::string code = std::to_string(k.code);
	const std::string in_dump = "vswr-max: Error " + code + "\n";
	const tool_case cases[] = {
		{"read", {}, {"vswr-max"}, "", "Error " + code + "\n", 1, {}},
		{"dump", {}, {"--all"}, dump({{"vswr-max", missing}}), in_dump, 1, {}},
		{"write", {}, {"-w", "5", "vswr-max"}, "", "Error " + code + "\n", 1, {}},
		{"override", {}, {"--void-warranty", "-w", "5", "vswr-max"}, warns,
		 "Error " + code + "\n", 1, {}},
		{"provisioning", {}, {"--void-warranty", "-f", batch}, warns, in_dump, 1, {}},
		{"check", {}, {"-c", batch}, "", in_dump, 1, {}},
	};
	for (const auto &c : cases) {
		SetUp();
		for (const auto &f : board({{"vswr-max", missing}}))
			if (f.bytes)
				scratch::put(f.name, *f.bytes);
		scratch::put("batch", "vswr-max=5\n");
		const std::string p = scratch::path("vswr-max");
		if (std::string_view(k.what) == "fifo") {
			ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
		} else if (std::string_view(k.what) == "socket") {
			sockaddr_un a{};
			a.sun_family = AF_UNIX;
			ASSERT_LT(p.size(), sizeof a.sun_path);
			std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
			const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
			ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
			close(fd);
		} else {
			std::filesystem::create_symlink(k.what, p);
		}
		SCOPED_TRACE(c.what);
		result r = tool(c.args, out::pipe, launcher(), nullptr, none, 10000);
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, c.status);
		struct stat st;
		EXPECT_EQ(lstat(p.c_str(), &st), 0);
		EXPECT_EQ(std::string_view(k.what) == "fifo", S_ISFIFO(st.st_mode));
	}
}
INSTANTIATE_TEST_SUITE_P(Kinds, OddFile,
			 testing::Values(odd_file{"fifo", -5}, odd_file{"socket", -6},
					 odd_file{"/dev/null", -5}, odd_file{"/dev/zero", -5},
					 odd_file{"/dev/full", -5}),
			 [](const testing::TestParamInfo<odd_file> &i) {
				 std::string n;
				 for (const char *c = i.param.what; *c; ++c)
					 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
				 return n;
			 });

// With 0, 1 or 2 closed, the tool behaves as it does with them open, but for what it
// cannot print; and no byte it prints reaches a parameter file.
const tool_case closed_cases[] = {
	{"refused write", {}, {"-w", "5", "serial-nr"}, "", set, 1, {}},
	{"refused dry run", {}, {"-n", "-w", "5", "serial-nr"}, "", set, 1, {}},
	{"write of a missing file", {}, {"-w", "5", "hours-running"}, "", "Error -2\n", 1, {}},
	{"read error", {}, {"hours-running"}, "", "Error -2\n", 1, {}},
	{"refused run", {}, {"-f", batch}, "",
	 "temp-supply-max: Parameter is already set!\nserial-nr: Parameter is already set!\n", 1, {}},
	{"refused run with a missing file", {}, {"--file=" + batch + "2"}, "",
	 "hours-running: Error -2\nboot-count: Parameter is already set!\n", 1, {}},
	{"dry run", {}, {"-n", "-f", batch + "3"}, "Would set temp-pa-max=6\nUnchanged vswr-max=7\n",
	 "", 0, {}},
	{"dump with an unreadable value", {}, {"--all"}, dump({{"hours-running", missing}}, false),
	 "hours-running: Error -2\n", 1, {}},
};

class Closed : public scratch::Dir, public testing::WithParamInterface<tool_case> {};

TEST_P(Closed, StandardDescriptorsCostNoValue)
{
	// A checker in front of the tool takes descriptors of its own.
	if (std::getenv("TRELBTS_TOOL_WRAPPER"))
		GTEST_SKIP() << "the tool runs behind a checker";
	const tool_case &c = GetParam();
	for (unsigned closed = 1; closed <= 7; ++closed) {
		SCOPED_TRACE(std::string(c.what) + ", closed mask " + std::to_string(closed));
		SetUp();
		std::vector<file> files = board({{"hours-running", missing}});
		files.push_back({"batch", "temp-supply-max=1\nserial-nr=1\n"});
		files.push_back({"batch2", "hours-running=1\nboot-count=1\n"});
		files.push_back({"batch3", "temp-pa-max=6\nvswr-max=7\n"});
		for (const auto &f : files)
			if (f.bytes)
				scratch::put(f.name, *f.bytes);
		result r = tool(c.args, out::pipe, launcher(), nullptr, closed, 10000);
		std::string out = c.out, err = c.err;
		int status = c.status;
		if (closed & closed_out) {
			if (status == 0 && !out.empty()) {
				status = 1;
				err += std::string("Failed to write standard output: ") +
				       std::strerror(EBADF) + "\n";
			}
			out = "";
		}
		if (closed & closed_err)
			err = "";
		EXPECT_EQ(r.out, out);
		EXPECT_EQ(r.err, err);
		EXPECT_EQ(r.status, status);
		for (const auto &f : files)
			EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
	}
}
INSTANTIATE_TEST_SUITE_P(Runs, Closed, testing::ValuesIn(closed_cases), case_name);

// A closed stdin still cannot be read, for a run or a check.
TEST_F(Board, AProvisioningFileOnAClosedStdin)
{
	for (const char *action : {"-f", "-c"})
		check({action, set_files, {action, "-"}, "",
		       std::string("-: ") + std::strerror(EBADF) + "\n", 2, set_files},
		      out::pipe, nullptr, closed_in);
}

// The same with the file on stdin, as "-".
class FileOnStdin : public scratch::Dir, public testing::WithParamInterface<tool_case> {};
TEST_P(FileOnStdin, Runs) { check(GetParam(), out::pipe, batch.c_str()); }

const tool_case stdin_cases[] = {
	{"problems are reported as lines of -", with_batch("serial-nr=1\nfoo=2\n\nbar\r\n"), {"-f", "-"},
	 "", "-:2: unknown name\n-:4: malformed line\n", 2, set_files},
	{"long form", with_batch("serial-nr=1\nfoo=2\n"), {"--file=-"}, "", "-:2: unknown name\n", 2,
	 set_files},
	{"empty stdin", with_batch(""), {"-f", "-"}, "", "", 0, set_files},
	{"stdin is not read for a dump", board_and_batch("junk\n"), {"-f", "-", "-a"}, dump(), "", 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Stdin, FileOnStdin, testing::ValuesIn(stdin_cases), case_name);

TEST_F(FileOnStdin, ADirectoryOnStdin)
{
	check({"directory on stdin", set_files, {"-f", "-"}, "",
	       std::string("-: ") + std::strerror(EISDIR) + "\n", 2, set_files},
	      out::pipe, batch_dir.c_str());
}

// Output that cannot be written turns a success into a failure; other statuses stand.
class Stdout : public scratch::Dir {};

TEST_F(Stdout, UnwritableOutputFailsARun)
{
	const std::string bad_fd = std::string("Failed to write standard output: ") + std::strerror(EBADF) + "\n";
	const std::string no_space = std::string("Failed to write standard output: ") + std::strerror(ENOSPC) + "\n";
	// A checker in front of the tool may take descriptor 1 for itself.
	if (!std::getenv("TRELBTS_TOOL_WRAPPER"))
		check({"read to a closed stdout", {{"serial-nr", "42"}}, {"serial-nr"}, "", bad_fd, 1, {}},
		      out::closed);
	check({"read to a full device", {{"serial-nr", "42"}}, {"serial-nr"}, "", no_space, 1, {}},
	      out::full);
	check({"write to a full device", {{"serial-nr", "-1"}}, {"-w", "3", "serial-nr"}, "", no_space,
	       1, {{"serial-nr", "3"}}},
	      out::full);
	check({"help to a full device", {}, {"-h"}, "", "", 2, {}}, out::full);
	check({"failed read to a full device", {}, {"boot-count"}, "", "Error -2\n", 1, {}}, out::full);
}

// With both streams on one file, the override notice comes before the error it precedes.
TEST_F(Stdout, TheNoticeComesFirstOnASharedStream)
{
	std::vector<std::string> words = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
	for (auto &w : launcher())
		words.push_back(w);
	words.insert(words.end(), {TRELBTS_TOOL, "--void-warranty", "-w", "5", "serial-nr"});
	result r = spawn(words, nullptr);
	EXPECT_EQ(r.out, warns + "Error -2\n");
	EXPECT_EQ(r.status, 1);
}

} // namespace
