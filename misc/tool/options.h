// SPDX-License-Identifier: MIT
// What the command line asks for.
#pragma once

struct option;

namespace trelbts {

// The last action given decides.
enum class action { read, write, all, prometheus, file, check, version };

struct options {
	enum action action = action::read;
	const char *write_arg = nullptr;
	const char *file_arg = nullptr;
	bool void_warranty = false;
	bool dry_run = false;
	bool quiet = false;
	bool json = false;	// -J, wherever it stands
	bool data_only = false; // stdout holds data alone: the override's notice goes to stderr
	// What follows the options: the parameter names.
	char **names = nullptr;
	int name_count = 0;
};

// Parses the command line as getopt_long does, printing the override notice at each
// --void-warranty (on stderr where stdout is to hold data alone). -h, and a usage error the
// parser has reported, end the run here; -V stops the parsing, as -h does, but -J counts
// wherever it stands.
options parse_options(int argc, char **argv);

// The parser's long options, getopt_long's table, ended by a row of nullptr.
const option *long_option_table();

// The parser's option string, getopt's: a letter with ':' takes a value.
const char *short_option_string();

// The row of that table that the parser takes ARG (a long option without its "--" and
// without "=VALUE") for: its exact name, or the one row, or rows that all mean the same,
// that ARG begins. nullptr when none matches or it is ambiguous. For the tests that hold
// the manual page's options and abbreviations to the parser; it says nothing.
const option *long_option(const char *arg);

} // namespace trelbts
