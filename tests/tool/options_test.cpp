// SPDX-License-Identifier: MIT
// The long options and the abbreviations that the manual page promises, held to the
// parser: its table and getopt_long as the tool calls it. An option added to the table that
// makes a promised abbreviation ambiguous, or one that the page or the parser lacks, fails
// here.
#include <getopt.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "options.h"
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
			<< "the page names --" << name << ", which the parser takes for none or several";
}

TEST(Options, EveryLongOptionOfTheParserIsInThePage)
{
	const std::set<std::string> page = page_options();
	for (const option *o = trelbts::long_option_table(); o->name; ++o) {
		if (o->name[1] != '\0') { // a one-letter row only settles an abbreviation (--v)
			EXPECT_EQ(page.count(o->name), 1u) << "the page does not name --" << o->name;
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

const promise promised[] = {
	{"any unambiguous prefix: the example", "hel", "help", false},
	{"any unambiguous prefix: the example with a value", "wr", "write", false},
	{"the shortest prefix of --help keeps its meaning", "h", "help", true},
	{"the shortest prefix of --read keeps its meaning", "r", "read", true},
	{"the shortest prefix of --write keeps its meaning", "w", "write", true},
	{"--ve and every longer prefix mean --version", "ve", "version", true},
	{"--v means --void-warranty: its own row", "v", "void-warranty", false},
	{"--vo means --void-warranty", "vo", "void-warranty", true},
};

TEST(Options, ThePromisedAbbreviationsMeanWhatThePageSays)
{
	for (const promise &p : promised) {
		SCOPED_TRACE(p.what);
		const option *meant = trelbts::long_option(p.means);
		ASSERT_TRUE(meant && std::string(p.means) == meant->name) << "--" << p.means;
		const std::string full = p.means;
		for (std::string typed = p.typed; typed.size() <= (p.longer ? full.size() : typed.size());
		     typed = full.substr(0, typed.size() + 1)) {
			const option *o = trelbts::long_option(typed.c_str());
			EXPECT_TRUE(o && o->val == meant->val && o->has_arg == meant->has_arg)
				<< "--" << typed << " is "
				<< (o ? std::string("--") + o->name : std::string("unknown or ambiguous"))
				<< ", not --" << p.means;
			if (typed.size() == full.size())
				break;
		}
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

} // namespace
