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
	check(kept_case{p.what, p.before, p.args, p.status, {}}, p.stdout_to, nullptr,
	      p.closed_stdin ? closed_in : none);
}

const std::vector<file> fresh = {{"serial-nr", "65535"}, {"boot-count", "0"}};
std::vector<file> fresh_and(const char *text) { return files_and_batch(fresh, text); }

const pinned texts[] = {
	{"help", {}, {"-h"}, 2},
	{"no name", {}, {}, 2},
	{"not a parameter", {}, {"foo"}, 2},
	{"not a value", fresh, {"-w", "12abc", "serial-nr"}, 2},
	{"a name with --file", {}, {"-f", "x", "serial-nr"}, 2},
	{"a name with --check", {}, {"-c", "x", "serial-nr"}, 2},
	{"a provisioning file that cannot be opened", {}, {"-f", batch}, 2},
	{"a read", fresh, {"serial-nr"}, 0},
	{"a failed read", {}, {"serial-nr"}, 1},
	{"a write", fresh, {"-w", "42", "serial-nr"}, 0},
	{"a refusal", fresh, {"-w", "42", "boot-count"}, 1},
	{"the override", fresh, {"--void-warranty", "-w", "7", "boot-count"}, 0},
	{"a dry run", fresh, {"-n", "-w", "42", "serial-nr"}, 0},
	{"a run again", fresh_and("boot-count=0\n"), {"-f", batch}, 0},
	{"a refusal of a run", fresh_and("boot-count=1\n"), {"-f", batch}, 1},
	{"a failure of a run", fresh_and("vswr-max=1\n"), {"-f", batch}, 1},
	{"two names of one file", fresh_and("boot-count=1\ntemp-soc-max=2\n"), {"-f", batch}, 1,
	 out::pipe, "boot-count"},
	{"a difference", fresh_and("serial-nr=1\n"), {"-c", batch}, 1},
	{"the key in a run", files_and_batch({{"key", "-1"}}, "key=73105\n"), {"-f", batch}, 0},
	{"the key in a dry run", files_and_batch({{"key", "-1"}}, "key=73105\n"), {"-n", "-f", batch}, 0},
	{"the key in a run again", files_and_batch({{"key", "73105"}}, "key=73105\n"), {"-f", batch}, 0},
	{"the key in a check", files_and_batch({{"key", "48213"}}, "key=73105\n"), {"-c", batch}, 1},
	{"the problems of a provisioning file",
	 files_and_batch(fresh, "junk\nnope=1\nserial-nr=1\nserial-nr=2\nboot-count=x\nkey=x\n"
				"temp-pa-max=+0255\n" + std::string(4097, 'a') + "\nvswr-max=3"),
	 {"-f", batch}, 2},
	{"a closed standard input by another name", {}, {"-c", "/dev/stdin"}, 2, out::pipe, nullptr,
	 true},
	{"a check of nothing", fresh_and("# nothing\n"), {"-c", batch}, 2},
	{"the version", {}, {"-V"}, 0},
	{"names", fresh, {"-a", "boot-count", "serial-nr"}, 0},
	{"a read as data", fresh, {"-J", "serial-nr", "--void-warranty"}, 0},
	{"a check as data", fresh_and("serial-nr=1\nkey=2\nboot-count=0\nvswr-max=3\n"),
	 {"-J", "-c", batch}, 1},
	{"a run as data", fresh_and("serial-nr=42\nboot-count=0\n"), {"-J", "-f", batch}, 0},
	{"a dry run as data", fresh, {"-J", "-n", "-w", "42", "serial-nr"}, 0},
	{"the version as data", {}, {"-J", "-V"}, 0},
	{"the metrics", fresh, {"--prometheus", "serial-nr", "vswr-max", "key", "boot-count"}, 1},
	{"the metrics of a provisioned board",
	 {{"serial-nr", "1234567"}, {"hours-running", "2"}, {"temp-pa-max", "85"}, {"volt-supply-max", "30"},
	  {"pwr-pa-max", "40"}, {"vswr-max", "3"}},
	 {"--prometheus", "serial-nr", "hours-running", "temp-pa-max", "volt-supply-max", "pwr-pa-max",
	  "vswr-max"},
	 0},
	{"stdout that cannot be written", fresh, {"serial-nr"}, 1, out::full},
};
INSTANTIATE_TEST_SUITE_P(Pinned, Texts, testing::ValuesIn(texts),
			 [](const testing::TestParamInfo<pinned> &i) { return test_name(i.param.what); });

} // namespace
} // namespace tool_tests
