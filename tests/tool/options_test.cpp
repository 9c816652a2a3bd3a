// SPDX-License-Identifier: MIT
// The options of the manual page and of the bash completion, the abbreviations that the
// page promises and the forms of its SYNOPSIS, held to the parser: its table, its option
// string and getopt_long as the tool calls it. An option added to the table that makes a
// promised abbreviation ambiguous, one without its item in the page, its place in the
// SYNOPSIS or its line in the completion, or one that the page or the completion names and
// the parser does not take, fails here.
#include <getopt.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "say.h"
#include "scratch.h"

namespace {

// Every long option the page's source names (".Fl \-name", "Fl \-wr=5"), without its
// "--" and any "=VALUE".
std::set<std::string> page_options()
{
	const std::string page = scratch::read_file(TRELBTS_TOOL_PAGE).value_or("");
	EXPECT_FALSE(page.empty()) << "cannot read " << TRELBTS_TOOL_PAGE;
	std::set<std::string> found;
	const std::string mark = "Fl \\-"; // mdoc's Fl puts the first dash
	for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
		at += mark.size();
		std::string name;
		for (; at < page.size(); ++at) {
			if (page.compare(at, 2, "\\-") == 0) {
				name += '-';
				++at;
			} else if (std::islower(static_cast<unsigned char>(page[at]))) {
				name += page[at];
			} else {
				break;
			}
		}
		if (!name.empty())
			found.insert(name);
	}
	return found;
}

bool is_full_name(const std::string &name)
{
	const option *o = trelbts::long_option(name.c_str());
	return o && name == o->name;
}

TEST(Options, EveryLongOptionOfThePageIsAcceptedByTheParser)
{
	for (const std::string &name : page_options())
		EXPECT_NE(trelbts::long_option(name.c_str()), nullptr)
			<< "the page names --" << name
			<< ", which the parser takes for none or several";
}

TEST(Options, EveryLongOptionOfTheParserIsInThePage)
{
	const std::set<std::string> page = page_options();
	for (const option *o = trelbts::long_option_table(); o->name; ++o) {
		if (o->name[1] != '\0') { // a one-letter row only settles an abbreviation (--v)
			EXPECT_EQ(page.count(o->name), 1u)
				<< "the page does not name --" << o->name;
		}
	}
}

// What the page promises of abbreviations, each row citing it; with longer, every longer
// prefix of the option too.
struct promise {
	const char *what;
	const char *typed;
	const char *means;
	bool longer;
};

// clang-format off
const promise promised[] = {
	{"any unambiguous prefix: the example", "hel", "help", false},
	{"any unambiguous prefix: the example with a value", "wr", "write", false},
	{"the shortest prefix of --help keeps its meaning", "h", "help", true},
	{"the shortest prefix of --read keeps its meaning", "r", "read", true},
	{"the shortest prefix of --write keeps its meaning", "w", "write", true},
	{"--ve and every longer prefix mean --version", "ve", "version", true},
	{"--v means --void-warranty: its own row", "v", "void-warranty", false},
	{"--vo means --void-warranty", "vo", "void-warranty", true},
	// Unambiguous today, so scripts may use them: a new option must keep their meaning.
	{"the shortest prefix of --all keeps its meaning", "a", "all", true},
	{"the shortest prefix of --check keeps its meaning", "c", "check", true},
	{"the shortest prefix of --dry-run keeps its meaning", "d", "dry-run", true},
	{"the shortest prefix of --file keeps its meaning", "f", "file", true},
	{"the shortest prefix of --json keeps its meaning", "j", "json", true},
	{"the shortest prefix of --prometheus keeps its meaning", "p", "prometheus", true},
	{"the shortest prefix of --quiet keeps its meaning", "q", "quiet", true},
};
// clang-format on

TEST(Options, ThePromisedAbbreviationsMeanWhatThePageSays)
{
	for (const promise &p : promised) {
		SCOPED_TRACE(p.what);
		const option *meant = trelbts::long_option(p.means);
		ASSERT_TRUE(meant && std::string(p.means) == meant->name) << "--" << p.means;
		const std::string full = p.means;
		for (std::string typed = p.typed;
		     typed.size() <= (p.longer ? full.size() : typed.size());
		     typed = full.substr(0, typed.size() + 1)) {
			const option *o = trelbts::long_option(typed.c_str());
			EXPECT_TRUE(o && o->val == meant->val && o->has_arg == meant->has_arg)
				<< "--" << typed << " is "
				<< (o ? std::string("--") + o->name
				      : std::string("unknown or ambiguous"))
				<< ", not --" << p.means;
			if (typed.size() == full.size())
				break;
		}
	}
}

