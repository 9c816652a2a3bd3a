// SPDX-License-Identifier: MIT
// Provisioning files (--file): their text, the run of their values, a run again, and a
// file on stdin.
#include "tool_cases.h"
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tool_tests {
namespace {

// The rows of this source's tables: their outputs are under tests/expected/file/.
class File : public Kept {};
TEST_P(File, Runs) { check(GetParam()); }

const std::string nul_line("serial-nr=1\0\n", 13);
// clang-format off
const kept_case file_cases[] = {
	{"malformed line", with_batch("serial-nr=1\nserial-nr\n"), {"-f", batch}, 2, set_files},
	{"every problem, in file order",
	 with_batch("# factory line 3\nfoo=1\nserial-nr=1\r\nserial-nr=2\nboot-count=12abc\n" +
		    nul_line + "\x01\xff\xfe\n\nkey=1"),
	 {"--file", batch},
	 2, set_files},
	{"a problem line shows the bytes read",
	 with_batch("\xEF\xBB\xBFserial-nr=1\nboot-count=5 \n"),
	 {"-f", batch}, 2, set_files},
	{"problems with the override write nothing", with_batch("serial-nr=1\nboot-count=x\n"),
	 {"--void-warranty", "-f", batch}, 2, set_files},
	{"problems in a dry run", with_batch("serial-nr=1\nvswr=4\n"), {"-n", "-f", batch}, 2,
	 set_files},
	{"a line too long", with_batch("serial-nr=" + std::string(5000, '1') + "\nboot-count=1\n"),
	 {"-f", batch}, 2, set_files},
	{"megabytes of one line", with_batch(std::string(3 << 20, 'z') + "\nserial-nr=1\n"),
	 {"-f", batch}, 2, set_files},
	{"binary junk", with_batch(std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03\0>\0=\n", 17)),
	 {"-f", batch}, 2, set_files},
	{"an empty file", with_batch(""), {"-f", batch}, 0, set_files},
	{"a last comment needs no line end", with_batch("boot-count=3\n# the end"), {"-f", batch},
	 0, set_files},
	{"blank lines and comments only", with_batch("\n  \r\n# serial-nr=1\n"), {"-f", batch},
	 0, set_files},
	{"a missing file", set_files, {"-f", batch}, 2,
	 {{"batch", missing}, set_files[0], set_files[1]}},
	{"a directory", set_files, {"-f", batch_dir},
	 2, set_files},
	{"a name with the file, which is not read", with_batch("junk\n"),
	 {"-f", batch, "serial-nr"}, 2, set_files},
	{"a missing file with a name", set_files, {"serial-nr", "--file=" + batch}, 2, set_files},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(File, File, testing::ValuesIn(file_cases), kept_case_name);

// A file cut inside its last line, as a full disk, a dropped copy or a killed generator
// leaves it: serial-nr=1234 would burn a wrong write-once value, and a check would pass.
const std::string cut_file = "temp-pa-max=100\nserial-nr=1234567\n";
const std::vector<file> cut_board = {{"temp-pa-max", "255"}, {"serial-nr", "-1"}};
std::vector<file> cut_at(std::size_t bytes)
{
	return files_and_batch(cut_board, cut_file.substr(0, bytes));
}
// clang-format off
const kept_case cut_cases[] = {
	{"cut inside a number", cut_at(30), {"-f", batch}, 2, cut_board},
	{"cut just before the line end", cut_at(cut_file.size() - 1), {"-f", batch}, 2,
	 cut_board},
	{"cut inside a name", cut_at(20), {"-f", batch}, 2, cut_board},
	{"cut, with the override", cut_at(30), {"--void-warranty", "-f", batch}, 2,
	 cut_board},
	{"cut, in a dry run", cut_at(30), {"-n", "-f", batch}, 2, cut_board},
	{"cut, in a check of a board that holds the cut value",
	 files_and_batch({{"temp-pa-max", "100"}, {"serial-nr", "1234"}}, cut_file.substr(0, 30)),
	 {"-c", batch}, 2, {}},
	{"cut, with -J", cut_at(30), {"-J", "-f", batch}, 2, cut_board},
	{"cut, in a check with -J", cut_at(30), {"-J", "-c", batch}, 2, {}},
	{"whole, with a CR at the very end", files_and_batch(cut_board, "serial-nr=1234567\r"),
	 {"-f", batch}, 0, {{"serial-nr", "1234567"}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Cut, File, testing::ValuesIn(cut_cases), kept_case_name);

// An erased pattern, however it is spelt, is no value to provision: the board would read it
// as never written. It is a problem of the text, and nothing is written, not even the lines
// without one; under the override it erases. A check takes it: a fresh board is still erased.
const std::vector<file> fresh_board = {
	{"boot-count", "-1"}, {"serial-nr", "-1"}, {"temp-tx-max", "-1"}, {"pwr-pa-max", "-1"}};
const std::vector<file> provisioned = {
	{"boot-count", "7"}, {"serial-nr", "1234567"}, {"temp-tx-max", "85"}, {"pwr-pa-max", "40"}};
const std::string erased_lines =
	"boot-count=7\nserial-nr=-1\ntemp-tx-max=+255\npwr-pa-max=065535\n";
const std::vector<file> erased_by_placeholders = {
	{"boot-count", "7"}, {"serial-nr", "-1"}, {"temp-tx-max", "255"}, {"pwr-pa-max", "65535"}};
// clang-format off
const kept_case erased_cases[] = {
	{"on a fresh board", files_and_batch(fresh_board, erased_lines), {"-f", batch}, 2,
	 fresh_board},
	{"on a provisioned board", files_and_batch(provisioned, erased_lines), {"-f", batch}, 2,
	 provisioned},
	{"in a dry run", files_and_batch(fresh_board, erased_lines), {"-n", "-f", batch}, 2,
	 fresh_board},
	{"with -J", files_and_batch(fresh_board, erased_lines), {"-J", "-f", batch}, 2,
	 fresh_board},
	{"the key's by its label alone", files_and_batch({{"key", "5"}}, "key=-1\n"), {"-f", batch},
	 2, {{"key", "5"}}},
	{"the override erases", files_and_batch(provisioned, erased_lines),
	 {"--void-warranty", "-f", batch}, 0, erased_by_placeholders},
	{"the override's dry run", files_and_batch(provisioned, erased_lines),
	 {"--void-warranty", "-n", "-f", batch}, 0, provisioned},
	{"the override with -J", files_and_batch(provisioned, erased_lines),
	 {"--void-warranty", "-J", "-f", batch}, 0, erased_by_placeholders},
	{"a check of a fresh board",
	 files_and_batch(fresh_board, "serial-nr=-1\ntemp-tx-max=-0001\n"),
	 {"-c", batch}, 0, fresh_board},
	{"a check compares erased values as values", files_and_batch(fresh_board, erased_lines),
	 {"-c", batch}, 1, fresh_board},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Erased, File, testing::ValuesIn(erased_cases), kept_case_name);

// Runs of a provisioning file without problems: everything is checked under the locks
// before anything is written, then the values are written in the file's order.
std::vector<file> erased_and_batch(std::string bytes, std::vector<file> more = {})
{
	std::vector<file> f = {
		{"serial-nr", "-1"}, {"temp-pa-max", "255"}, {"boot-count", "65535"}};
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
	// The stdin case with -a expects this same text on stdout, so what is loaded here has the form
	// that the tool itself prints.
	f.push_back({"batch", dump()});
	return f;
}

// temp-pa-max comes first here but after serial-nr in erased_and_batch, so output in the board's
// order would not pass for output in the file's order.
const std::string pa_then_serial = "temp-pa-max=85\nserial-nr=42\n";
// boot-count is not named by the run and must keep its erased value.
const std::vector<file> pa_then_serial_written = {
	{"temp-pa-max", "85"}, {"serial-nr", "42"}, {"boot-count", "65535"}};
// This equals what erased_and_batch puts down before anything is added, so as an expected result
// it means that the run changed none of the three.
const std::vector<file> untouched = {
	{"serial-nr", "-1"}, {"temp-pa-max", "255"}, {"boot-count", "65535"}};

// clang-format off
const kept_case provision_cases[] = {
	{"values written in the file's order", erased_and_batch(pa_then_serial), {"-f", batch}, 0,
	 pa_then_serial_written},
	{"CR LF, comments and blank lines",
	 erased_and_batch("# line 3\r\n\r\ntemp-pa-max=85\r\nserial-nr=42\r\n"),
	 {"--file", batch}, 0, pa_then_serial_written},
	{"a dump loads back with the override", erased_board_and_dump(),
	 {"--void-warranty", "-f", batch}, 0, loaded_board()},
	{"a dump with erased values is no plain provisioning file", erased_board_and_dump(),
	 {"-f", batch}, 2, erased_board_and_dump()},
	{"gps-fix and key are parameters too",
	 erased_and_batch("key=7\ngps-fix=-300\n", {{"key", "-1"}, {"gps-fix", "-1"}}),
	 {"-f", batch}, 0,
	 {{"key", "7"}, {"gps-fix", "-300"}}},
	{"one set value refuses the whole run",
	 erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"-f", batch}, 1,
	 {{"temp-pa-max", "255"}, {"serial-nr", "3"}}},
	{"every refusal, in the file's order",
	 erased_and_batch("vswr-max=1\nserial-nr=42\ntemp-pa-max=1\nkey=2\n",
			  {{"serial-nr", "3"}, {"temp-pa-max", "x"}, {"key", ""}}),
	 {"-f", batch},
	 1, {{"vswr-max", missing}, {"serial-nr", "3"}, {"temp-pa-max", "x"}, {"key", ""}}},
	{"the override lifts the guard of every parameter",
	 erased_and_batch(pa_then_serial, {{"serial-nr", "3"}, {"temp-pa-max", ""}}),
	 {"--void-warranty", "-f", batch}, 0,
	 pa_then_serial_written},
	{"no file is created, even with the override",
	 erased_and_batch("vswr-max=1\nserial-nr=42\n"),
	 {"--void-warranty", "-f", batch}, 1,
	 {{"vswr-max", missing}, {"serial-nr", "-1"}}},
	{"a dry run says what it would write", erased_and_batch(pa_then_serial),
	 {"-n", "-f", batch}, 0, untouched},
	{"a dry run of a refused run", erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"--dry-run", "-f", batch}, 1,
	 {{"serial-nr", "3"}, {"temp-pa-max", "255"}}},
	{"a dry run with the override", erased_and_batch(pa_then_serial, {{"serial-nr", "3"}}),
	 {"-f", batch, "--void-warranty", "-n"}, 0, {{"serial-nr", "3"}, {"temp-pa-max", "255"}}},
	{"a dry run of a write", erased_and_batch(""), {"-n", "-w", "42", "serial-nr"}, 0,
	 untouched},
	{"a dry run of a refused write", erased_and_batch("", {{"serial-nr", "3"}}),
	 {"-w", "42", "serial-nr", "--dry-run"}, 1,
	 {{"serial-nr", "3"}}},
	{"a dry run of a write of a missing file", {},
	 {"-n", "--void-warranty", "-w", "42", "serial-nr"}, 1, {{"serial-nr", missing}}},
	{"a dry run of a write over a set value with the override",
	 erased_and_batch("", {{"serial-nr", "3"}}),
	 {"-n", "--void-warranty", "-w", "42", "serial-nr"}, 0,
	 {{"serial-nr", "3"}}},
	{"a dry run of a bad value", erased_and_batch(""), {"-n", "-w", "4x", "serial-nr"}, 2,
	 untouched},
	{"a dry run does not change a read", erased_and_batch(""), {"-n", "serial-nr"}, 0,
	 untouched},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Provision, File, testing::ValuesIn(provision_cases), kept_case_name);

// A provisioning run again: what the board holds already is left as it is.
// clang-format off
const kept_case rerun_cases[] = {
	{"equal lines are unchanged, in the file's order",
	 files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\nboot-count=7\n"),
	 {"-f", batch}, 0,
	 {{"serial-nr", "42"}, {"temp-pa-max", "85"}, {"boot-count", "7"}}},
	{"an equal erased value with the override is unchanged",
	 files_and_batch(partly_done, "temp-pa-max=255\n"),
	 {"--void-warranty", "-f", batch}, 0, partly_done},
	{"an equal line lifts no other guard",
	 files_and_batch(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"-f", batch}, 1, partly_done},
	{"equal lines with the override",
	 files_and_batch(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"--void-warranty", "-f", batch}, 0, {{"serial-nr", "42"}, {"boot-count", "9"}}},
	{"a dry run of equal lines", files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"),
	 {"-n", "-f", batch}, 0, partly_done},
	{"an equal file that reads as a number is left as it is",
	 files_and_batch({{"serial-nr", " 42\n"}}, "serial-nr=42\n"), {"-f", batch}, 0,
	 {{"serial-nr", " 42\n"}}},
	{"an empty file is never equal", files_and_batch({{"boot-count", ""}}, "boot-count=0\n"),
	 {"-f", batch}, 1, {{"boot-count", ""}}},
	{"an empty file with the override", files_and_batch({{"boot-count", ""}}, "boot-count=0\n"),
	 {"--void-warranty", "-f", batch}, 0,
	 {{"boot-count", "0"}}},
	{"a board already provisioned, its erased values too",
	 files_and_batch(loaded_board(), dump()),
	 {"--void-warranty", "-f", batch}, 0, loaded_board()},
	{"-w keeps the write-once rule for an equal value", partly_done, {"-w", "42", "serial-nr"},
	 1, partly_done},
	{"-w writes an equal erased value", partly_done, {"-w", "255", "temp-pa-max"}, 0,
	 partly_done},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Rerun, File, testing::ValuesIn(rerun_cases), kept_case_name);

// The board-wide actions show the key by its name alone, whatever it holds and whatever is
// written; a read or a write that names it shows its values.
// clang-format off
const kept_case key_cases[] = {
	{"a run",
	 files_and_batch({{"key", "-1"}, {"serial-nr", "-1"}}, "key=73105\nserial-nr=42\n"),
	 {"-f", batch}, 0, {{"key", "73105"}}},
	{"a dry run",
	 files_and_batch({{"key", "-1"}, {"serial-nr", "-1"}}, "key=73105\nserial-nr=42\n"),
	 {"-n", "-f", batch}, 0, {{"key", "-1"}}},
	{"a run again", files_and_batch({{"key", "73105"}}, "key=73105\n"), {"-f", batch}, 0,
	 {{"key", "73105"}}},
	{"an override", files_and_batch({{"key", "48213"}}, "key=73105\n"),
	 {"--void-warranty", "-f", batch}, 0, {{"key", "73105"}}},
	{"a check that differs", files_and_batch({{"key", "48213"}, {"serial-nr", "4"}},
						 "key=73105\nserial-nr=5\n"),
	 {"-c", batch}, 1, {}},
	{"a check that matches", files_and_batch({{"key", "73105"}}, "key=73105\n"), {"-c", batch},
	 0, {}},
	{"a quiet check", files_and_batch({{"key", "48213"}}, "key=73105\n"), {"-q", "-c", batch},
	 1, {}},
	{"a write names it", {{"key", "-1"}}, {"-w", "73105", "key"}, 0,
	 {{"key", "73105"}}},
	{"a dry run of a write names it", {{"key", "-1"}}, {"-n", "-w", "73105", "key"}, 0,
	 {{"key", "-1"}}},
	{"a read names it", {{"key", "48213"}}, {"key"}, 0, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Key, File, testing::ValuesIn(key_cases), kept_case_name);

// Re-run on a board that holds every value: not one file is touched.
TEST_F(Board, AProvisionedBoardIsNotTouched)
{
	for (const auto &f : loaded_board())
		scratch::put(f.name, *f.bytes);
	scratch::put("batch", dump());
	std::vector<struct stat> before(listed.size());
	for (size_t i = 0; i < listed.size(); ++i)
		ASSERT_EQ(stat(scratch::path(listed[i].first).c_str(), &before[i]), 0);
	usleep(20000); // a rewrite would show in the modification time
	result r = tool({"--void-warranty", "-f", batch}); // the dump holds erased values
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
	const std::string lines = "boot-count=3\ntemp-soc-max=4\n";
	for (bool hard : {true, false}) {
		for (const char *dry : {"", "-n"}) {
			SCOPED_TRACE(std::string(hard ? "hard link" : "symlink") + " " + dry);
			scratch::put("boot-count", "-1");
			std::filesystem::remove(scratch::path("temp-soc-max"));
			if (hard)
				std::filesystem::create_hard_link(scratch::path("boot-count"),
								  scratch::path("temp-soc-max"));
			else
				std::filesystem::create_symlink("boot-count",
								scratch::path("temp-soc-max"));
			scratch::put("batch", lines);
			std::vector<std::string> args = {"-f", batch};
			if (*dry)
				args.push_back(dry);
			result r = tool(args);
			EXPECT_EQ(r.out, "");
			EXPECT_EQ(r.err, same_file("temp-soc-max", "boot-count"));
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(scratch::get("boot-count"), "-1");
		}
	}
}

// A closed stdin still cannot be read, for a run or a check, by any of its names: the
// /dev/null that stands in for it is no empty file. Open for reading, each name reads it.
TEST_F(Board, AProvisioningFileOnAClosedStdin)
{
	for (const std::string action : {"-f", "-c"}) {
		const bool run = action == "-f";
		for (const char *name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
			check({name,
			       with_batch("serial-nr=42\n"),
			       {action, name},
			       "",
			       file_error(name, EBADF),
			       2,
			       set_files},
			      out::pipe, nullptr, closed_in);
			check({name,
			       with_batch("serial-nr=42\n"),
			       {"-n", action, name},
			       run ? would("serial-nr", 42) : differs("serial-nr", 42, 65535),
			       "",
			       run ? 0 : 1,
			       set_files},
			      out::pipe, batch.c_str());
		}
	}
	// A stdin open for writing only cannot be read either, though its file could be: a
	// file, or a pipe's end that the tool itself would hold open as it waited to read.
	const std::pair<const char *, const char *> write_only[] = {
		{"a file", "exec 0>>\"$0\" && exec \"$@\""},
		{"a pipe",
		 "st=$(exec 3>&1; { \"$@\" 0>&1 1>&2 3>&-; echo $? >&3; } | cat >/dev/null) "
		 "&& exit \"$st\""},
	};
	for (const auto &[what, script] : write_only) {
		SCOPED_TRACE(what);
		std::vector<std::string> words = {"sh", "-c", script, batch};
		for (const std::string &w : launcher())
			words.push_back(w);
		scratch::put("batch", "serial-nr=42\n");
		scratch::put("serial-nr", "65535");
		const result r =
			tool({"-f", "/dev/stdin"}, out::pipe, words, nullptr, none, hang_ms);
		EXPECT_EQ(r.err, file_error("/dev/stdin", EBADF));
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(scratch::get("serial-nr"), "65535");
	}
}

// The same with the file on stdin, as "-".
class FileOnStdin : public Kept {};
// The case's files are put down as usual, but the path of batch goes to check() as the source of
// stdin, so the arguments can say "-".
TEST_P(FileOnStdin, Runs) { check(GetParam(), out::pipe, batch.c_str()); }

// clang-format off
const kept_case stdin_cases[] = {
	{"problems are reported as lines of -", with_batch("serial-nr=1\nfoo=2\n\nbar\r\n"),
	 {"-f", "-"}, 2, set_files},
	{"long form", with_batch("serial-nr=1\nfoo=2\n"), {"--file=-"}, 2,
	 set_files},
	{"empty stdin", with_batch(""), {"-f", "-"}, 0, set_files},
	{"stdin cut inside a number", with_batch("serial-nr=42\nboot-count=1"), {"-f", "-"}, 2,
	 set_files},
	{"stdin cut, in a check", with_batch("serial-nr=65535\nboot-count=3"), {"-c", "-"}, 2,
	 set_files},
	{"empty stdin has nothing to check", with_batch(""), {"-c", "-"}, 2,
	 set_files},
	{"stdin is not read for a dump", board_and_batch("junk\n"), {"-f", "-", "-a"}, 0, {}},
	{"an erased pattern on stdin", files_and_batch(fresh_board, erased_lines), {"-f", "-"},
	 2, fresh_board},
	{"an erased pattern on stdin with the override", files_and_batch(provisioned, erased_lines),
	 {"--void-warranty", "-f", "-"}, 0, erased_by_placeholders},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Stdin, FileOnStdin, testing::ValuesIn(stdin_cases), kept_case_name);

TEST_F(FileOnStdin, ADirectoryOnStdin)
{
	check({"directory on stdin",
	       set_files,
	       {"-f", "-"},
	       "",
	       file_error("-", EISDIR),
	       2,
	       set_files},
	      out::pipe, batch_dir.c_str());
}

} // namespace
} // namespace tool_tests
