// SPDX-License-Identifier: MIT
// The board as data: -J (one JSON object on stdout, stderr and statuses as without it),
// --all with names, and --prometheus. Runs the tool and checks what it prints, its exit
// status and the files it leaves, byte for byte.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace run;

struct tool_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	std::string out, err;
	int status;
	std::vector<file> after; // files to check afterwards; unlisted ones are not looked at
};

void PrintTo(const tool_case &c, std::ostream *os) { *os << c.what; }

std::string case_name(const testing::TestParamInfo<tool_case> &i)
{
	std::string s;
	for (const char *p = i.param.what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

void put_files(const std::vector<file> &files)
{
	for (const auto &f : files)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
}

// Behind a launcher the tool sees its full path as its name.
std::string as_run(std::string err)
{
	const std::string_view name = "trelbts-util: ";
	if (!launcher().empty() && err.compare(0, name.size(), name) == 0)
		err.replace(0, name.size() - 2, TRELBTS_TOOL);
	return err;
}

void check(const tool_case &c, out stdout_to = out::pipe)
{
	SCOPED_TRACE(c.what);
	put_files(c.before);
	result r = tool(c.args, stdout_to);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, as_run(c.err));
	EXPECT_EQ(r.status, c.status);
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

class Data : public scratch::Dir, public testing::WithParamInterface<tool_case> {};
TEST_P(Data, Runs) { check(GetParam()); }

const std::optional<std::string> missing;
const std::string warns = "Will void warranty on write.\n";
const std::string no_name = "You must specify the parameter name\n";
const std::string set = "Parameter is already set!\r\n";
const std::string help = "trelbts-util [--void-warranty -r | -w value] param_name\n"
			 "Possible param names:\n"
			 " temp-supply-max\n temp-soc-max\n temp-fpga-max\n temp-rmsdet-max\n"
			 " temp-ocxo-max\n temp-tx-max\n temp-pa-max\n volt-supply-max\n"
			 " pwr-supply-max\n pwr-pa-max\n vswr-max\n serial-nr\n hours-running\n"
			 " boot-count\n";

// The names -h lists, in its order, each with a value; the board holds gps-fix and key too.
const std::vector<std::pair<const char *, std::string>> listed = {
	{"temp-supply-max", "85"}, {"temp-soc-max", "90"}, {"temp-fpga-max", "95"},
	{"temp-rmsdet-max", "-40"}, {"temp-ocxo-max", "0"}, {"temp-tx-max", "65535"},
	{"temp-pa-max", "-1"}, {"volt-supply-max", "2147483647"}, {"pwr-supply-max", "-2147483648"},
	{"pwr-pa-max", "254"}, {"vswr-max", "7"}, {"serial-nr", "1234567"},
	{"hours-running", "1000"}, {"boot-count", "3"}};

// A failed read of a listed parameter: the file's bytes (or none) and the code it gives.
struct bad {
	const char *name;
	std::optional<std::string> bytes;
	int code;
};

const std::vector<bad> broken = {{"vswr-max", "abc", -5}, {"serial-nr", missing, -2},
				 {"boot-count", "", -5}};
const std::string broken_err = "vswr-max: Error -5\nserial-nr: Error -2\nboot-count: Error -5\n";

const bad *find(const std::vector<bad> &bads, const char *name)
{
	for (const auto &b : bads)
		if (std::strcmp(b.name, name) == 0)
			return &b;
	return nullptr;
}

std::vector<file> board(const std::vector<bad> &bads = {})
{
	std::vector<file> files = {{"gps-fix", "12"}, {"key", "5"}};
	for (const auto &[name, value] : listed) {
		const bad *b = find(bads, name);
		files.push_back({name, b ? b->bytes : value});
	}
	return files;
}

std::vector<bad> none_readable()
{
	std::vector<bad> all;
	for (const auto &l : listed)
		all.push_back({l.first, missing, -2});
	return all;
}

std::string errors_of(const std::vector<bad> &bads)
{
	std::string s;
	for (const auto &l : listed)
		if (const bad *b = find(bads, l.first))
			s += std::string(b->name) + ": Error " + std::to_string(b->code) + "\n";
	return s;
}

// The object of a dump of board(bads): every listed parameter in its order.
std::string dump_json(const std::vector<bad> &bads = {})
{
	std::string values, codes;
	for (const auto &[name, value] : listed) {
		if (const bad *b = find(bads, name))
			codes += (codes.empty() ? "\"" : ",\"") + std::string(name) + "\":" + std::to_string(b->code);
		else
			values += (values.empty() ? "\"" : ",\"") + std::string(name) + "\":" + value;
	}
	return "{\"parameters\":{" + values + "},\"unreadable\":{" + codes + "}}\n";
}

const std::string values_head = "# HELP trelbts_parameter Value of a parameter of the board.\n"
				"# TYPE trelbts_parameter gauge\n";
const std::string errors_head = "# HELP trelbts_parameter_read_error Error code (a negated errno) "
				"of a parameter that could not be read.\n"
				"# TYPE trelbts_parameter_read_error gauge\n";

// The metrics of a dump of board(bads).
std::string dump_metrics(const std::vector<bad> &bads = {})
{
	std::string values, codes;
	for (const auto &[name, value] : listed) {
		if (const bad *b = find(bads, name))
			codes += "trelbts_parameter_read_error{name=\"" + std::string(name) + "\"} " +
				 std::to_string(b->code) + "\n";
		else
			values += "trelbts_parameter{name=\"" + std::string(name) + "\"} " + value + "\n";
	}
	return (values.empty() ? "" : values_head + values) + (codes.empty() ? "" : errors_head + codes);
}

// The provisioning file of the cases below; it lives beside the parameter files.
const std::string batch = scratch::path("batch").string();
const std::string at = batch + ":";
std::vector<file> with(std::vector<file> f, std::string bytes)
{
	f.push_back({"batch", std::move(bytes)});
	return f;
}

const std::string full_dump =
	R"({"parameters":{"temp-supply-max":85,"temp-soc-max":90,"temp-fpga-max":95,)"
	R"("temp-rmsdet-max":-40,"temp-ocxo-max":0,"temp-tx-max":65535,"temp-pa-max":-1,)"
	R"("volt-supply-max":2147483647,"pwr-supply-max":-2147483648,"pwr-pa-max":254,)"
	R"("vswr-max":7,"serial-nr":1234567,"hours-running":1000,"boot-count":3},"unreadable":{}})"
	"\n";

// -J with a read, --all and --all NAME...: the values and the codes of what was not read.
const tool_case read_cases[] = {
	{"a read", {{"serial-nr", "42"}}, {"-J", "serial-nr"},
	 R"({"parameters":{"serial-nr":42},"unreadable":{}})" "\n", "", 0, {{"serial-nr", "42"}}},
	{"long option after the name", {{"serial-nr", "42"}}, {"serial-nr", "--json"},
	 R"({"parameters":{"serial-nr":42},"unreadable":{}})" "\n", "", 0, {}},
	{"--j is -J", {{"serial-nr", "42"}}, {"--j", "serial-nr"},
	 R"({"parameters":{"serial-nr":42},"unreadable":{}})" "\n", "", 0, {}},
	{"a failed read", {}, {"-J", "serial-nr"}, R"({"parameters":{},"unreadable":{"serial-nr":-2}})" "\n",
	 "Error -2\n", 1, {{"serial-nr", missing}}},
	{"a file that holds no number", {{"boot-count", ""}}, {"-J", "boot-count"},
	 R"({"parameters":{},"unreadable":{"boot-count":-5}})" "\n", "Error -5\n", 1, {}},
	{"the ends of an int", {{"hours-running", "-2147483648"}}, {"-J", "hours-running"},
	 R"({"parameters":{"hours-running":-2147483648},"unreadable":{}})" "\n", "", 0, {}},
	{"the key by name", {{"key", "17"}}, {"-J", "key"},
	 R"({"parameters":{"key":17},"unreadable":{}})" "\n", "", 0, {}},
	{"only the first name is read", board(), {"-J", "serial-nr", "boot-count"},
	 R"({"parameters":{"serial-nr":1234567},"unreadable":{}})" "\n", "", 0, {}},
	{"-q and -n leave the object", board(), {"-q", "-n", "-J", "boot-count"},
	 R"({"parameters":{"boot-count":3},"unreadable":{}})" "\n", "", 0, {}},
	{"the dump", board(), {"-J", "-a"}, full_dump, "", 0, board()},
	{"the dump, long options", board(), {"--all", "--json"}, full_dump, "", 0, {}},
	{"a dump of some", board(broken), {"-J", "--all"}, dump_json(broken), broken_err, 1, {}},
	{"a dump of none", {}, {"-aJ"}, dump_json(none_readable()), errors_of(none_readable()), 1, {}},
	{"names in the order given", board(), {"-J", "-a", "key", "boot-count", "gps-fix"},
	 R"({"parameters":{"key":5,"boot-count":3,"gps-fix":12},"unreadable":{}})" "\n", "", 0, {}},
	{"a name given twice, once", board(), {"-J", "-a", "boot-count", "serial-nr", "boot-count"},
	 R"({"parameters":{"boot-count":3,"serial-nr":1234567},"unreadable":{}})" "\n", "", 0, {}},
	{"names that cannot be read, in the order given", board(broken),
	 {"-J", "-a", "boot-count", "temp-pa-max", "vswr-max"},
	 R"({"parameters":{"temp-pa-max":-1},"unreadable":{"boot-count":-5,"vswr-max":-5}})" "\n",
	 "boot-count: Error -5\nvswr-max: Error -5\n", 1, {}},
};
INSTANTIATE_TEST_SUITE_P(Read, Data, testing::ValuesIn(read_cases), case_name);

// -J with --check: differences and unreadable parameters in the file's order.
const std::vector<file> checked = {{"serial-nr", "abc"}, {"boot-count", ""}, {"temp-pa-max", "1"},
				   {"vswr-max", "7"}, {"key", "7"}, {"gps-fix", "-300"}};
const tool_case check_cases[] = {
	{"a board that matches", with(checked, "vswr-max=7\ngps-fix=-300\nkey=7\n"), {"-J", "-c", batch},
	 R"({"match":true,"differences":{},"unreadable":{}})" "\n", "", 0, {}},
	{"differences in the file's order", with(checked, "vswr-max=8\ngps-fix=-300\ntemp-pa-max=2\n"),
	 {"--check", batch, "-J"},
	 R"({"match":false,"differences":{"vswr-max":{"want":8,"have":7},"temp-pa-max":{"want":2,"have":1}},"unreadable":{}})"
	 "\n",
	 "", 1, {}},
	{"unreadable parameters in the file's order, each in its place",
	 with(checked, "temp-pa-max=2\nserial-nr=1\nhours-running=1\nboot-count=0\n"), {"-J", "-c", batch},
	 R"({"match":false,"differences":{"temp-pa-max":{"want":2,"have":1}},"unreadable":{"serial-nr":-5,"hours-running":-2,"boot-count":-5}})"
	 "\n",
	 "serial-nr: Error -5\nhours-running: Error -2\nboot-count: Error -5\n", 1, {}},
	{"no match where a parameter cannot be read", with(checked, "vswr-max=7\nserial-nr=1\n"),
	 {"-J", "-c", batch}, R"({"match":false,"differences":{},"unreadable":{"serial-nr":-5}})" "\n",
	 "serial-nr: Error -5\n", 1, {}},
	{"the key's values are not printed", with(checked, "key=424242\nvswr-max=6\n"), {"-J", "-c", batch},
	 R"({"match":false,"differences":{"key":{},"vswr-max":{"want":6,"have":7}},"unreadable":{}})" "\n",
	 "", 1, {{"key", "7"}}},
	{"an unreadable key", with({{"key", "\x01secret"}}, "key=1\n"), {"-J", "-c", batch},
	 R"({"match":false,"differences":{},"unreadable":{"key":-5}})" "\n", "key: Error -5\n", 1, {}},
	{"-q leaves the object", with(checked, "vswr-max=8\n"), {"-q", "-J", "-c", batch},
	 R"({"match":false,"differences":{"vswr-max":{"want":8,"have":7}},"unreadable":{}})" "\n", "", 1,
	 {}},
	{"a problem of the text prints no object", with(checked, "vswr-max=7\nfoo=2\n"), {"-J", "-c", batch},
	 "", at + "2: unknown name `foo'\n", 2, {}},
	{"nothing to check prints no object", with(checked, "# nothing\n"), {"-J", "-c", batch}, "",
	 batch + ": no parameter to check\n", 2, {}},
	{"a missing file prints no object", checked, {"-J", "-c", batch}, "",
	 batch + ": " + std::strerror(ENOENT) + "\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Check, Data, testing::ValuesIn(check_cases), case_name);

// -J with -w and --file: what was written and what was left as it was, in the run's order.
const std::vector<file> partly_done = {{"serial-nr", "42"}, {"temp-pa-max", "255"}, {"boot-count", "7"}};
const std::string three = "temp-pa-max=85\nserial-nr=42\nboot-count=7\n";
const tool_case write_cases[] = {
	{"a write", {{"serial-nr", "-1"}}, {"-J", "-w", "42", "serial-nr"},
	 R"({"written":["serial-nr"],"unchanged":[]})" "\n", "", 0, {{"serial-nr", "42"}}},
	{"a write of the key", {{"key", "-1"}}, {"-w", "424242", "key", "-J"},
	 R"({"written":["key"],"unchanged":[]})" "\n", "", 0, {{"key", "424242"}}},
	{"a refused write", {{"serial-nr", "0"}}, {"-J", "-w", "42", "serial-nr"},
	 R"({"written":[],"unchanged":[]})" "\n", set, 1, {{"serial-nr", "0"}}},
	{"a write of a missing file", {}, {"-J", "-w", "42", "serial-nr"},
	 R"({"written":[],"unchanged":[]})" "\n", "Error -2\n", 1, {{"serial-nr", missing}}},
	{"a bad value prints no object", {{"serial-nr", "-1"}}, {"-J", "-w", "4x", "serial-nr"}, "",
	 "`4x' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"a dry run", {{"serial-nr", "-1"}}, {"-J", "-n", "-w", "42", "serial-nr"},
	 R"({"would_write":["serial-nr"],"unchanged":[]})" "\n", "", 0, {{"serial-nr", "-1"}}},
	{"a refused dry run", {{"serial-nr", "0"}}, {"-J", "-n", "-w", "42", "serial-nr"},
	 R"({"would_write":[],"unchanged":[]})" "\n", set, 1, {{"serial-nr", "0"}}},
	{"-q leaves the object", {{"serial-nr", "-1"}}, {"-qJ", "-w", "42", "serial-nr"},
	 R"({"written":["serial-nr"],"unchanged":[]})" "\n", "", 0, {{"serial-nr", "42"}}},
	{"the override's notice goes to stderr", {{"serial-nr", "0"}},
	 {"--void-warranty", "-J", "-w", "7", "serial-nr"}, R"({"written":["serial-nr"],"unchanged":[]})" "\n",
	 warns, 0, {{"serial-nr", "7"}}},
	{"the notice goes to stderr for a -J after it, at every mention", {{"serial-nr", "0"}},
	 {"--void-warranty", "-w", "7", "--void", "serial-nr", "--json"},
	 R"({"written":["serial-nr"],"unchanged":[]})" "\n", warns + warns, 0, {{"serial-nr", "7"}}},
	{"the notice comes before the errors", {}, {"--void-warranty", "-J", "-w", "7", "serial-nr"},
	 R"({"written":[],"unchanged":[]})" "\n", warns + "Error -2\n", 1, {}},
	{"a run", with(partly_done, three), {"-J", "-f", batch},
	 R"({"written":["temp-pa-max"],"unchanged":["serial-nr","boot-count"]})" "\n", "", 0,
	 {{"temp-pa-max", "85"}, {"serial-nr", "42"}, {"boot-count", "7"}}},
	{"a dry run of a file", with(partly_done, three), {"-J", "-n", "-f", batch},
	 R"({"would_write":["temp-pa-max"],"unchanged":["serial-nr","boot-count"]})" "\n", "", 0,
	 partly_done},
	{"a refused run lists nothing", with(partly_done, "temp-pa-max=85\nserial-nr=42\nboot-count=9\n"),
	 {"-J", "-f", batch}, R"({"written":[],"unchanged":[]})" "\n",
	 "boot-count: Parameter is already set!\n", 1, partly_done},
	{"a refused dry run lists nothing", with(partly_done, "serial-nr=42\nboot-count=9\n"),
	 {"-J", "-n", "-f", batch}, R"({"would_write":[],"unchanged":[]})" "\n",
	 "boot-count: Parameter is already set!\n", 1, partly_done},
	{"a run that cannot read a parameter lists nothing", with(partly_done, "temp-pa-max=85\nvswr-max=1\n"),
	 {"-J", "-f", batch}, R"({"written":[],"unchanged":[]})" "\n", "vswr-max: Error -2\n", 1,
	 partly_done},
	{"the key in a run", with({{"key", "-1"}, {"serial-nr", "42"}}, "serial-nr=42\nkey=424242\n"),
	 {"-J", "-f", batch}, R"({"written":["key"],"unchanged":["serial-nr"]})" "\n", "", 0,
	 {{"key", "424242"}}},
	{"an empty file", with(partly_done, ""), {"-J", "-f", batch}, R"({"written":[],"unchanged":[]})" "\n",
	 "", 0, partly_done},
	{"an override run", with({{"serial-nr", "3"}}, "serial-nr=5\n"), {"--void-warranty", "-J", "-f", batch},
	 R"({"written":["serial-nr"],"unchanged":[]})" "\n", warns, 0, {{"serial-nr", "5"}}},
	{"a problem of the text prints no object", with(partly_done, "temp-pa-max=85\nserial-nr=4x\n"),
	 {"-J", "-f", batch}, "", at + "2: bad value `4x'\n", 2, partly_done},
	{"a missing file prints no object", partly_done, {"-J", "-f", batch}, "",
	 batch + ": " + std::strerror(ENOENT) + "\n", 2, partly_done},
	{"a name with the file prints no object", with(partly_done, three), {"-J", "-f", batch, "serial-nr"},
	 "", "--file takes no parameter name\n", 2, partly_done},
};
INSTANTIATE_TEST_SUITE_P(Write, Data, testing::ValuesIn(write_cases), case_name);

// -J -V: the version, the directory built in and every name; -J and usage.
const std::string version_json =
	R"({"version":")" TRELBTS_VERSION R"(","parameter_directory":")" TRELBTS_TEST_PAR_DIR
	R"(","parameters":["temp-supply-max","temp-soc-max","temp-fpga-max","temp-rmsdet-max",)"
	R"("temp-ocxo-max","temp-tx-max","temp-pa-max","volt-supply-max","pwr-supply-max",)"
	R"("pwr-pa-max","vswr-max","gps-fix","serial-nr","hours-running","boot-count","key"]})"
	"\n";
const tool_case usage_cases[] = {
	{"the version", {}, {"-J", "-V"}, version_json, "", 0, {}},
	{"the version, long options", {}, {"--version", "--json"}, version_json, "", 0, {}},
	{"-J counts after -V", {}, {"-V", "-J"}, version_json, "", 0, {}},
	{"the version with the notice", {}, {"--void-warranty", "-JV"}, version_json, warns, 0, {}},
	{"the version reads and writes nothing", {{"serial-nr", "-1"}}, {"-J", "-w", "5", "serial-nr", "-V"},
	 version_json, "", 0, {{"serial-nr", "-1"}}},
	{"help is unchanged", {}, {"-J", "-h"}, help, "", 2, {}},
	{"help after the notice is unchanged", {}, {"--void-warranty", "-J", "-h"}, warns + help, "", 2, {}},
	{"no name", {}, {"-J"}, "", no_name, 2, {}},
	{"an unknown name", {}, {"-J", "foo"}, "", "`foo' is not a valid parameter\n", 2, {}},
	{"an unknown option", {}, {"-J", "-x"}, "", "trelbts-util: invalid option -- 'x'\n", 2, {}},
	{"the notice before an unknown option", {}, {"--void-warranty", "-x", "-J"}, "",
	 warns + "trelbts-util: invalid option -- 'x'\n", 2, {}},
	{"-J takes no value", {}, {"--json=1", "serial-nr"}, "",
	 "trelbts-util: option '--json' doesn't allow an argument\n", 2, {}},
	{"-J as the value of -w", {{"serial-nr", "-1"}}, {"-w", "-J", "serial-nr"}, "",
	 "`-J' is not a valid value\n", 2, {{"serial-nr", "-1"}}},
	{"-J after a double dash is a name", {}, {"--", "-J"}, "", "`-J' is not a valid parameter\n", 2, {}},
	{"-J after a double dash, as a name, with the notice", {}, {"--void-warranty", "--", "-J"},
	 warns, "`-J' is not a valid parameter\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Usage, Data, testing::ValuesIn(usage_cases), case_name);

// --all NAME...: NAME=VALUE for each name, in the order given, as one moment of the board.
const tool_case names_cases[] = {
	{"names in the order given", board(), {"-a", "boot-count", "serial-nr"},
	 "boot-count=3\nserial-nr=1234567\n", "", 0, board()},
	{"long form", board(), {"--all", "vswr-max"}, "vswr-max=7\n", "", 0, {}},
	{"names before the option", board(), {"serial-nr", "-a", "boot-count"},
	 "serial-nr=1234567\nboot-count=3\n", "", 0, {}},
	{"a name given twice, once at its first place", board(),
	 {"-a", "boot-count", "serial-nr", "boot-count", "serial-nr"}, "boot-count=3\nserial-nr=1234567\n",
	 "", 0, {}},
	{"gps-fix and key by name", board(), {"-a", "key", "gps-fix"}, "key=5\ngps-fix=12\n", "", 0, {}},
	{"every name", board(),
	 {"-a", "temp-supply-max", "temp-soc-max", "temp-fpga-max", "temp-rmsdet-max", "temp-ocxo-max",
	  "temp-tx-max", "temp-pa-max", "volt-supply-max", "pwr-supply-max", "pwr-pa-max", "vswr-max",
	  "gps-fix", "serial-nr", "hours-running", "boot-count", "key"},
	 "temp-supply-max=85\ntemp-soc-max=90\ntemp-fpga-max=95\ntemp-rmsdet-max=-40\n"
	 "temp-ocxo-max=0\ntemp-tx-max=65535\ntemp-pa-max=-1\nvolt-supply-max=2147483647\n"
	 "pwr-supply-max=-2147483648\npwr-pa-max=254\nvswr-max=7\ngps-fix=12\nserial-nr=1234567\n"
	 "hours-running=1000\nboot-count=3\nkey=5\n",
	 "", 0, {}},
	{"a name that cannot be read, in its place", board(broken), {"-a", "boot-count", "temp-pa-max", "serial-nr"},
	 "temp-pa-max=-1\n", "boot-count: Error -5\nserial-nr: Error -2\n", 1, {}},
	{"a key that holds bytes", {{"key", "\x01secret"}}, {"-a", "key"}, "", "key: Error -5\n", 1, {}},
	{"a name that is no parameter, before anything is read", board(), {"-a", "serial-nr", "foo"}, "",
	 "`foo' is not a valid parameter\n", 2, {}},
	{"the first such name", board(), {"-a", "foo", "bar"}, "", "`foo' is not a valid parameter\n", 2, {}},
	{"an empty name", board(), {"-a", ""}, "", "`' is not a valid parameter\n", 2, {}},
	{"a name after a double dash", board(), {"-a", "--", "-r"}, "", "`-r' is not a valid parameter\n", 2,
	 {}},
	{"names after a double dash", board(), {"-a", "--", "serial-nr"}, "serial-nr=1234567\n", "", 0, {}},
	{"the last action decides", board(), {"-a", "boot-count", "serial-nr", "-r"}, "3\n", "", 0, {}},
	{"a read after --all still reads the first name only", board(), {"-a", "-r", "serial-nr", "foo"},
	 "1234567\n", "", 0, {}},
	{"--all takes no value", board(), {"--all=serial-nr"}, "",
	 "trelbts-util: option '--all' doesn't allow an argument\n", 2, {}},
	{"the notice first", board(), {"--void-warranty", "-a", "serial-nr"}, warns + "serial-nr=1234567\n",
	 "", 0, board()},
	{"-q and -n leave the lines", board(), {"-q", "-n", "-a", "serial-nr"}, "serial-nr=1234567\n", "",
	 0, board()},
};
INSTANTIATE_TEST_SUITE_P(Names, Data, testing::ValuesIn(names_cases), case_name);

// --prometheus [NAME...]: --all's parameters and statuses, as metrics; never the key.
const tool_case metrics_cases[] = {
	{"the board", board(), {"--prometheus"}, dump_metrics(), "", 0, board()},
	{"names", board(), {"--prometheus", "boot-count", "gps-fix", "serial-nr", "boot-count"},
	 values_head +
		 "trelbts_parameter{name=\"boot-count\"} 3\n"
		 "trelbts_parameter{name=\"gps-fix\"} 12\n"
		 "trelbts_parameter{name=\"serial-nr\"} 1234567\n",
	 "", 0, {}},
	{"some cannot be read", board(broken), {"--prometheus"}, dump_metrics(broken), broken_err, 1, {}},
	{"none can be read", {}, {"--prometheus"}, dump_metrics(none_readable()),
	 errors_of(none_readable()), 1, {}},
	{"named ones that cannot be read", board(broken), {"--prometheus", "vswr-max", "temp-pa-max"},
	 values_head + "trelbts_parameter{name=\"temp-pa-max\"} -1\n" + errors_head +
		 "trelbts_parameter_read_error{name=\"vswr-max\"} -5\n",
	 "vswr-max: Error -5\n", 1, {}},
	{"the key prints no sample", board(), {"--prometheus", "key"}, "", "", 0, {}},
	{"the key is left out", board(), {"--prometheus", "key", "boot-count"},
	 values_head + "trelbts_parameter{name=\"boot-count\"} 3\n", "", 0, {}},
	{"an unreadable key counts for nothing", {{"key", "\x01secret"}, {"boot-count", "3"}},
	 {"--prometheus", "boot-count", "key"}, values_head + "trelbts_parameter{name=\"boot-count\"} 3\n",
	 "", 0, {}},
	{"a name that is no parameter", board(), {"--prometheus", "key", "foo"}, "",
	 "`foo' is not a valid parameter\n", 2, {}},
	{"-J, -q and -n change nothing", board(broken), {"-J", "-q", "-n", "--prometheus"},
	 dump_metrics(broken), broken_err, 1, {}},
	{"the notice goes to stderr", board(), {"--void-warranty", "--prometheus", "boot-count"},
	 values_head + "trelbts_parameter{name=\"boot-count\"} 3\n", warns, 0, {}},
	{"--p is --prometheus", board(), {"--p", "boot-count"},
	 values_head + "trelbts_parameter{name=\"boot-count\"} 3\n", "", 0, {}},
	{"the last action decides", board(), {"--prometheus", "-a", "boot-count"}, "boot-count=3\n", "", 0, {}},
	{"the last action decides, the other way", board(), {"-a", "--prometheus", "boot-count"},
	 values_head + "trelbts_parameter{name=\"boot-count\"} 3\n", "", 0, {}},
	{"--prometheus takes no value", board(), {"--prometheus=boot-count"}, "",
	 "trelbts-util: option '--prometheus' doesn't allow an argument\n", 2, {}},
};
INSTANTIATE_TEST_SUITE_P(Metrics, Data, testing::ValuesIn(metrics_cases), case_name);

// Stderr and the status are as without -J, with every notice moved there ahead of the
// rest; stdout is one object on one line, or nothing where the status is 2. Each run
// starts from the same files and leaves the same files.
struct mirror_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
};
void PrintTo(const mirror_case &c, std::ostream *os) { *os << c.what; }
class Mirror : public scratch::Dir, public testing::WithParamInterface<mirror_case> {};

std::vector<std::string> sorted_files()
{
	std::vector<std::string> got;
	for (const auto &e : fs::directory_iterator(scratch::dir)) {
		const std::string name = e.path().filename().string();
		got.push_back(name + "=" + scratch::get(name).value_or("?"));
	}
	std::sort(got.begin(), got.end());
	return got;
}

TEST_P(Mirror, StderrAndStatusAsWithoutIt)
{
	const mirror_case &c = GetParam();
	SetUp();
	put_files(c.before);
	const result plain = tool(c.args);
	const std::vector<std::string> plain_after = sorted_files();

	SetUp();
	put_files(c.before);
	std::vector<std::string> args = c.args;
	args.insert(args.begin(), "-J");
	const result json = tool(args);
	EXPECT_EQ(sorted_files(), plain_after);

	std::string notices;
	for (std::string_view out = plain.out; out.substr(0, warns.size()) == warns;
	     out.remove_prefix(warns.size()))
		notices += warns;
	EXPECT_EQ(json.err, notices + plain.err);
	EXPECT_EQ(json.status, plain.status);
	if (plain.status == 2) {
		EXPECT_EQ(json.out, "");
	} else {
		ASSERT_GE(json.out.size(), 3u);
		EXPECT_EQ(json.out.front(), '{');
		EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
		EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
	}
}

const mirror_case mirror_cases[] = {
	{"a read", board(), {"serial-nr"}},
	{"a failed read", {}, {"serial-nr"}},
	{"a dump of some", board(broken), {"-a"}},
	{"names", board(broken), {"-a", "serial-nr", "key", "vswr-max"}},
	{"a bad name", board(), {"-a", "serial-nr", "foo"}},
	{"a check", with(checked, "temp-pa-max=2\nserial-nr=1\nkey=1\nvswr-max=7\n"), {"-c", batch}},
	{"a check of nothing", with(checked, "\n"), {"-c", batch}},
	{"a check with problems", with(checked, "\xef\xbb\xbfvswr-max=7\nboot-count=1 \n"), {"-c", batch}},
	{"a write", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr"}},
	{"an override", {{"serial-nr", "5"}}, {"--void-warranty", "-w", "6", "serial-nr", "--vo"}},
	{"a refusal", {{"serial-nr", "5"}}, {"-w", "6", "serial-nr"}},
	{"a refusal after the notice", {{"serial-nr", "5"}, {"key", "x"}},
	 {"-w", "6", "key", "--void-warranty"}},
	{"a run", with(partly_done, three), {"-f", batch}},
	{"a dry run", with(partly_done, three), {"-n", "-f", batch}},
	{"a refused run", with(partly_done, "boot-count=1\nserial-nr=43\n"), {"-f", batch}},
	{"a run with problems", with(partly_done, "boot-count\nserial-nr=43\nfoo=1\n"), {"-f", batch}},
	{"the version", {}, {"--void-warranty", "-V"}},
	{"a usage error", {}, {"--void-warranty", "-w"}},
};
INSTANTIATE_TEST_SUITE_P(Runs, Mirror, testing::ValuesIn(mirror_cases),
			 [](const testing::TestParamInfo<mirror_case> &i) {
				 std::string s;
				 for (const char *p = i.param.what; *p; ++p)
					 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
				 return s;
			 });

class Board : public scratch::Dir {};

// Output that cannot be written turns a success into a failure, with -J and the metrics.
TEST_F(Board, UnwritableOutputFailsARun)
{
	const std::string no_space = std::string("Failed to write standard output: ") + std::strerror(ENOSPC) + "\n";
	for (const auto &args : std::vector<std::vector<std::string>>{
		     {"-J", "serial-nr"}, {"-J", "-a"}, {"--prometheus"}, {"-J", "-V"}}) {
		SCOPED_TRACE(args.back());
		check({"to a full device", board(), args, "", no_space, 1, {}}, out::full);
	}
	check({"a write to a full device", {{"serial-nr", "-1"}}, {"-J", "-w", "3", "serial-nr"}, "",
	       no_space, 1, {{"serial-nr", "3"}}},
	      out::full);
}

// Two names of one file: the run is refused before any wait, and lists nothing.
TEST_F(Board, TwoNamesOfOneFileListNothing)
{
	scratch::put("boot-count", "-1");
	fs::create_hard_link(scratch::path("boot-count"), scratch::path("temp-soc-max"));
	scratch::put("batch", "boot-count=3\ntemp-soc-max=4\n");
	for (const char *dry : {"-f", "-nf"})
		check({dry, {}, {"-J", dry, batch}, dry[1] == 'n' ? R"({"would_write":[],"unchanged":[]})" "\n"
								  : R"({"written":[],"unchanged":[]})" "\n",
		       "temp-soc-max: same file as boot-count\n", 1, {{"boot-count", "-1"}}});
	// Read, two names of one file are two names: both are printed.
	check({"read", {}, {"-a", "temp-soc-max", "boot-count"}, "temp-soc-max=-1\nboot-count=-1\n", "", 0,
	       {}});
}

// True once the child has the file open.
bool has_open(pid_t pid, const fs::path &file)
{
	std::error_code ec;
	for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
		std::error_code rc;
		if (fs::equivalent(e.path(), file, rc))
			return true;
	}
	return false;
}

// True while someone else holds a lock on the file that keeps a writer out.
bool locked(const char *name)
{
	const int fd = open(scratch::path(name).c_str(), O_RDONLY | O_CLOEXEC);
	const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
	close(fd);
	return held;
}

// The names of --all and --prometheus are read as one moment: while the run waits for
// the lock of one, it holds the lock of the other, and what it prints is what the holder
// left.
TEST_F(Board, NamesAreReadUnderLocksHeldTogether)
{
	for (const auto &args : std::vector<std::vector<std::string>>{
		     {"-a", "boot-count", "serial-nr"}, {"--prometheus", "boot-count", "serial-nr"}}) {
		SCOPED_TRACE(args[0]);
		scratch::put("serial-nr", "7");
		scratch::put("boot-count", "-1");
		const int holder = open(scratch::path("boot-count").c_str(), O_RDWR | O_CLOEXEC);
		ASSERT_EQ(flock(holder, LOCK_EX), 0);
		std::vector<std::string> words = launcher();
		words.push_back(TRELBTS_TOOL);
		words.insert(words.end(), args.begin(), args.end());
		started s = start(words, nullptr);
		const auto end = std::chrono::steady_clock::now() + 3s;
		while (!(has_open(s.pid, scratch::path("boot-count")) && locked("serial-nr")) &&
		       std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(1ms);
		EXPECT_TRUE(locked("serial-nr")) << "serial-nr is not locked while boot-count is waited for";
		ASSERT_EQ(ftruncate(holder, 0), 0);
		ASSERT_EQ(pwrite(holder, "3", 1, 0), 1);
		close(holder);
		result r = wait(s, 20000);
		EXPECT_EQ(r.out, args[0] == "-a" ? "boot-count=3\nserial-nr=7\n"
						  : values_head + "trelbts_parameter{name=\"boot-count\"} 3\n"
								  "trelbts_parameter{name=\"serial-nr\"} 7\n");
		EXPECT_EQ(r.status, 0);
	}
}

#ifdef TRELBTS_STRACE
// The path the store opens: strace matches a path as the call gives it.
std::string rel_path(const std::string &name) { return TRELBTS_TEST_PAR_DIR "/" + name; }

// What strace says of a relative path it was given, on the traced program's stderr.
std::string without_strace_notes(std::string err)
{
	const std::string note = ": Requested path \"";
	for (size_t at_note; (at_note = err.find(note)) != std::string::npos;) {
		const size_t from = err.rfind('\n', at_note);
		const size_t to = err.find('\n', at_note);
		const size_t begin = from == std::string::npos ? 0 : from + 1;
		err.erase(begin, (to == std::string::npos ? err.size() : to + 1) - begin);
	}
	return err;
}

// A run stopped by a failed write lists what its files hold: the values stored before the
// failure and the failed one where the file holds it (its sync failed), nothing after.
TEST_F(Board, AStoppedRunListsWhatTheFilesHold)
{
	struct stop {
		const char *syscall;
		int error;
		const char *written;
		const char *boot_count; // what a read of the failed parameter prints
	};
	for (const stop &s : {stop{"pwrite64", ENOSPC, R"(["serial-nr"])", "-1\n"},
			      stop{"fsync", EIO, R"(["serial-nr","boot-count"])", "0\n"}}) {
		SCOPED_TRACE(s.syscall);
		scratch::put("serial-nr", "-1");
		scratch::put("boot-count", "-1");
		scratch::put("temp-soc-max", "-1");
		scratch::put("temp-pa-max", "5");
		scratch::put("batch", "temp-pa-max=5\nserial-nr=5\nboot-count=0\ntemp-soc-max=90\n");
		// Under the sanitizers: LeakSanitizer cannot work in a traced process.
		result r = tool({"-J", "-f", batch}, out::pipe,
				{"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", TRELBTS_STRACE, "-f", "-o",
				 "/dev/null", "-P", rel_path("boot-count"), "-e",
				 "inject=" + std::string(s.syscall) + ":error=" + strerrorname_np(s.error) +
					 ":when=1",
				 "--"});
		EXPECT_EQ(r.out, std::string(R"({"written":)") + s.written + R"(,"unchanged":["temp-pa-max"]})" "\n");
		EXPECT_EQ(without_strace_notes(r.err), "boot-count: Error " + std::to_string(-s.error) + "\n");
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(scratch::get("serial-nr"), "5");
		EXPECT_EQ(tool({"boot-count"}).out, s.boot_count);
		EXPECT_EQ(scratch::get("temp-soc-max"), "-1");
	}
}
#endif

} // namespace