// So that a new option cannot take an abbreviation from an old one unseen.
TEST(Options, EveryOptionOfTheParserHasItsAbbreviationsHere)
{
	for (const option *o = trelbts::long_option_table(); o->name; ++o) {
		if (o->name[1] == '\0') // only settles an abbreviation (--v)
			continue;
		bool found = false;
		for (const promise &p : promised)
			found = found || std::strcmp(o->name, p.means) == 0;
		EXPECT_TRUE(found) << "no row here promises an abbreviation of --" << o->name;
	}
}

TEST(Options, EveryAbbreviationThePageShowsIsPromised)
{
	for (const std::string &name : page_options()) {
		if (is_full_name(name))
			continue;
		bool found = false;
		for (const promise &p : promised)
			found = found || name == p.typed;
		EXPECT_TRUE(found) << "the page shows --" << name << ", which no row here promises";
	}
}

// Every option word of the parser ("--all", "-a"; not a one-letter row, which only settles
// an abbreviation), with the value it returns and whether it takes a value.
struct parser_option {
	int val;
	bool takes_value;
};

std::map<std::string, parser_option> parser_options()
{
	std::map<std::string, parser_option> words;
	for (const option *o = trelbts::long_option_table(); o->name; ++o)
		if (o->name[1] != '\0')
			words["--" + std::string(o->name)] = {o->val,
							      o->has_arg == required_argument};
	for (const char *c = trelbts::short_option_string(); *c; ++c)
		if (*c != ':')
			words["-" + std::string(1, *c)] = {*c, c[1] == ':'};
	return words;
}

// A group of options that the page or the completion speaks of together: a page item
// (".It Fl a , Fl \-all"), or a line of the completion's case ("-a | --all) echo none names
// ;;") with what it says of the value (none, file, value).
struct option_group {
	std::string where;
	std::set<std::string> words;
	std::string value = "?";
};

