// SPDX-License-Identifier: MIT
// trelbts-util: reads or sets parameters of the board's parameter store.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "actions.h"
#include "data_printers.h"
#include "messages.h"
#include "options.h"
#include "printer.h"
#include "say.h"
#include "trelbts_inner.h"

#ifndef TRELBTS_VERSION
#error "TRELBTS_VERSION must give the project's version"
#endif

namespace {

using namespace trelbts;

// Closed standard descriptors get /dev/null before any parameter file is opened, so that
// no byte the tool prints can land in one. Each keeps behaving as the closed one did:
// stdin cannot be read, stdout and stderr cannot be written.
void reserve_std_fds()
{
	// One poll(2) tells which are closed (POLLNVAL), so that a run pays one system call.
	pollfd std_fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
	if (poll(std_fds, 3, 0) < 0)
		std::_Exit(status_failed); // nowhere safe to print, and nothing done
	for (int fd = 0; fd <= 2; ++fd) {
		if (!(std_fds[fd].revents & POLLNVAL))
			continue;
		const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
		if (got != fd)
			std::_Exit(status_failed);
	}
}

// --file and --check stand for a provisioning file: a name with them is a mistake.
void no_name_with(const char *option, const options &o)
{
	if (o.name_count > 0)
		usage_error(msg::takes_no_name, option);
}

// The parameter a read or a write names: the first name given, the others unused.
unsigned int named_parameter(const options &o)
{
	if (o.name_count == 0) {
		std::fputs(msg::no_name, stderr);
		finish(status_usage);
	}
	const int par = get_string_value(trelbts_par_names, o.names[0]);
	if (par < 0)
		usage_error(msg::not_a_parameter, o.names[0]);
	return static_cast<unsigned int>(par);
}

int run(const options &o, printer &out)
{
	switch (o.action) {
	case action::version:
		out.version(TRELBTS_VERSION, par_directory());
		return status_ok;
	case action::all:
	case action::prometheus:
		if (o.name_count == 0)
			return dump_all(out);
		// The metrics never carry a secret's value.
		return read_named(o, o.action == action::prometheus, out);
	case action::file:
		no_name_with("--file", o);
		return provision_board(o, out);
	case action::check:
		no_name_with("--check", o);
		return check_board(o, out);
	case action::write:
		return write_one(named_parameter(o), o, out);
	case action::read:
		break;
	}
	return read_one(named_parameter(o), out);
}

} // namespace

int main(int argc, char **argv)
{
	reserve_std_fds();
	const options o = parse_options(argc, argv);
	line_printer lines(o.quiet);
	json_printer json;
	metrics_printer metrics;
	printer &out = o.action == action::prometheus ? static_cast<printer &>(metrics)
		       : o.json			      ? static_cast<printer &>(json)
						      : lines;
	finish(run(o, out));
}
