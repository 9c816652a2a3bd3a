// SPDX-License-Identifier: MIT
#include "options.h"

#include <getopt.h>

#include "say.h"

namespace trelbts {

namespace {

enum { opt_void_warranty = 1000 };

// The completion is made from this table and the option string below (see completion/).
const option long_options[] = {
	// A new long option starts with none of h, r, w. "v" is --void-warranty's own
	// row: an exact match wins, so --v stays what it was and --ve is --version.
	{"all", no_argument, nullptr, 'a'},
	{"check", required_argument, nullptr, 'c'},
	{"dry-run", no_argument, nullptr, 'n'},
	{"file", required_argument, nullptr, 'f'},
	{"help", no_argument, nullptr, 'h'},
	{"quiet", no_argument, nullptr, 'q'},
	{"read", no_argument, nullptr, 'r'},
	{"v", no_argument, nullptr, opt_void_warranty},
	{"version", no_argument, nullptr, 'V'},
	{"void-warranty", no_argument, nullptr, opt_void_warranty},
	{"write", required_argument, nullptr, 'w'},
	{nullptr, 0, nullptr, 0},
};

// Takes one option the parser returned into o; false when it ends the parsing.
bool take(int c, options &o)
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
		say_void_warranty();
		o.void_warranty = true;
		break;
	case 'h':
		print_help();
	case 'V':
		o.action = action::version;
		return false;
	default: // '?': getopt_long has said what is wrong
		finish(status_usage);
	}
	return true;
}

} // namespace

options parse_options(int argc, char **argv)
{
	options o;
	for (;;) {
		const int c = getopt_long(argc, argv, "rw:haf:nc:qV", long_options, nullptr);
		if (c == -1 || !take(c, o))
			break;
	}
	o.names = argv + optind;
	o.name_count = argc - optind;
	return o;
}

} // namespace trelbts