std::vector<std::string> lines_of(const char *path)
{
	const std::string text = scratch::read_file(path).value_or("");
	EXPECT_FALSE(text.empty()) << "cannot read " << path;
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The items of the page's list of options, from "The options are:" to the next section.
std::vector<option_group> page_items()
{
	std::vector<option_group> items;
	bool in_list = false;
	for (const std::string &line : lines_of(TRELBTS_TOOL_PAGE)) {
		if (line == "The options are:")
			in_list = true;
		else if (line.rfind(".Sh ", 0) == 0)
			in_list = false;
		if (!in_list || line.rfind(".It Fl ", 0) != 0)
			continue;
		option_group item{line, {}};
		std::istringstream words(line);
		for (std::string w, last; words >> w; last = w) {
			if (last != "Fl")
				continue;
			for (std::size_t at; (at = w.find("\\-")) != std::string::npos;)
				w.replace(at, 2, "-");
			item.words.insert("-" + w);
		}
		items.push_back(item);
	}
	EXPECT_FALSE(items.empty()) << "no item of the list of options in the page";
	return items;
}

// The lines of the completion's _trelbts_util_option, "PATTERN | PATTERN) echo VALUE ...".
std::vector<option_group> completion_lines()
{
	std::vector<option_group> groups;
	bool in_function = false;
	for (const std::string &line : lines_of(TRELBTS_COMPLETION)) {
		if (line == "_trelbts_util_option()")
			in_function = true;
		else if (line == "}")
			in_function = false;
		const std::size_t close = line.find(") echo ");
		if (!in_function || line.rfind("\t-", 0) != 0 || close == std::string::npos)
			continue;
		option_group group{line, {}};
		std::istringstream patterns(line.substr(1, close - 1));
		for (std::string w; patterns >> w;)
			if (w != "|")
				group.words.insert(w);
		std::istringstream said(line.substr(close + 7));
		said >> group.value;
		groups.push_back(group);
	}
	EXPECT_FALSE(groups.empty()) << "no option line in the completion";
	return groups;
}

// Each group's options are the parser's; each option of the parser is in exactly one group,
// beside its letter where it has one.
void expect_one_group_each(const char *where, const std::vector<option_group> &groups)
{
	const auto parser = parser_options();
	for (const option_group &g : groups)
		for (const std::string &w : g.words)
			EXPECT_EQ(parser.count(w), 1u)
				<< where << " names " << w
				<< ", which the parser does not take: " << g.where;
	for (const auto &[word, o] : parser) {
		const option_group *found = nullptr;
		for (const option_group &g : groups) {
			if (g.words.count(word) == 0)
				continue;
			EXPECT_EQ(found, nullptr) << word << " has two places in " << where;
			found = &g;
		}
		if (!found) {
			ADD_FAILURE() << where << " has no place for " << word;
			continue;
		}
		const bool has_letter = o.val < 128 && std::isalnum(o.val);
		if (word.size() > 2 && has_letter) {
			EXPECT_EQ(
				found->words.count("-" + std::string(1, static_cast<char>(o.val))),
				1u)
				<< word << " without its letter in " << where << ": "
				<< found->where;
		}
	}
}

TEST(Options, EveryOptionOfTheParserHasItsOwnItemInThePage)
{
	expect_one_group_each("the page's list of options", page_items());
}

TEST(Options, EveryOptionOfTheParserHasItsOwnLineInTheCompletion)
{
	const std::vector<option_group> lines = completion_lines();
	expect_one_group_each("the completion", lines);
	// A line that says an option takes a value (or none) says what the parser does.
	const auto parser = parser_options();
	for (const option_group &g : lines)
		for (const std::string &w : g.words)
			if (parser.count(w)) {
				EXPECT_EQ(g.value != "none", parser.at(w).takes_value)
					<< w << " in the completion: " << g.where;
			}
}

// The completion's lists of words, "long) echo \"--all ...\" ;;", against the parser.
TEST(Options, TheCompletionOffersExactlyTheParsersOptions)
{
	std::set<std::string> offered, wanted;
	for (const std::string &line : lines_of(TRELBTS_COMPLETION))
		for (const char *kind : {"\tlong) echo \"", "\tshort) echo \""})
			if (line.rfind(kind, 0) == 0) {
				std::istringstream words(line.substr(std::strlen(kind)));
				for (std::string w; words >> w && w[0] == '-';)
					offered.insert(w.substr(0, w.find('"')));
			}
	for (const auto &[word, o] : parser_options())
		wanted.insert(word);
	EXPECT_EQ(offered, wanted);
}

// The page's SYNOPSIS, one form per .Nm line: the words of each part, with whether the part
// is optional (.Op) and whether a word is a value (.Ar) that its option takes.
struct synopsis_word {
	std::string text;
	bool is_value = false;
};
struct synopsis_part {
	bool optional = false;
	std::vector<synopsis_word> words; // "-nq", "--void-warranty", "-w", "value", "param_name"
};
struct synopsis_form {
	std::string where;
	std::vector<synopsis_part> parts;
};

std::vector<synopsis_form> synopsis_forms()
{
	std::vector<synopsis_form> forms;
	bool in_synopsis = false;
	for (const std::string &line : lines_of(TRELBTS_TOOL_PAGE)) {
		if (line.rfind(".Sh ", 0) == 0) {
			in_synopsis = line == ".Sh SYNOPSIS";
			continue;
		}
		if (!in_synopsis)
			continue;
		if (line == ".Nm") {
			forms.push_back({".Nm", {}});
			continue;
		}
		EXPECT_FALSE(forms.empty()) << "the SYNOPSIS does not start with .Nm: " << line;
		if (forms.empty())
			return forms;
		forms.back().where += " " + line;
		// ".Op Fl nq", ".Fl w Ar value", ".Op Ar param_name ...": macro and word in turn.
		std::vector<std::string> tokens;
		std::istringstream words(line.substr(1));
		for (std::string w; words >> w;)
			if (w != "...")
				tokens.push_back(w);
		synopsis_part part;
		part.optional = !tokens.empty() && tokens[0] == "Op";
		for (std::size_t i = part.optional; i + 1 < tokens.size(); i += 2) {
			std::string arg = tokens[i + 1];
			for (std::size_t at; (at = arg.find("\\-")) != std::string::npos;)
				arg.replace(at, 2, "-");
			if (tokens[i] == "Fl")
				part.words.push_back({"-" + arg, false});
			else if (tokens[i] == "Ar")
				part.words.push_back(
					{arg, i > part.optional && tokens[i - 2] == "Fl"});
			else
				ADD_FAILURE() << "neither Fl nor Ar: " << line;
		}
		EXPECT_EQ((tokens.size() - part.optional) % 2, 0u)
			<< "a macro without its word: " << line;
		forms.back().parts.push_back(part);
	}
	EXPECT_FALSE(forms.empty()) << "no SYNOPSIS in the page";
	return forms;
}

// Each option word of the SYNOPSIS, a bundle ("-nq") taken letter by letter, with whether a
// value follows it there.
std::vector<std::pair<std::string, bool>> synopsis_options(const synopsis_form &f)
{
	std::vector<std::pair<std::string, bool>> found;
	for (const synopsis_part &p : f.parts)
		for (std::size_t i = 0; i < p.words.size(); ++i) {
			const std::string &w = p.words[i].text;
			if (w[0] != '-')
				continue;
			const bool value = i + 1 < p.words.size() && p.words[i + 1].is_value;
			if (w[1] == '-') {
				found.push_back({w, value});
				continue;
			}
			for (std::size_t c = 1; c < w.size(); ++c)
				found.push_back({"-" + w.substr(c, 1), value && c + 1 == w.size()});
		}
	return found;
}

TEST(Options, EveryOptionOfTheSynopsisIsTheParsersWithItsValue)
{
	const auto parser = parser_options();
	std::set<int> shown;
	for (const synopsis_form &f : synopsis_forms())
		for (const auto &[word, value] : synopsis_options(f)) {
			ASSERT_EQ(parser.count(word), 1u)
				<< "the parser does not take " << word << " in " << f.where;
			EXPECT_EQ(value, parser.at(word).takes_value)
				<< word << (value ? " with" : " without") << " a value in "
				<< f.where;
			shown.insert(parser.at(word).val);
		}
	for (const auto &[word, o] : parser)
		if (shown.insert(o.val).second)
			ADD_FAILURE() << "the SYNOPSIS does not show " << word;
}

// The action that a form's last action option chooses, as the page's DESCRIPTION lists them;
// a form without one reads. -h ends the run with the help.
const std::map<std::string, trelbts::action> synopsis_actions = {
	{"-r", trelbts::action::read},	  {"-w", trelbts::action::write},
	{"-a", trelbts::action::all},	  {"--prometheus", trelbts::action::prometheus},
	{"-f", trelbts::action::file},	  {"-c", trelbts::action::check},
	{"-V", trelbts::action::version},
};

// A form as a command line, with all its optional parts or none, and what the parser is to
// make of it: action_word is the form's last action option ("" for none).
struct synopsis_run {
	std::vector<std::string> words = {"trelbts-util"};
	std::string action_word, write_arg, file_arg;
	trelbts::options want;
};

synopsis_run run_of(const synopsis_form &f, bool with_optional)
{
	synopsis_run r;
	for (const synopsis_part &p : f.parts) {
		if (p.optional && !with_optional)
			continue;
		for (std::size_t i = 0; i < p.words.size(); ++i) {
			const std::string &w = p.words[i].text;
			r.words.push_back(w);
			if (w[0] != '-') {
				r.want.name_count += !p.words[i].is_value;
				continue;
			}
			const bool bundle = w[1] != '-';
			r.want.json |= bundle && w.find('J') != std::string::npos;
			r.want.dry_run |= bundle && w.find('n') != std::string::npos;
			r.want.quiet |= bundle && w.find('q') != std::string::npos;
			r.want.void_warranty |= w == "--void-warranty";
			if (synopsis_actions.count(w) || w == "-h")
				r.action_word = w;
			if (i + 1 < p.words.size() && p.words[i + 1].is_value)
				(w == "-w" ? r.write_arg : r.file_arg) = p.words[i + 1].text;
		}
	}
	return r;
}

// Each form, given with all its optional parts and with none, is a command line that the
// parser takes as the form says: its action, its options, its values and its names.
TEST(Options, EveryFormOfTheSynopsisParsesAsItSays)
{
	std::set<std::string> actions_shown;
	for (const synopsis_form &f : synopsis_forms()) {
		for (const bool with_optional : {true, false}) {
			SCOPED_TRACE(f.where + (with_optional ? " (all of it)" : " (without .Op)"));
			synopsis_run r = run_of(f, with_optional);
			actions_shown.insert(r.action_word.empty() ? "-r" : r.action_word);
			std::vector<char *> argv;
			for (std::string &w : r.words)
				argv.push_back(w.data());
			argv.push_back(nullptr);
			const int argc = static_cast<int>(r.words.size());
			optind = 0;
			if (r.action_word == "-h") {
				// A child forked under qemu-user dies of SIGSEGV, so the exit is
				// watched natively only; the help's own case runs everywhere.
				if (!TRELBTS_TEST_CAN_FORK)
					continue;
				EXPECT_EXIT(trelbts::parse_options(argc, argv.data()),
					    testing::ExitedWithCode(trelbts::status_usage), "^$")
					<< "-h prints the help, and nothing on stderr";
				continue;
			}
			const trelbts::options o = trelbts::parse_options(argc, argv.data());
			EXPECT_EQ(o.action, r.action_word.empty()
						    ? trelbts::action::read
						    : synopsis_actions.at(r.action_word));
			EXPECT_EQ(o.json, r.want.json);
			EXPECT_EQ(o.dry_run, r.want.dry_run);
			EXPECT_EQ(o.quiet, r.want.quiet);
			EXPECT_EQ(o.void_warranty, r.want.void_warranty);
			EXPECT_EQ(o.write_arg ? o.write_arg : "", r.write_arg);
			EXPECT_EQ(o.file_arg ? o.file_arg : "", r.file_arg);
			EXPECT_EQ(o.name_count, r.want.name_count);
		}
	}
	std::set<std::string> every_action = {"-h"};
	for (const auto &[word, a] : synopsis_actions)
		every_action.insert(word);
	EXPECT_EQ(actions_shown, every_action) << "a form for each action";
}

} // namespace
