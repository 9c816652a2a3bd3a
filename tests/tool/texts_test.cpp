// SPDX-License-Identifier: MIT
// The texts that users and scripts read, pinned byte for byte: each row's outputs are the
// files of tests/expected/texts/Pinned/, the one place that spells each of them out, so
// that a text changed in the tool fails here until it is blessed, and its manual page and
// its readers change with it. The page's own examples of output are checked against the
// expected files too.
#include <algorithm>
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

// Found by GoogleTest through the namespace of pinned, so it has to stay beside that type; a
// failing row then shows as its name.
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

// The two states a write can meet: serial-nr holds 65535, an erased pattern, and takes a write,
// while boot-count holds 0, which counts as set and is refused without --void-warranty. It has to
// be defined above texts, whose rows copy it while the program's globals are being set up.
const std::vector<file> fresh = {{"serial-nr", "65535"}, {"boot-count", "0"}};
// Adds the text as the provisioning file of the case. files_and_batch takes its list by value, so
// the shared fresh stays as it is for the next row.
std::vector<file> fresh_and(const char *text) { return files_and_batch(fresh, text); }

// clang-format off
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
	{"the key in a dry run", files_and_batch({{"key", "-1"}}, "key=73105\n"),
	 {"-n", "-f", batch}, 0},
	{"the key in a run again", files_and_batch({{"key", "73105"}}, "key=73105\n"),
	 {"-f", batch}, 0},
	{"the key in a check", files_and_batch({{"key", "48213"}}, "key=73105\n"), {"-c", batch},
	 1},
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
	 {{"serial-nr", "1234567"}, {"hours-running", "2"}, {"temp-pa-max", "85"},
	  {"volt-supply-max", "30"}, {"pwr-pa-max", "40"}, {"vswr-max", "3"}},
	 {"--prometheus", "serial-nr", "hours-running", "temp-pa-max", "volt-supply-max",
	  "pwr-pa-max", "vswr-max"},
	 0},
	{"stdout that cannot be written", fresh, {"serial-nr"}, 1, out::full},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Pinned, Texts, testing::ValuesIn(texts),
			 [](const testing::TestParamInfo<pinned> &i) {
				 return test_name(i.param.what);
			 });

// ---- The manual page's examples of output, against the same files.

std::string page()
{
	const std::optional<std::string> text = scratch::read_file(TRELBTS_TOOL_PAGE);
	EXPECT_TRUE(text) << TRELBTS_TOOL_PAGE;
	return text.value_or("");
}

// What a line of roff source shows: its escapes undone, the test build's directory for the
// page's placeholder (the version's placeholder is the files' own).
std::string shown(const std::string &roff)
{
	std::string s;
	for (std::size_t i = 0; i < roff.size(); ++i) {
		if (roff[i] != '\\' || i + 1 == roff.size()) {
			s += roff[i];
			continue;
		}
		const char next = roff[++i];
		if (next == 'e')
			s += '\\';
		else if (next != '&')
			s += next; // \- and any other one-character escape
	}
	const std::string dir = "@TRELBTS_PAR_DIR@";
	for (std::size_t at; (at = s.find(dir)) != std::string::npos;)
		s.replace(at, dir.size(), TRELBTS_TEST_PAR_DIR);
	return s;
}

// The page's section TITLE, before its first subsection.
std::string section_of(const std::string &title)
{
	const std::string text = page();
	const std::size_t from = text.find("\n.Sh " + title + "\n");
	if (from == std::string::npos) {
		ADD_FAILURE() << "no section " << title;
		return "";
	}
	const std::size_t to =
		std::min(text.find("\n.Sh ", from + 1), text.find("\n.Ss ", from + 1));
	return text.substr(from, to - from);
}

// The literal displays of the page's section TITLE, before its first subsection, as shown.
std::vector<std::string> examples(const std::string &title)
{
	const std::string section = section_of(title);
	std::vector<std::string> shown_blocks;
	const std::string begin = "\n.Bd -literal", end = "\n.Ed\n";
	for (std::size_t at = 0; (at = section.find(begin, at)) != std::string::npos;) {
		const std::size_t body = section.find('\n', at + 1) + 1;
		const std::size_t stop = section.find(end, body);
		std::string block;
		for (std::size_t line = body; line <= stop;) {
			const std::size_t nl = section.find('\n', line);
			block += shown(section.substr(line, nl - line)) + "\n";
			line = nl + 1;
		}
		shown_blocks.push_back(block);
		at = stop;
	}
	return shown_blocks;
}

// Whether want, cut short at each "..." of it, is got with something in each cut.
bool same_but_cuts(const std::string &want, const std::string &got)
{
	std::size_t at = 0, from = 0;
	for (std::size_t cut; (cut = want.find("...", from)) != std::string::npos; from = cut + 3) {
		const std::string piece = want.substr(from, cut - from);
		if (from == 0 ? got.compare(0, piece.size(), piece) != 0
			      : (at = got.find(piece, at)) == std::string::npos)
			return false;
		at += piece.size();
	}
	const std::string last = want.substr(from);
	return from == 0 ? got == want
			 : got.size() >= at + last.size() &&
				   got.compare(got.size() - last.size(), last.size(), last) == 0;
}

