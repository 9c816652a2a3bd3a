// SPDX-License-Identifier: MIT
// The board as data: -J (one JSON object on stdout; stderr and the status as without it)
// and --prometheus (the metrics of --all), their outputs kept under tests/expected/data/.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "tool_cases.h"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Listed parameters that cannot be read: vswr-max and boot-count give -5, serial-nr -2.
const std::vector<file> broken = {{"vswr-max", "abc"}, {"serial-nr", missing}, {"boot-count", ""}};

// Each parameter of the catalogue holding 7 times its place in it (from 1), the key 987654,
// but those in other, which hold the given bytes or are missing.
std::vector<file> sevens(const std::vector<file> &other = {})
{
	std::vector<file> files;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
		file f{p->name, std::strcmp(p->name, "key") == 0
					? "987654"
					: std::to_string(7 * (p - trelbts_par_names + 1))};
		for (const auto &o : other)
			if (std::strcmp(o.name, p->name) == 0)
				f = o;
		files.push_back(f);
	}
	return files;
}

// The rows of this source's tables: their outputs are under tests/expected/data/.
class Data : public Kept {};
TEST_P(Data, Runs) { check(GetParam()); }

// -J with a read, --all and --all NAME...: the values and the codes of what was not read.
// clang-format off
const kept_case read_cases[] = {
	{"a read", {{"serial-nr", "42"}}, {"-J", "serial-nr"}, 0, {{"serial-nr", "42"}}},
	{"long option after the name", {{"serial-nr", "42"}}, {"serial-nr", "--json"}, 0, {}},
	{"--j is -J", {{"serial-nr", "42"}}, {"--j", "serial-nr"}, 0, {}},
	{"a failed read", {}, {"-J", "serial-nr"}, 1, {{"serial-nr", missing}}},
	{"a file that holds no number", {{"boot-count", ""}}, {"-J", "boot-count"}, 1, {}},
	{"the ends of an int", {{"hours-running", "-2147483648"}}, {"-J", "hours-running"}, 0, {}},
	{"the key by name", {{"key", "17"}}, {"-J", "key"}, 0, {}},
	{"only the first name is read", board(), {"-J", "serial-nr", "boot-count"}, 0, {}},
	{"-q and -n leave the object", board(), {"-q", "-n", "-J", "boot-count"}, 0, {}},
	{"the dump", board(), {"-J", "-a"}, 0, board()},
	{"the dump, long options", board(), {"--all", "--json"}, 0, {}},
	{"a dump of some", board(broken), {"-J", "--all"}, 1, {}},
	{"a dump of none", {}, {"-aJ"}, 1, {}},
	{"names, one unreadable, as the page shows them", board({{"vswr-max", "abc"}}),
	 {"-J", "-a", "serial-nr", "vswr-max"}, 1, {}},
	{"names in the order given", board(), {"-J", "-a", "key", "boot-count", "gps-fix"}, 0, {}},
	{"a name given twice, once", board(), {"-J", "-a", "boot-count", "serial-nr", "boot-count"},
	 0,
	 {}},
	{"names that cannot be read, in the order given", board(broken),
	 {"-J", "-a", "boot-count", "temp-pa-max", "vswr-max"}, 1, {}},
	{"a name that is no parameter prints no object", board(), {"-J", "-a", "serial-nr", "foo"},
	 2,
	 {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(JsonRead, Data, testing::ValuesIn(read_cases), kept_case_name);

// -J with --check: differences and unreadable parameters in the file's order.
const std::vector<file> checked = {{"serial-nr", "abc"}, {"boot-count", ""}, {"temp-pa-max", "1"},
				   {"vswr-max", "7"},	 {"key", "7"},	     {"gps-fix", "-300"}};
// clang-format off
const kept_case check_cases[] = {
	{"a difference and the key's, as the page shows them",
	 files_and_batch(checked, "vswr-max=8\nkey=1\n"), {"-J", "-c", batch}, 1, {}},
	{"a board that matches", files_and_batch(checked, "vswr-max=7\ngps-fix=-300\nkey=7\n"),
	 {"-J", "-c", batch}, 0, {}},
	{"differences in the file's order",
	 files_and_batch(checked, "vswr-max=8\ngps-fix=-300\ntemp-pa-max=2\n"),
	 {"--check", batch, "-J"}, 1, {}},
	{"unreadable parameters in the file's order, each in its place",
	 files_and_batch(checked, "temp-pa-max=2\nserial-nr=1\nhours-running=1\nboot-count=0\n"),
	 {"-J", "-c", batch}, 1, {}},
	{"no match where a parameter cannot be read",
	 files_and_batch(checked, "vswr-max=7\nserial-nr=1\n"),
	 {"-J", "-c", batch}, 1, {}},
	{"the key's values are not printed", files_and_batch(checked, "key=424242\nvswr-max=6\n"),
	 {"-J", "-c", batch},
	 1, {{"key", "7"}}},
	{"an unreadable key", files_and_batch({{"key", "\x01secret"}}, "key=1\n"),
	 {"-J", "-c", batch}, 1, {}},
	{"-q leaves the object", files_and_batch(checked, "vswr-max=8\n"),
	 {"-q", "-J", "-c", batch}, 1,
	 {}},
	{"a problem of the text prints no object", files_and_batch(checked, "vswr-max=7\nfoo=2\n"),
	 {"-J", "-c", batch}, 2, {}},
	{"nothing to check prints no object", files_and_batch(checked, "# nothing\n"),
	 {"-J", "-c", batch}, 2, {}},
	{"a missing file prints no object", checked, {"-J", "-c", batch}, 2,
	 {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(JsonCheck, Data, testing::ValuesIn(check_cases), kept_case_name);

// -J with -w and --file: what was written and what was left as it was, in the run's order,
// and what kept the run from writing: each refusal with what the board holds (the key's
// values never), each parameter that could not be read with its code.
const std::string three = "temp-pa-max=85\nserial-nr=42\nboot-count=7\n";
// clang-format off
const kept_case write_cases[] = {
	{"a write", {{"serial-nr", "-1"}}, {"-J", "-w", "42", "serial-nr"}, 0,
	 {{"serial-nr", "42"}}},
	{"a write of the key", {{"key", "-1"}}, {"-w", "424242", "key", "-J"}, 0,
	 {{"key", "424242"}}},
	{"a refused write says what the board holds", {{"serial-nr", "0"}},
	 {"-J", "-w", "42", "serial-nr"}, 1, {{"serial-nr", "0"}}},
	{"a write of a missing file", {}, {"-J", "-w", "42", "serial-nr"}, 1,
	 {{"serial-nr", missing}}},
	{"a bad value prints no object", {{"serial-nr", "-1"}}, {"-J", "-w", "4x", "serial-nr"}, 2,
	 {{"serial-nr", "-1"}}},
	{"a dry run", {{"serial-nr", "-1"}}, {"-J", "-n", "-w", "42", "serial-nr"}, 0,
	 {{"serial-nr", "-1"}}},
	{"a refused dry run", {{"serial-nr", "0"}}, {"-J", "-n", "-w", "42", "serial-nr"}, 1,
	 {{"serial-nr", "0"}}},
	{"-q leaves the object", {{"serial-nr", "-1"}}, {"-qJ", "-w", "42", "serial-nr"}, 0,
	 {{"serial-nr", "42"}}},
	{"the override's notice goes to stderr", {{"serial-nr", "0"}},
	 {"--void-warranty", "-J", "-w", "7", "serial-nr"}, 0, {{"serial-nr", "7"}}},
	{"the notice goes to stderr for a -J after it, at every mention", {{"serial-nr", "0"}},
	 {"--void-warranty", "-w", "7", "--void", "serial-nr", "--json"}, 0, {{"serial-nr", "7"}}},
	{"a refused write of the key keeps its values out", {{"key", "5"}},
	 {"-J", "-w", "6", "key"}, 1, {{"key", "5"}}},
	{"the notice comes before the errors", {},
	 {"--void-warranty", "-J", "-w", "7", "serial-nr"}, 1, {}},
	{"a run of a board in part provisioned, as the page shows it",
	 files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\n"), {"-J", "-f", batch}, 0,
	 {{"temp-pa-max", "85"}}},
	{"a run refused and unreadable, as the page shows it",
	 files_and_batch({{"serial-nr", "1234"}, {"key", "5"}},
			 "serial-nr=42\nkey=6\nvswr-max=1\n"),
	 {"-J", "-f", batch}, 1, {{"serial-nr", "1234"}, {"key", "5"}, {"vswr-max", missing}}},
	{"a run", files_and_batch(partly_done, three), {"-J", "-f", batch}, 0,
	 {{"temp-pa-max", "85"}, {"serial-nr", "42"}, {"boot-count", "7"}}},
	{"a dry run of a file", files_and_batch(partly_done, three), {"-J", "-n", "-f", batch}, 0,
	 partly_done},
	{"a refused run lists nothing done, and what it refuses",
	 files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=42\nboot-count=9\n"),
	 {"-J", "-f", batch}, 1, partly_done},
	{"a refused dry run lists nothing done",
	 files_and_batch(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"-J", "-n", "-f", batch}, 1,
	 partly_done},
	{"a run that cannot read a parameter lists nothing done, and its code",
	 files_and_batch(partly_done, "temp-pa-max=85\nvswr-max=1\n"), {"-J", "-f", batch},
	 1, partly_done},
	{"a dry run gives every refusal and every unreadable one, in the file's order, "
	 "the key's values out",
	 files_and_batch({{"serial-nr", "42"}, {"boot-count", "7"}, {"hours-running", ""},
			  {"key", "5"}},
			 "boot-count=9\nvswr-max=1\nkey=6\nhours-running=3\nserial-nr=42\n"),
	 {"-J", "-n", "-f", batch}, 1,
	 {{"serial-nr", "42"}, {"boot-count", "7"}, {"hours-running", ""}, {"key", "5"}}},
	{"the key in a run",
	 files_and_batch({{"key", "-1"}, {"serial-nr", "42"}}, "serial-nr=42\nkey=424242\n"),
	 {"-J", "-f", batch}, 0,
	 {{"key", "424242"}}},
	{"an empty file", files_and_batch(partly_done, ""), {"-J", "-f", batch}, 0, partly_done},
	{"an override run", files_and_batch({{"serial-nr", "3"}}, "serial-nr=5\n"),
	 {"--void-warranty", "-J", "-f", batch},
	 0, {{"serial-nr", "5"}}},
	{"a problem of the text prints no object",
	 files_and_batch(partly_done, "temp-pa-max=85\nserial-nr=4x\n"),
	 {"-J", "-f", batch}, 2, partly_done},
	{"a missing file prints no object", partly_done, {"-J", "-f", batch},
	 2, partly_done},
	{"a name with the file prints no object", files_and_batch(partly_done, three),
	 {"-J", "-f", batch, "serial-nr"}, 2, partly_done},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(JsonWrite, Data, testing::ValuesIn(write_cases), kept_case_name);

// -J -V: the version, the directory built in, every name and the secret ones; -J and the
// command line.
// clang-format off
const kept_case usage_cases[] = {
	{"the version", {}, {"-J", "-V"}, 0, {}},
	{"the version, long options", {}, {"--version", "--json"}, 0, {}},
	{"-J counts after -V", {}, {"-V", "-J"}, 0, {}},
	{"the version with the notice", {}, {"--void-warranty", "-JV"}, 0, {}},
	{"the version reads and writes nothing", {{"serial-nr", "-1"}},
	 {"-J", "-w", "5", "serial-nr", "-V"}, 0, {{"serial-nr", "-1"}}},
	{"help is unchanged", {}, {"-J", "-h"}, 2, {}},
	{"help after the notice is unchanged", {}, {"--void-warranty", "-J", "-h"}, 2, {}},
	{"no name", {}, {"-J"}, 2, {}},
	{"an unknown name", {}, {"-J", "foo"}, 2, {}},
	{"an unknown option", {}, {"-J", "-x"}, 2, {}},
	{"the notice before an unknown option", {}, {"--void-warranty", "-x", "-J"}, 2, {}},
	{"-J takes no value", {}, {"--json=1", "serial-nr"}, 2, {}},
	{"-J as the value of -w", {{"serial-nr", "-1"}}, {"-w", "-J", "serial-nr"}, 2,
	 {{"serial-nr", "-1"}}},
	{"a value of -w missing, a name after it", {{"serial-nr", "-1"}}, {"serial-nr", "-J", "-w"},
	 2,
	 {{"serial-nr", "-1"}}},
	{"-J after a double dash is a name", {}, {"--", "-J"}, 2, {}},
	{"-J after a double dash, as a name, with the notice", {}, {"--void-warranty", "--", "-J"},
	 2,
	 {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(JsonUsage, Data, testing::ValuesIn(usage_cases), kept_case_name);

// --prometheus [NAME...]: --all's parameters and statuses, as metrics; never the key.
// clang-format off
const kept_case metrics_cases[] = {
	{"the board", board(), {"--prometheus"}, 0, board()},
	{"a full board as the page shows it, shortened",
	 board({{"temp-pa-max", "85"}, {"vswr-max", "abc"}, {"hours-running", "2"}}),
	 {"--prometheus"}, 1, {}},
	// The boards that tools/check-prometheus publishes and scrapes, against these files.
	{"each parameter seven times its place", sevens(), {"--prometheus"}, 0, {}},
	{"each seven times its place, two unreadable",
	 sevens({{"vswr-max", "x"}, {"serial-nr", missing}}), {"--prometheus"}, 1, {}},
	{"names, each once, only their families", board(),
	 {"--prometheus", "boot-count", "gps-fix", "serial-nr", "boot-count"}, 0, {}},
	{"a name's own family", board(), {"--prometheus", "hours-running"}, 0, {}},
	{"a fresh board: erased, no identity, no limits, counts counted",
	 {{"serial-nr", "65535"}, {"boot-count", "65535"}, {"hours-running", "-1"},
	  {"temp-pa-max", "-1"}},
	 {"--prometheus", "serial-nr", "boot-count", "hours-running", "temp-pa-max"}, 0, {}},
	{"some cannot be read", board(broken), {"--prometheus"}, 1, {}},
	{"none can be read", {}, {"--prometheus"}, 1, {}},
	{"named ones that cannot be read", board(broken),
	 {"--prometheus", "vswr-max", "temp-pa-max"},
	 1, {}},
	{"the key prints no sample, the build still its own", board(), {"--prometheus", "key"}, 0,
	 {}},
	{"the key is left out", board(), {"--prometheus", "key", "boot-count"}, 0, {}},
	{"an unreadable key counts for nothing", {{"key", "\x01secret"}, {"boot-count", "3"}},
	 {"--prometheus", "boot-count", "key"}, 0, {}},
	{"a name that is no parameter", board(), {"--prometheus", "key", "foo"}, 2, {}},
	{"-J, -q and -n change nothing", board(broken), {"-J", "-q", "-n", "--prometheus"}, 1, {}},
	{"the notice goes to stderr", board(), {"--void-warranty", "--prometheus", "boot-count"}, 0,
	 {}},
	{"--p is --prometheus", board(), {"--p", "boot-count"}, 0, {}},
	{"the last action decides", board(), {"--prometheus", "-a", "boot-count"}, 0, {}},
	{"the last action decides, the other way", board(), {"-a", "--prometheus", "boot-count"}, 0,
	 {}},
	{"--prometheus takes no value", board(), {"--prometheus=boot-count"}, 2, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Metrics, Data, testing::ValuesIn(metrics_cases), kept_case_name);

// Stderr and the status are as without -J, with every notice moved there ahead of the
// rest; stdout is one object on one line, or nothing where the status is 2. Each run
// starts from the same files and leaves the same files.
struct mirror_case {
	// Serves as the printed description and, through test_name, as the test's name, so it must
	// differ from the other rows' titles.
	const char *what;
	// Laid down afresh before each of the two runs; an entry without bytes means that the file is
	// not created.
	std::vector<file> before;
	// Written without -J, which the test adds itself for the second run.
	std::vector<std::string> args;
};
// The test library finds this by the argument's type and prints the title in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const mirror_case &c, std::ostream *os) { *os << c.what; }
// scratch::Dir already brings the test base class, so only the parameter interface is added. Using
// testing::TestWithParam here would bring in that base a second time.
class Mirror : public scratch::Dir, public testing::WithParamInterface<mirror_case> {};

// What a run left: every file of the scratch directory with its bytes.
std::vector<std::string> left()
{
	std::vector<std::string> got;
	for (const auto &e : fs::directory_iterator(scratch::dir)) {
		const std::string name = e.path().filename().string();
		// A file that cannot be fetched shows as "?" and does not vanish from the list, so a
		// difference between the two runs stays visible.
		got.push_back(name + "=" + scratch::get(name).value_or("?"));
	}
	// A directory is walked in no particular order; without sorting, two equal directories could
	// compare as different.
	std::sort(got.begin(), got.end());
	return got;
}

// Gives both runs of a case the same start. Without the reset the second run would meet the first
// one's result: in the "a write" row serial-nr would hold 5 instead of -1, and the write would be
// refused.
result run_from(const std::vector<file> &before, const std::vector<std::string> &args)
{
	fs::remove_all(scratch::dir);
	fs::create_directories(scratch::dir);
	for (const auto &f : before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	// The time limit turns a run that hangs into a failed test, so that the suite does not stop
	// here.
	return tool(args, out::pipe, launcher(), nullptr, none, hang_ms);
}

// Runs the tool twice from equal files, first plain and then with -J, and derives what the second
// must print on stderr from what the first printed. No row therefore needs an expected text of its
// own.
TEST_P(Mirror, StderrAndStatusAsWithoutIt)
{
	const mirror_case &c = GetParam();
	const result plain = run_from(c.before, c.args);
	// Taken before the second run, which wipes the directory.
	const std::vector<std::string> plain_left = left();
	std::vector<std::string> args = c.args;
	// -J goes in front because at the end it could become an option's value: the last row ends in
	// -w, which would take it and change the error being tested.
	args.insert(args.begin(), "-J");
	const result json = run_from(c.before, args);
	EXPECT_EQ(left(), plain_left);

	// Collects the notices at the start of the plain output, one for each mention of the override.
	// For the row with --void-warranty and --vo that makes two, and both must come first on stderr
	// with -J. The view only moves along plain.out, which outlives the loop.
	std::string notices;
	for (std::string_view out = plain.out; out.substr(0, warns.size()) == warns;
	     out.remove_prefix(warns.size()))
		notices += warns;
	EXPECT_EQ(json.err, notices + plain.err);
	EXPECT_EQ(json.status, plain.status);
	// A usage or text problem must leave nothing that a reader could take for data. Help would not
	// fit this branch, as it prints on stdout with status 2, and the rows below have no help case.
	if (plain.status == 2) {
		EXPECT_EQ(json.out, "");
	} else {
		// Guards the lines below: front() needs a character and size() - 2 must not wrap. Three is
		// the length of the shortest object, "{}" and its newline.
		ASSERT_GE(json.out.size(), 3u);
		EXPECT_EQ(json.out.front(), '{');
		EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
		// The first newline is also the last character, which proves that the object takes a
		// single line.
		EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
	}
}

// clang-format off
const mirror_case mirror_cases[] = {
	{"a read", board(), {"serial-nr"}},
	{"a failed read", {}, {"serial-nr"}},
	{"a dump of some", board(broken), {"-a"}},
	{"names", board(broken), {"-a", "serial-nr", "key", "vswr-max"}},
	{"a bad name", board(), {"-a", "serial-nr", "foo"}},
	{"a check", files_and_batch(checked, "temp-pa-max=2\nserial-nr=1\nkey=1\nvswr-max=7\n"),
	 {"-c", batch}},
	{"a check of nothing", files_and_batch(checked, "\n"), {"-c", batch}},
	{"a check with problems",
	 files_and_batch(checked, "\xef\xbb\xbfvswr-max=7\nboot-count=1 \n"),
	 {"-c", batch}},
	{"a write", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr"}},
	{"an override", {{"serial-nr", "5"}}, {"--void-warranty", "-w", "6", "serial-nr", "--vo"}},
	{"a refusal", {{"serial-nr", "5"}}, {"-w", "6", "serial-nr"}},
	{"a failure after the notice", {{"key", "x"}}, {"-w", "6", "key", "--void-warranty"}},
	{"a run", files_and_batch(partly_done, three), {"-f", batch}},
	{"a dry run", files_and_batch(partly_done, three), {"-n", "-f", batch}},
	{"a refused run", files_and_batch(partly_done, "boot-count=1\nserial-nr=43\n"),
	 {"-f", batch}},
	{"a run with problems", files_and_batch(partly_done, "boot-count\nserial-nr=43\nfoo=1\n"),
	 {"-f", batch}},
	{"the version", {}, {"--void-warranty", "-V"}},
	{"a usage error", {}, {"--void-warranty", "-w"}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Runs, Mirror, testing::ValuesIn(mirror_cases),
			 [](const testing::TestParamInfo<mirror_case> &i) {
				 return test_name(i.param.what);
			 });

// Output that cannot be written turns a success into a failure, with -J and the metrics.
TEST_F(Board, DataThatCannotBeWrittenFailsARun)
{
	for (const auto &args : std::vector<std::vector<std::string>>{
		     {"-J", "serial-nr"}, {"-J", "-a"}, {"--prometheus"}, {"-J", "-V"}}) {
		SCOPED_TRACE(args.back());
		check({"to a full device", board(), args, "", stdout_failed(ENOSPC), 1, {}},
		      out::full);
	}
	check({"a write to a full device",
	       {{"serial-nr", "-1"}},
	       {"-J", "-w", "3", "serial-nr"},
	       "",
	       stdout_failed(ENOSPC),
	       1,
	       {{"serial-nr", "3"}}},
	      out::full);
}

// Two names of one file: a run is refused before any wait and lists nothing; read, they
// are two names, each printed.
TEST_F(Board, TwoNamesOfOneFile)
{
	scratch::put("boot-count", "-1");
	fs::create_hard_link(scratch::path("boot-count"), scratch::path("temp-soc-max"));
	scratch::put("batch", "boot-count=3\ntemp-soc-max=4\n");
	check(kept_case{"a run", {}, {"-J", "-f", batch}, 1, {{"boot-count", "-1"}}});
	check(kept_case{"a dry run", {}, {"-J", "-nf", batch}, 1, {{"boot-count", "-1"}}});
	check({"a read",
	       {},
	       {"-a", "temp-soc-max", "boot-count"},
	       "temp-soc-max=-1\nboot-count=-1\n",
	       "",
	       0,
	       {}});
}

// A write that fails gives the code of its error line in "failed"; the run stops there. The
// tool's own OOM score refuses 5000 (-EINVAL) where a parameter links to it, and the
// tool puts its old score back: the file holds no new value, so it is not written.
TEST_F(Board, AFailedWriteGivesItsCode)
{
	fs::create_symlink("/proc/self/oom_score_adj", scratch::path("boot-count"));
	check(kept_case{
		"a write", {}, {"--void-warranty", "-J", "-w", "5000", "boot-count"}, 1, {}});
	check(kept_case{"a run",
			{{"serial-nr", "-1"},
			 {"vswr-max", "-1"},
			 {"batch", "serial-nr=5\nboot-count=5000\nvswr-max=30\n"}},
			{"--void-warranty", "-J", "-f", batch},
			1,
			{{"serial-nr", "5"}, {"vswr-max", "-1"}}});
}

// True while someone else holds a lock on the file that keeps a writer out.
bool locked(const char *name)
{
	// Close-on-exec keeps this probe out of started programs, where a copy of the descriptor would
	// keep its lock alive after the close below.
	const int fd = open(scratch::path(name).c_str(), O_RDONLY | O_CLOEXEC);
	// Asks for the exclusive lock without waiting. Only EWOULDBLOCK means that another holds one,
	// shared or exclusive; a file that cannot be opened fails with a different error and counts as
	// not locked.
	const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
	// Also gives back the lock when the probe got it. The test polls this function, and a lock
	// left behind would block the very run it watches.
	close(fd);
	return held;
}

// The names of --all and --prometheus are read as one moment: while the run waits for
// the lock of one, it holds the lock of the other, and what it prints is what the holder
// left.
TEST_F(Board, NamesAreReadUnderLocksHeldTogether)
{
	for (const auto &args :
	     std::vector<std::vector<std::string>>{{"-a", "boot-count", "serial-nr"},
						   {"--prometheus", "boot-count", "serial-nr"}}) {
		SCOPED_TRACE(args[0]);
		scratch::put("serial-nr", "7");
		scratch::put("boot-count", "-1");
		const int holder = open(scratch::path("boot-count").c_str(), O_RDWR | O_CLOEXEC);
		ASSERT_EQ(flock(holder, LOCK_EX), 0);
		std::vector<std::string> words = launcher();
		words.push_back(TRELBTS_TOOL);
		words.insert(words.end(), args.begin(), args.end());
		started s = start(words, nullptr);
		// serial-nr comes first in catalogue order: once the run holds it, it waits for
		// boot-count, and the state lasts the whole lock deadline. The bound only ends a
		// run that never gets there, however slowly it starts (memcheck, which runs the
		// tool in a child of its wrapper, on two cores).
		const auto end =
			std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_ms);
		while (!locked("serial-nr") && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(1ms);
		EXPECT_TRUE(locked("serial-nr"))
			<< "serial-nr is not locked while boot-count is waited for";
		ASSERT_EQ(ftruncate(holder, 0), 0);
		ASSERT_EQ(pwrite(holder, "3", 1, 0), 1);
		close(holder);
		result r = wait(s, hang_ms);
		if (args[0] == "-a")
			EXPECT_EQ(r.out, "boot-count=3\nserial-nr=7\n");
		else
			expect_kept(r, kept_name("the metrics"));
		EXPECT_EQ(r.status, 0);
	}
}

} // namespace
} // namespace tool_tests
