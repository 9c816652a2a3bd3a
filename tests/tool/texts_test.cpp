// SPDX-License-Identifier: MIT
// The texts that users and scripts read, pinned byte for byte. Every other test takes them
// from the tool's messages.h; this table alone writes them out, so that a text changed in
// the tool fails here until its manual page and its readers change with it.
#include <filesystem>

#include "tool_cases.h"

namespace tool_tests {
namespace {

struct pinned {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	std::string out, err;
	int status;
	run::out stdout_to = run::out::pipe;
	const char *link = nullptr; // temp-soc-max made a link to this parameter
	bool closed_stdin = false;
};

void PrintTo(const pinned &p, std::ostream *os) { *os << p.what; }

class Texts : public scratch::Dir, public testing::WithParamInterface<pinned> {};

TEST_P(Texts, AreTheToolsOwn)
{
	const pinned &p = GetParam();
	if (p.link)
		std::filesystem::create_symlink(p.link, scratch::path("temp-soc-max"));
	check({p.what, p.before, p.args, p.out, p.err, p.status, {}}, p.stdout_to, nullptr,
	      p.closed_stdin ? closed_in : none);
}

std::string names()
{
	std::string s;
	for (const char *name : int_names())
		s += std::string(" ") + name + "\n";
	return s;
}

const std::vector<file> fresh = {{"serial-nr", "65535"}, {"boot-count", "0"}};
std::vector<file> fresh_and(const char *text) { return files_and_batch(fresh, text); }

const pinned texts[] = {
	{"help", {}, {"-h"},
	 "trelbts-util [--void-warranty -r | -w value] param_name\nPossible param names:\n" + names(), "",
	 2},
	{"no name", {}, {}, "", "You must specify the parameter name\n", 2},
	{"not a parameter", {}, {"foo"}, "", "`foo' is not a valid parameter\n", 2},
	{"not a value", fresh, {"-w", "12abc", "serial-nr"}, "", "`12abc' is not a valid value\n", 2},
	{"a name with --file", {}, {"-f", "x", "serial-nr"}, "", "--file takes no parameter name\n", 2},
	{"a name with --check", {}, {"-c", "x", "serial-nr"}, "", "--check takes no parameter name\n", 2},
	{"a provisioning file that cannot be opened", {}, {"-f", batch}, "",
	 batch + ": No such file or directory\n", 2},
	{"a read", fresh, {"serial-nr"}, "65535\n", "", 0},
	{"a failed read", {}, {"serial-nr"}, "", "Error -2\n", 1},
	{"a write", fresh, {"-w", "42", "serial-nr"}, "Success setting serial-nr=42\n", "", 0},
	{"a refusal", fresh, {"-w", "42", "boot-count"}, "", "Parameter is already set!\r\n", 1},
	{"the override", fresh, {"--void-warranty", "-w", "7", "boot-count"},
	 "Will void warranty on write.\nSuccess setting boot-count=7\n", "", 0},
	{"a dry run", fresh, {"-n", "-w", "42", "serial-nr"}, "Would set serial-nr=42\n", "", 0},
	{"a run again", fresh_and("boot-count=0\n"), {"-f", batch}, "Unchanged boot-count=0\n", "", 0},
	{"a refusal of a run", fresh_and("boot-count=1\n"), {"-f", batch}, "",
	 "boot-count: Parameter is already set!\n", 1},
	{"a failure of a run", fresh_and("vswr-max=1\n"), {"-f", batch}, "", "vswr-max: Error -2\n", 1},
	{"two names of one file", fresh_and("boot-count=1\ntemp-soc-max=2\n"), {"-f", batch}, "",
	 "temp-soc-max: same file as boot-count\n", 1, out::pipe, "boot-count"},
	{"a difference", fresh_and("serial-nr=1\n"), {"-c", batch}, "serial-nr: want 1, have 65535\n", "",
	 1},
	{"the key in a run", files_and_batch({{"key", "-1"}}, "key=73105\n"), {"-f", batch},
	 "Success setting key\n", "", 0},
	{"the key in a dry run", files_and_batch({{"key", "-1"}}, "key=73105\n"), {"-n", "-f", batch},
	 "Would set key\n", "", 0},
	{"the key in a run again", files_and_batch({{"key", "73105"}}, "key=73105\n"), {"-f", batch},
	 "Unchanged key\n", "", 0},
	{"the key in a check", files_and_batch({{"key", "48213"}}, "key=73105\n"), {"-c", batch},
	 "key: differs\n", "", 1},
	{"the problems of a provisioning file",
	 files_and_batch(fresh, "junk\nnope=1\nserial-nr=1\nserial-nr=2\nboot-count=x\nkey=x\n"
				"temp-pa-max=+0255\n" + std::string(4097, 'a') + "\nvswr-max=3"),
	 {"-f", batch}, "",
	 at + "1: malformed line\n" + at + "2: unknown name `nope'\n" + at +
		 "4: name given twice (first on line 3)\n" + at + "5: bad value `x'\n" + at +
		 "6: bad value\n" + at + "7: erased pattern `+0255'\n" + at + "8: line too long\n" + at +
		 "9: unfinished line\n",
	 2},
	{"a closed standard input by another name", {}, {"-c", "/dev/stdin"}, "",
	 "/dev/stdin: Bad file descriptor\n", 2, out::pipe, nullptr, true},
	{"a check of nothing", fresh_and("# nothing\n"), {"-c", batch}, "",
	 batch + ": no parameter to check\n", 2},
	{"the version", {}, {"-V"},
	 "trelbts-util " TRELBTS_VERSION "\nparameter directory: " TRELBTS_TEST_PAR_DIR "\n", "", 0},
	{"names", fresh, {"-a", "boot-count", "serial-nr"}, "boot-count=0\nserial-nr=65535\n", "", 0},
	{"a read as data", fresh, {"-J", "serial-nr", "--void-warranty"},
	 "{\"parameters\":{\"serial-nr\":65535},\"unreadable\":{}}\n", "Will void warranty on write.\n", 0},
	{"a check as data", fresh_and("serial-nr=1\nkey=2\nboot-count=0\nvswr-max=3\n"), {"-J", "-c", batch},
	 "{\"match\":false,\"differences\":{\"serial-nr\":{\"want\":1,\"have\":65535}},"
	 "\"unreadable\":{\"key\":-2,\"vswr-max\":-2}}\n",
	 "key: Error -2\nvswr-max: Error -2\n", 1},
	{"a run as data", fresh_and("serial-nr=42\nboot-count=0\n"), {"-J", "-f", batch},
	 "{\"written\":[\"serial-nr\"],\"unchanged\":[\"boot-count\"],\"refused\":{},\"unreadable\":{},\"failed\":{}}\n", "", 0},
	{"a dry run as data", fresh, {"-J", "-n", "-w", "42", "serial-nr"},
	 "{\"would_write\":[\"serial-nr\"],\"unchanged\":[],\"refused\":{},\"unreadable\":{},\"failed\":{}}\n", "", 0},
	{"the version as data", {}, {"-J", "-V"},
	 "{\"version\":\"" TRELBTS_VERSION "\",\"parameter_directory\":\"" TRELBTS_TEST_PAR_DIR "\","
	 "\"parameters\":[" + json_names() + "],\"secret\":[\"key\"]}\n",
	 "", 0},
	{"the metrics", fresh, {"--prometheus", "serial-nr", "vswr-max", "key", "boot-count"},
	 "# HELP trelbts_parameter Value of a parameter of the board.\n"
	 "# TYPE trelbts_parameter gauge\n"
	 "trelbts_parameter{name=\"serial-nr\"} 65535\n"
	 "trelbts_parameter{name=\"boot-count\"} 0\n"
	 "# HELP trelbts_parameter_read_error 1 where a parameter could not be read, with the code of "
	 "its error (a negated errno) as the label code, else 0.\n"
	 "# TYPE trelbts_parameter_read_error gauge\n"
	 "trelbts_parameter_read_error{name=\"serial-nr\"} 0\n"
	 "trelbts_parameter_read_error{name=\"vswr-max\",code=\"-2\"} 1\n"
	 "trelbts_parameter_read_error{name=\"boot-count\"} 0\n"
	 "# HELP trelbts_parameter_erased 1 where a parameter holds an erased pattern (-1, 255 or "
	 "65535, as never written), else 0.\n"
	 "# TYPE trelbts_parameter_erased gauge\n"
	 "trelbts_parameter_erased{name=\"serial-nr\"} 1\n"
	 "trelbts_parameter_erased{name=\"boot-count\"} 0\n"
	 "# HELP trelbts_boots_total Times the board has booted.\n"
	 "# TYPE trelbts_boots_total counter\n"
	 "trelbts_boots_total 0\n"
	 "# HELP trelbts_util_build_info The version of trelbts-util that read the board as the label "
	 "version, the value always 1.\n"
	 "# TYPE trelbts_util_build_info gauge\n"
	 "trelbts_util_build_info{version=\"" TRELBTS_VERSION "\"} 1\n",
	 "vswr-max: Error -2\n", 1},
	{"the metrics of a provisioned board",
	 {{"serial-nr", "1234567"}, {"hours-running", "2"}, {"temp-pa-max", "85"}, {"volt-supply-max", "30"},
	  {"pwr-pa-max", "40"}, {"vswr-max", "3"}},
	 {"--prometheus", "serial-nr", "hours-running", "temp-pa-max", "volt-supply-max", "pwr-pa-max", "vswr-max"},
	 "# HELP trelbts_parameter Value of a parameter of the board.\n"
	 "# TYPE trelbts_parameter gauge\n"
	 "trelbts_parameter{name=\"serial-nr\"} 1234567\n"
	 "trelbts_parameter{name=\"hours-running\"} 2\n"
	 "trelbts_parameter{name=\"temp-pa-max\"} 85\n"
	 "trelbts_parameter{name=\"volt-supply-max\"} 30\n"
	 "trelbts_parameter{name=\"pwr-pa-max\"} 40\n"
	 "trelbts_parameter{name=\"vswr-max\"} 3\n"
	 "# HELP trelbts_parameter_read_error 1 where a parameter could not be read, with the code of "
	 "its error (a negated errno) as the label code, else 0.\n"
	 "# TYPE trelbts_parameter_read_error gauge\n"
	 "trelbts_parameter_read_error{name=\"serial-nr\"} 0\n"
	 "trelbts_parameter_read_error{name=\"hours-running\"} 0\n"
	 "trelbts_parameter_read_error{name=\"temp-pa-max\"} 0\n"
	 "trelbts_parameter_read_error{name=\"volt-supply-max\"} 0\n"
	 "trelbts_parameter_read_error{name=\"pwr-pa-max\"} 0\n"
	 "trelbts_parameter_read_error{name=\"vswr-max\"} 0\n"
	 "# HELP trelbts_parameter_erased 1 where a parameter holds an erased pattern (-1, 255 or "
	 "65535, as never written), else 0.\n"
	 "# TYPE trelbts_parameter_erased gauge\n"
	 "trelbts_parameter_erased{name=\"serial-nr\"} 0\n"
	 "trelbts_parameter_erased{name=\"hours-running\"} 0\n"
	 "trelbts_parameter_erased{name=\"temp-pa-max\"} 0\n"
	 "trelbts_parameter_erased{name=\"volt-supply-max\"} 0\n"
	 "trelbts_parameter_erased{name=\"pwr-pa-max\"} 0\n"
	 "trelbts_parameter_erased{name=\"vswr-max\"} 0\n"
	 "# HELP trelbts_board_info The board's identity: its serial number as the label serial_nr, "
	 "the value always 1.\n"
	 "# TYPE trelbts_board_info gauge\n"
	 "trelbts_board_info{serial_nr=\"1234567\"} 1\n"
	 "# HELP trelbts_running_seconds_total Time the board has run, counted in whole hours.\n"
	 "# TYPE trelbts_running_seconds_total counter\n"
	 "trelbts_running_seconds_total 7200\n"
	 "# HELP trelbts_temperature_limit Temperature limit of the board, in the unit of its class.\n"
	 "# TYPE trelbts_temperature_limit gauge\n"
	 "trelbts_temperature_limit{name=\"temp-pa-max\"} 85\n"
	 "# HELP trelbts_supply_voltage_limit Supply voltage limit of the board, in the unit of its class.\n"
	 "# TYPE trelbts_supply_voltage_limit gauge\n"
	 "trelbts_supply_voltage_limit{name=\"volt-supply-max\"} 30\n"
	 "# HELP trelbts_power_limit Power limit of the board, in the unit of its class.\n"
	 "# TYPE trelbts_power_limit gauge\n"
	 "trelbts_power_limit{name=\"pwr-pa-max\"} 40\n"
	 "# HELP trelbts_vswr_limit VSWR limit of the board, in the unit of its class.\n"
	 "# TYPE trelbts_vswr_limit gauge\n"
	 "trelbts_vswr_limit{name=\"vswr-max\"} 3\n"
	 "# HELP trelbts_util_build_info The version of trelbts-util that read the board as the label "
	 "version, the value always 1.\n"
	 "# TYPE trelbts_util_build_info gauge\n"
	 "trelbts_util_build_info{version=\"" TRELBTS_VERSION "\"} 1\n",
	 "", 0},
	{"stdout that cannot be written", fresh, {"serial-nr"}, "",
	 "Failed to write standard output: No space left on device\n", 1, out::full},
};
INSTANTIATE_TEST_SUITE_P(Pinned, Texts, testing::ValuesIn(texts),
			 [](const testing::TestParamInfo<pinned> &i) { return test_name(i.param.what); });

} // namespace
} // namespace tool_tests