// Whether each line of want is a line of got, in got's order: an example shortened.
bool lines_of(const std::string &want, const std::string &got)
{
	std::size_t at = 0;
	for (std::size_t from = 0, nl; (nl = want.find('\n', from)) != std::string::npos;
	     from = nl + 1) {
		const std::string line = want.substr(from, nl + 1 - from);
		while (at < got.size() && got.compare(at, line.size(), line) != 0)
			at = got.find('\n', at) == std::string::npos ? got.size()
								     : got.find('\n', at) + 1;
		if (at >= got.size())
			return false;
		at += line.size();
	}
	return true;
}

// Each display of the sections that show the tool's output, in the page's order: the files
// its lines are (one for each line, or one for the whole display), and whether it is
// shortened (lines left out). A line cut short with "..." stands for the rest of it.
struct shown_output {
	const char *section;
	std::vector<const char *> files;
	bool shortened = false;
};

// clang-format off
const shown_output page_examples[] = {
	{"JSON OUTPUT", {"data/JsonRead/names__one_unreadable__as_the_page_shows_them.out"}},
	{"JSON OUTPUT", {"data/JsonCheck/a_difference_and_the_key_s__as_the_page_shows_them.out"}},
	{"JSON OUTPUT",
	 {"data/JsonWrite/a_run_of_a_board_in_part_provisioned__as_the_page_shows_it.out",
	  "data/JsonWrite/a_run_refused_and_unreadable__as_the_page_shows_it.out",
	  "formats/JsonObjects/a_write_that_failed_as_the_page_shows_it.out"}},
	{"JSON OUTPUT", {"data/JsonUsage/the_version.out"}},
	{"METRICS", {"data/Metrics/a_full_board_as_the_page_shows_it__shortened.out"}, true},
};
// clang-format on

TEST(Page, ShowsTheOutputsOfTheExpectedFiles)
{
	if (expected::blessing())
		GTEST_SKIP() << "the files may be half rewritten while they are blessed";
	for (const char *section : {"JSON OUTPUT", "METRICS"}) {
		SCOPED_TRACE(section);
		std::vector<const shown_output *> mine;
		for (const auto &e : page_examples)
			if (std::strcmp(e.section, section) == 0)
				mine.push_back(&e);
		const std::vector<std::string> shown_blocks = examples(section);
		ASSERT_EQ(shown_blocks.size(), mine.size())
			<< "a display that this table does not name";
		for (std::size_t i = 0; i < mine.size(); ++i) {
			std::vector<std::string> parts;
			if (mine[i]->files.size() == 1) {
				parts.push_back(shown_blocks[i]);
			} else {
				for (std::size_t from = 0, nl;
				     (nl = shown_blocks[i].find('\n', from)) != std::string::npos;
				     from = nl + 1)
					parts.push_back(
						shown_blocks[i].substr(from, nl + 1 - from));
			}
			ASSERT_EQ(parts.size(), mine[i]->files.size()) << shown_blocks[i];
			for (std::size_t j = 0; j < parts.size(); ++j) {
				const std::string got =
					expected::text(mine[i]->files[j]).value_or("");
				EXPECT_TRUE(mine[i]->shortened ? lines_of(parts[j], got)
							       : same_but_cuts(parts[j], got))
					<< "the page shows\n"
					<< parts[j] << "where " << mine[i]->files[j] << " holds\n"
					<< got;
			}
		}
	}
}

// The page's list of families is each family that a full board prints, in the order
// printed, with its type and, on the next line, its help text: NAME (TYPE) HELP, one a line.
TEST(Page, ListsTheFamiliesOfAFullBoard)
{
	if (expected::blessing())
		GTEST_SKIP() << "the files may be half rewritten while they are blessed";
	const std::string board =
		expected::text("data/Metrics/each_parameter_seven_times_its_place.out")
			.value_or("");
	std::string printed;
	for (std::size_t at = 0; (at = board.find("# HELP ", at)) != std::string::npos;) {
		const std::size_t name_end = board.find(' ', at + 7),
				  help_end = board.find('\n', at);
		const std::string name = board.substr(at + 7, name_end - at - 7);
		const std::string type_line = "# TYPE " + name + " ";
		ASSERT_EQ(board.compare(help_end + 1, type_line.size(), type_line), 0) << name;
		const std::size_t type_end = board.find('\n', help_end + 1);
		printed += name + " (" +
			   board.substr(help_end + 1 + type_line.size(),
					type_end - help_end - 1 - type_line.size()) +
			   ") " + board.substr(name_end + 1, help_end - name_end - 1) + "\n";
		at = type_end;
	}
	const std::string section = section_of("METRICS"), item = "\n.It Li trelbts_";
	std::string listed;
	for (std::size_t at = 0; (at = section.find(item, at)) != std::string::npos;) {
		const std::size_t end = section.find('\n', at + 1),
				  help_end = section.find('\n', end + 1);
		const std::string head = section.substr(at + 8, end - at - 8); // NAME Pq TYPE
		const std::size_t pq = head.find(" Pq ");
		listed += head.substr(0, pq) + " (" + head.substr(pq + 4) + ") " +
			  shown(section.substr(end + 1, help_end - end - 1)) + "\n";
		at = end;
	}
	EXPECT_NE(printed, "");
	EXPECT_EQ(listed, printed);
}

} // namespace
} // namespace tool_tests
