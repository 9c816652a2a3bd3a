// SPDX-License-Identifier: MIT
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>

#include "say.h"

namespace trelbts {

namespace {

enum { opt_void_warranty = 1000, opt_prometheus };

// The completion is made from this table and the option string below (see completion/).
const option long_options[] = {
	// A new long option starts with none of h, r, w. "v" is --void-warranty's own
	// row: an exact match wins, so --v stays what it was and --ve is --version.
	{"all", no_argument, nullptr, 'a'},
	{"check", required_argument, nullptr, 'c'},
	{"dry-run", no_argument, nullptr, 'n'},
	{"file", required_argument, nullptr, 'f'},
	{"help", no_argument, nullptr, 'h'},
	{"json", no_argument, nullptr, 'J'},
	{"prometheus", no_argument, nullptr, opt_prometheus},
	{"quiet", no_argument, nullptr, 'q'},
	{"read", no_argument, nullptr, 'r'},
	{"v", no_argument, nullptr, opt_void_warranty},
	{"version", no_argument, nullptr, 'V'},
	{"void-warranty", no_argument, nullptr, opt_void_warranty},
	{"write", required_argument, nullptr, 'w'},
	{nullptr, 0, nullptr, 0},
};

// The option string, led by '-' for the look-ahead: it takes the arguments in their order,
// moving none, where the parsing proper moves the names behind the options.
const char short_options[] = "-rw:haf:nc:qVJ";

int next_option(int argc, char **argv, bool in_order)
{
	return getopt_long(argc, argv, short_options + (in_order ? 0 : 1), long_options, nullptr);
}

// Reads the whole command line once, silently, for what must be known before any option
// is acted on: -J anywhere, and the action the parsing will end with, which tell whether
// stdout is to hold data alone (-J but with -h, and --prometheus).
void look_ahead(int argc, char **argv, options &o)
{
	// Only a long option or a bundle with a J can be either: most runs need no look.
	bool may_be = false;
	for (int i = 1; i < argc && !may_be; ++i)
		may_be = argv[i][0] == '-' && (argv[i][1] == '-' || std::strchr(argv[i], 'J'));
	if (!may_be)
		return;
	const int saved = opterr;
	opterr = 0;
	// Where the parsing proper stops at the first name, so does this one.
	const bool names_end = std::getenv("POSIXLY_CORRECT") != nullptr;
	bool help = false, prometheus = false, stopped = false;
	for (int c; (c = next_option(argc, argv, true)) != -1;) {
		if (c == 1 && names_end)
			break;
		o.json = o.json || c == 'J';
		if (stopped)
			continue;
		help = c == 'h';
		stopped = help || c == 'V' || c == '?';
		switch (c) {
		case 'r':
		case 'w':
		case 'a':
		case 'f':
		case 'c':
		case 'V':
		case opt_prometheus:
			prometheus = c == opt_prometheus;
		}
	}
	opterr = saved;
	optind = 0; // the parsing proper starts afresh
	o.data_only = !help && (o.json || prometheus);
}

// Applies one option the parser returned to o; false when it ends the parsing.
bool apply_option(int c, options &o)
{
	switch (c) {
	case 'r':
		o.action = action::read;
		break;
	case 'w':
		o.action = action::write;
		o.write_arg = optarg;
		break;
	case 'a':
		o.action = action::all;
		break;
	case opt_prometheus:
		o.action = action::prometheus;
		break;
	case 'J':
		break; // seen by look_ahead
	case 'f':
	case 'c':
		o.action = c == 'f' ? action::file : action::check;
		o.file_arg = optarg;
		break;
	case 'n':
		o.dry_run = true;
		break;
	case 'q':
		o.quiet = true;
		break;
	case opt_void_warranty:
		say_void_warranty(o.data_only);
		o.void_warranty = true;
		break;
	case 'V':
		o.action = action::version;
		return false;
	// These two end the run here: neither call returns.
	case 'h':
		print_help();
	default: // '?': getopt_long has said what is wrong
		finish(status_usage);
	}
	return true;
}

} // namespace

const option *long_option_table() { return long_options; }

const char *short_option_string() { return short_options + 1; }

const option *long_option(const char *arg)
{
	char prog[] = "trelbts-util", value[] = "x";
	char word[64] = "--";
	if (std::strlen(arg) >= sizeof word - 2)
		return nullptr;
	std::strcat(word, arg);
	// A value after it, for an option that takes one.
	char *argv[] = {prog, word, value, nullptr};
	const int saved = opterr;
	opterr = 0;
	optind = 0;
	int row = -1;
	const int c = getopt_long(3, argv, "", long_options, &row);
	opterr = saved;
	optind = 0; // whoever parses next starts afresh
	return c == '?' || c == -1 || row < 0 ? nullptr : &long_options[row];
}

options parse_options(int argc, char **argv)
{
	options o;
	look_ahead(argc, argv, o);
	for (;;) {
		const int c = next_option(argc, argv, false);
		if (c == -1 || !apply_option(c, o))
			break;
	}
	o.names = argv + optind;
	o.name_count = argc - optind;
	return o;
}

} // namespace trelbts
