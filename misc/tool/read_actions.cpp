// SPDX-License-Identifier: MIT
// The actions that only read: a parameter by name, the dump (of all or of the named) and
// the check.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "actions.h"
#include "messages.h"
#include "say.h"
#include "trelbts_inner.h"

namespace trelbts {

int read_one(unsigned int par, printer &out)
{
	out.begin(run_of::read, false);
	std::int32_t val;
	int st = status_ok;
	if (const int rc = trelbts_par_get_int(par, &val); rc < 0)
		st = fail_unreadable(stderr_lines::unnamed, par, rc, out);
	else
		out.value(par, val);
	out.end();
	return st;
}

void release_locks(run_slot *slots, std::size_t n)
{
	for (std::size_t i = 0; i < n; ++i)
		slots[i].file.fd.reset();
}

int fail_unreadable(stderr_lines lines, unsigned int par, int rc, printer &out)
{
	say_error(lines, par, rc);
	out.unreadable(par, rc);
	return status_failed;
}

namespace {

// What a read run found, in the slots' order: status_failed when any could not be read.
int print_read(const run_slot *slots, std::size_t n, printer &out)
{
	int st = status_ok;
	for (std::size_t i = 0; i < n; ++i) {
		if (slots[i].rc < 0)
			st = fail_unreadable(stderr_lines::named, slots[i].par, slots[i].rc, out);
		else
			out.value(slots[i].par, slots[i].file.value);
	}
	return st;
}

// Reads the slots as one moment of the board and hands what was found to the printer.
int read_together(run_slot *slots, std::size_t n, printer &out)
{
	out.begin(run_of::dump, false);
	lock_read_run(slots, n);
	release_locks(slots, n);
	const int st = print_read(slots, n, out);
	out.end();
	return st;
}

} // namespace

int dump_all(printer &out)
{
	run_slot slots[TRELBTS_PAR_COUNT];
	std::size_t n = 0;
	// A secret is read only when named, never as part of the board.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (trelbts_par_is_int(p->value) && !is_secret(p->value))
			slots[n++].par = p->value;
	return read_together(slots, n, out);
}

int read_named(const options &o, bool without_secrets, printer &out)
{
	run_slot slots[TRELBTS_PAR_COUNT];
	std::size_t n = 0;
	bool named[TRELBTS_PAR_COUNT] = {};
	for (int i = 0; i < o.name_count; ++i) {
		const int par = get_string_value(trelbts_par_names, o.names[i]);
		if (par < 0)
			usage_error(msg::not_a_parameter, o.names[i]);
		if (named[par] || (without_secrets && is_secret(par)))
			continue;
		named[par] = true;
		slots[n++].par = static_cast<unsigned int>(par);
	}
	return read_together(slots, n, out);
}

namespace {

// Whether f is the file of a standard input that "-" cannot read: open for writing only,
// as the /dev/null that stands in for a closed one is. /dev/stdin, /dev/fd/0 and
// /proc/self/fd/0 open that file anew, for reading. The descriptor's mode tells, also for
// a pipe or a terminal, whose pread(2) fails with ESPIPE whatever the mode, and which a
// read opened anew would wait on for ever.
bool is_unreadable_stdin(std::FILE *f)
{
	const int mode = fcntl(0, F_GETFL);
	struct stat in, opened;
	return mode >= 0 && ((mode & O_ACCMODE) == O_WRONLY || (mode & O_PATH)) &&
	       fstat(0, &in) == 0 && fstat(fileno(f), &opened) == 0 && in.st_dev == opened.st_dev &&
	       in.st_ino == opened.st_ino;
}

} // namespace

int read_file(const char *file, bool erased_ok, provision::entries &batch)
{
	file_ptr owned;
	std::FILE *f = stdin;
	if (std::strcmp(file, "-") != 0) {
		owned.reset(std::fopen(file, "r"));
		if (!owned || is_unreadable_stdin(owned.get())) {
			std::fprintf(stderr, msg::file_error, file,
				     std::strerror(owned ? EBADF : errno));
			return status_usage;
		}
		f = owned.get();
	}
	const int rc = provision::read(f, batch, erased_ok, say_problem, const_cast<char *>(file));
	if (rc < 0) {
		std::fprintf(stderr, msg::file_error, file, std::strerror(-rc));
		return status_usage;
	}
	return rc > 0 ? status_usage : status_ok;
}

int check_board(const options &o, printer &out)
{
	provision::entries batch;
	// Checking that a board is still erased is a use of the check.
	if (int st = read_file(o.file_arg, true, batch); st != status_ok)
		return st;
	// A file cut short may hold nothing: no check can pass for it.
	if (batch.count == 0) {
		std::fprintf(stderr, msg::nothing_to_check, o.file_arg);
		return status_usage;
	}
	out.begin(run_of::check, false);
	run_slot slots[TRELBTS_PAR_COUNT];
	for (std::size_t i = 0; i < batch.count; ++i)
		slots[i].par = batch.values[i].par;
	lock_read_run(slots, batch.count);
	release_locks(slots, batch.count);
	int st = status_ok;
	for (std::size_t i = 0; i < batch.count; ++i) {
		const run_slot &s = slots[i];
		if (s.rc < 0) {
			st = fail_unreadable(stderr_lines::named, s.par, s.rc, out);
		} else if (s.file.value != batch.values[i].value) {
			out.differs(s.par, batch.values[i].value, s.file.value);
			st = status_failed;
		}
	}
	out.end();
	return st;
}

} // namespace trelbts
