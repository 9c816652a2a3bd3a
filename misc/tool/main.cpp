// SPDX-License-Identifier: MIT
// trelbts-util: reads or sets parameters of the board's parameter store.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include "change_log.h"
#include "decimal.h"
#include "guard.h"
#include "par_run.h"
#include "provision.h"
#include "stream.h"
#include "trelbts_par.h"

#ifndef TRELBTS_VERSION
#error "TRELBTS_VERSION must give the project's version"
#endif

namespace {

using namespace trelbts;

enum status { status_ok = 0, status_failed = 1, status_usage = 2 };
enum { opt_void_warranty = 1000 };
// The last action given decides.
enum action_kind { act_read, act_write, act_all, act_file, act_check };

// What the command line asks for.
struct options {
	action_kind action = act_read;
	const char *write_arg = nullptr;
	const char *file_arg = nullptr;
	bool void_warranty = false;
	bool dry_run = false;
	bool quiet = false;
};

const char *name_of(unsigned int par) { return trelbts_par_names[par].name; }

// ---- Every text the tool prints, and how a run ends.

int stdout_errno; // why stdout first failed

void flush_stdout()
{
	if (std::fflush(stdout) != 0 && stdout_errno == 0)
		stdout_errno = errno;
}

// Every run ends here. Output that never reached stdout is not a success.
[[noreturn]] void finish(int st)
{
	flush_stdout();
	if (st == status_ok && std::ferror(stdout)) {
		std::fprintf(stderr, "Failed to write standard output: %s\n",
			     std::strerror(stdout_errno ? stdout_errno : EIO));
		st = status_failed;
	}
	std::exit(st);
}

[[noreturn]] void usage_error(const char *format, const char *what)
{
	std::fprintf(stderr, format, what);
	finish(status_usage);
}

// How a run speaks of a parameter: as a single -w does, or naming it on every line, for
// a run of many.
enum class voice { single, named };

void say_error(voice v, unsigned int par, int rc)
{
	if (v == voice::single)
		std::fprintf(stderr, "Error %d\n", rc);
	else
		std::fprintf(stderr, "%s: Error %d\n", name_of(par), rc);
}

void say_refused(voice v, unsigned int par)
{
	if (v == voice::single)
		std::fputs("Parameter is already set!\r\n", stderr);
	else
		std::fprintf(stderr, "%s: Parameter is already set!\n", name_of(par));
}

// A line that says what was done or would be done, out as soon as it is true.
void report(const options &o, const char *what, unsigned int par, std::int32_t value)
{
	if (o.quiet)
		return;
	std::printf("%s %s=%d\n", what, name_of(par), static_cast<int>(value));
	flush_stdout();
}

void print_problem(void *file, unsigned long long line, const char *message)
{
	std::fprintf(stderr, "%s:%llu: %s\n", static_cast<const char *>(file), line, message);
}

[[noreturn]] void print_help()
{
	std::fputs("trelbts-util [--void-warranty -r | -w value] param_name\n"
		   "Possible param names:\n", stdout);
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (trelbts_par_is_int(p->value))
			std::printf(" %s\n", p->name);
	finish(status_usage);
}

[[noreturn]] void print_version()
{
	std::printf("trelbts-util %s\nparameter directory: %s\n", TRELBTS_VERSION, par_directory());
	finish(status_ok);
}

// ---- The actions.

// Writes w (numbers distinct) as one run: every parameter is locked, read and judged
// before the first is written, and any refusal writes nothing. A dry run stops there.
// The values are then written in w's order, each reported once it is stored; a failure
// stops the run. Returns the exit status.
int write_run(const provision::entry *w, std::size_t n, const options &o, voice v)
{
	run_slot slots[TRELBTS_PAR_COUNT];
	for (std::size_t i = 0; i < n; ++i)
		slots[i].par = w[i].par;
	if (lock_run(slots, n, run_kind::update) == 1) {
		for (std::size_t i = 0; i < n; ++i)
			if (slots[i].same_as >= 0)
				std::fprintf(stderr, "%s: same file as %s\n", name_of(w[i].par),
					     name_of(w[slots[i].same_as].par));
		return status_failed;
	}

	verdict what[TRELBTS_PAR_COUNT];
	bool refused = false;
	for (std::size_t i = 0; i < n; ++i) {
		int rc = slots[i].rc;
		if (rc == 0)
			rc = judge(slots[i].u, w[i].value, o.void_warranty, v == voice::named, what[i]);
		if (rc < 0)
			say_error(v, w[i].par, rc);
		else if (what[i] == verdict::refused)
			say_refused(v, w[i].par);
		refused |= rc < 0 || what[i] == verdict::refused;
	}
	if (refused)
		return status_failed;

	if (o.dry_run) {
		for (std::size_t i = 0; i < n; ++i)
			report(o, what[i] == verdict::unchanged ? "Unchanged" : "Would set", w[i].par,
			       w[i].value);
		return status_ok;
	}

	change_log log;
	int st = status_ok;
	std::size_t done = 0; // slots past their turn; the last may have failed
	for (; done < n; ++done) {
		run_slot &s = slots[done];
		if (what[done] == verdict::unchanged) {
			report(o, "Unchanged", s.par, w[done].value);
			continue;
		}
		int rc = write_slot(s, w[done].value);
		// A single write is closed before it is reported, as one call of the store is.
		if (rc == 0 && n == 1)
			rc = close_slot(s);
		if (rc < 0) {
			say_error(v, s.par, rc);
			log.failed(s.par, rc);
			st = status_failed;
			break; // the rest stays as it was
		}
		report(o, "Success setting", s.par, w[done].value);
		log.stored(s.par, s.u, w[done].value, o.void_warranty && overrides(s.u));
	}
	for (std::size_t i = 0; i < n; ++i) {
		if (i < done && what[i] == verdict::write && slots[i].u.fd) {
			if (int rc = close_slot(slots[i]); rc < 0) {
				say_error(v, slots[i].par, rc);
				log.failed(slots[i].par, rc);
				st = status_failed;
			}
		} else {
			slots[i].u.fd.reset();
		}
	}
	log.send();
	return st;
}

[[noreturn]] void write_par(unsigned int par, const options &o)
{
	std::int32_t val;
	if (!parse_decimal(o.write_arg, val))
		usage_error("`%s' is not a valid value\n", o.write_arg);
	const provision::entry w = {0, par, val};
	finish(write_run(&w, 1, o, voice::single));
}

// What was read is printed without the locks: a stdout that blocks holds up no writer.
void release_locks(run_slot *slots, std::size_t n)
{
	for (std::size_t i = 0; i < n; ++i)
		slots[i].u.fd.reset();
}

// The inventory: every parameter that -h lists, in that order, as one moment of the board;
// a failed one does not stop it. Returns the exit status, the locks released.
int dump_all()
{
	run_slot slots[TRELBTS_PAR_COUNT];
	std::size_t n = 0;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (trelbts_par_is_int(p->value))
			slots[n++].par = p->value;
	lock_run(slots, n, run_kind::read);
	release_locks(slots, n);
	int st = status_ok;
	for (std::size_t i = 0; i < n; ++i) {
		if (slots[i].rc < 0) {
			say_error(voice::named, slots[i].par, slots[i].rc);
			st = status_failed;
			continue;
		}
		std::printf("%s=%d\n", name_of(slots[i].par), static_cast<int>(slots[i].u.value));
	}
	return st;
}

// --all, --file and --check stand for the whole store: a name with them is a mistake.
void no_name_with(const char *option, int argc)
{
	if (optind < argc)
		usage_error("%s takes no parameter name\n", option);
}

// Reads and checks the whole provisioning file (stdin for "-"), reporting each problem of
// its text. status_ok when batch holds the whole file, else the run's status.
int read_file(const char *file, provision::entries &batch)
{
	file_ptr owned;
	std::FILE *f = stdin;
	if (std::strcmp(file, "-") != 0) {
		owned.reset(std::fopen(file, "r"));
		if (!owned) {
			std::fprintf(stderr, "%s: %s\n", file, std::strerror(errno));
			return status_usage;
		}
		f = owned.get();
	}
	const int rc = provision::read(f, batch, print_problem, const_cast<char *>(file));
	if (rc < 0) {
		std::fprintf(stderr, "%s: %s\n", file, std::strerror(-rc));
		return status_usage;
	}
	return rc > 0 ? status_usage : status_ok;
}

int provision_board(const options &o)
{
	provision::entries batch;
	if (int st = read_file(o.file_arg, batch); st != status_ok)
		return st;
	return write_run(batch.at, batch.count, o, voice::named);
}

// Verifies the board against a provisioning file, as one moment of it, writing nothing.
// Returns the exit status, the locks released.
int check_board(const options &o)
{
	provision::entries batch;
	if (int st = read_file(o.file_arg, batch); st != status_ok)
		return st;
	run_slot slots[TRELBTS_PAR_COUNT];
	for (std::size_t i = 0; i < batch.count; ++i)
		slots[i].par = batch.at[i].par;
	lock_run(slots, batch.count, run_kind::read);
	release_locks(slots, batch.count);
	int st = status_ok;
	for (std::size_t i = 0; i < batch.count; ++i) {
		const run_slot &s = slots[i];
		if (s.rc < 0) {
			say_error(voice::named, s.par, s.rc);
			st = status_failed;
		} else if (s.u.value != batch.at[i].value) {
			if (!o.quiet)
				std::printf("%s: want %d, have %d\n", name_of(s.par),
					    static_cast<int>(batch.at[i].value), static_cast<int>(s.u.value));
			st = status_failed;
		}
	}
	return st;
}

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

} // namespace

int main(int argc, char **argv)
{
	reserve_std_fds();

	static const option long_options[] = {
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

	options o;
	for (;;) {
		int c = getopt_long(argc, argv, "rw:haf:nc:qV", long_options, nullptr);
		if (c == -1)
			break;
		switch (c) {
		case 'r':
			o.action = act_read;
			break;
		case 'w':
			o.action = act_write;
			o.write_arg = optarg;
			break;
		case 'a':
			o.action = act_all;
			break;
		case 'f':
			o.action = act_file;
			o.file_arg = optarg;
			break;
		case 'c':
			o.action = act_check;
			o.file_arg = optarg;
			break;
		case 'n':
			o.dry_run = true;
			break;
		case 'q':
			o.quiet = true;
			break;
		case opt_void_warranty:
			std::puts("Will void warranty on write.");
			// Ahead of any error on stderr, in the order the two were printed.
			flush_stdout();
			o.void_warranty = true;
			break;
		case 'h':
			print_help();
		case 'V':
			print_version();
		default: // '?': getopt_long has said what is wrong
			finish(status_usage);
		}
	}

	switch (o.action) {
	case act_all:
		no_name_with("--all", argc);
		finish(dump_all());
	case act_file:
		no_name_with("--file", argc);
		finish(provision_board(o));
	case act_check:
		no_name_with("--check", argc);
		finish(check_board(o));
	case act_read:
	case act_write:
		break;
	}

	if (optind >= argc) {
		std::fputs("You must specify the parameter name\n", stderr);
		finish(status_usage);
	}
	const char *name = argv[optind];
	const int par = get_string_value(trelbts_par_names, name);
	if (par < 0)
		usage_error("`%s' is not a valid parameter\n", name);
	if (o.action == act_write)
		write_par(static_cast<unsigned int>(par), o);

	std::int32_t val;
	if (int rc = trelbts_par_get_int(static_cast<unsigned int>(par), &val); rc < 0) {
		say_error(voice::single, static_cast<unsigned int>(par), rc);
		finish(status_failed);
	}
	std::printf("%d\n", static_cast<int>(val));
	finish(status_ok);
}
