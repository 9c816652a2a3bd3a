// SPDX-License-Identifier: MIT
// trelbts-util: reads or sets parameters of the board's parameter store.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <memory>

#include "decimal.h"
#include "guard.h"
#include "provision.h"
#include "trelbts_par.h"
#include "write_batch.h"

namespace {

enum status { status_ok = 0, status_failed = 1, status_usage = 2 };
enum { opt_void_warranty = 1000 };
// The last action given decides.
enum action_kind { act_read, act_write, act_all, act_file };

action_kind action = act_read;
const char *write_arg;
const char *file_arg;
int void_warranty;
int dry_run;

// Every run ends here. Output that never reached stdout is not a success.
[[noreturn]] void finish(int st)
{
	if (st == status_ok && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
		std::fprintf(stderr, "Failed to write standard output: %s\n", std::strerror(errno));
		st = status_failed;
	}
	std::exit(st);
}

[[noreturn]] void fail(int rc)
{
	std::fprintf(stderr, "Error %d\n", rc);
	finish(status_failed);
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

int guard(const int32_t *cur, void *) { return trelbts::guard_allows(cur, void_warranty); }

[[noreturn]] void write_par(unsigned int par, const char *name)
{
	int32_t val;
	if (!trelbts::parse_decimal(write_arg, val)) {
		std::fprintf(stderr, "`%s' is not a valid value\n", write_arg);
		finish(status_usage);
	}
	if (dry_run) {
		const trelbts::planned_write w = {par, val};
		finish(trelbts::run_writes(&w, 1, void_warranty != 0, true, trelbts::batch_voice::single));
	}
	int rc = trelbts_par_set_int_if(par, val, guard, nullptr);
	if (rc < 0)
		fail(rc);
	if (rc == 1) {
		std::fputs("Parameter is already set!\r\n", stderr);
		finish(status_failed);
	}
	std::printf("Success setting %s=%d\n", name, static_cast<int>(val));
	finish(status_ok);
}

// The inventory: every parameter that -h lists, in that order; a failed one does not stop it.
[[noreturn]] void dump_all()
{
	int st = status_ok;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
		if (!trelbts_par_is_int(p->value))
			continue;
		int32_t val;
		if (int rc = trelbts_par_get_int(p->value, &val); rc < 0) {
			std::fprintf(stderr, "%s: Error %d\n", p->name, rc);
			st = status_failed;
			continue;
		}
		std::printf("%s=%d\n", p->name, static_cast<int>(val));
	}
	finish(st);
}

// -f FILE and --all stand for the whole store: a name with them is a mistake.
void no_name_with(const char *option, int argc)
{
	if (optind < argc) {
		std::fprintf(stderr, "%s takes no parameter name\n", option);
		finish(status_usage);
	}
}

void print_problem(void *file, unsigned long long line, const char *message)
{
	std::fprintf(stderr, "%s:%llu: %s\n", static_cast<const char *>(file), line, message);
}

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};

// Reads and checks the whole provisioning file (stdin for "-"), reporting each problem of
// its text. Returns status_ok when batch holds the whole file, else the run's status.
int check_file(const char *file, trelbts::provision::entries &batch)
{
	std::unique_ptr<std::FILE, file_closer> owned;
	std::FILE *f = stdin;
	if (std::strcmp(file, "-") != 0) {
		owned.reset(std::fopen(file, "r"));
		if (!owned) {
			std::fprintf(stderr, "%s: %s\n", file, std::strerror(errno));
			return status_usage;
		}
		f = owned.get();
	}
	const int rc = trelbts::provision::read(f, batch, print_problem, const_cast<char *>(file));
	if (rc < 0) {
		std::fprintf(stderr, "%s: %s\n", file, std::strerror(-rc));
		return status_usage;
	}
	return rc > 0 ? status_usage : status_ok;
}

[[noreturn]] void provision(const char *file)
{
	trelbts::provision::entries batch;
	if (int st = check_file(file, batch); st != status_ok)
		finish(st);
	trelbts::planned_write w[TRELBTS_PAR_COUNT];
	for (std::size_t i = 0; i < batch.count; ++i)
		w[i] = {batch.at[i].par, batch.at[i].value};
	finish(trelbts::run_writes(w, batch.count, void_warranty != 0, dry_run != 0,
				   trelbts::batch_voice::named));
}

} // namespace

int main(int argc, char **argv)
{
	static const option long_options[] = {
		// A new long option starts with none of h, r, v, w: the prefixes in use keep working.
		{"all", no_argument, nullptr, 'a'},
		{"dry-run", no_argument, nullptr, 'n'},
		{"file", required_argument, nullptr, 'f'},
		{"help", no_argument, nullptr, 'h'},
		{"read", no_argument, nullptr, 'r'},
		{"void-warranty", no_argument, nullptr, opt_void_warranty},
		{"write", required_argument, nullptr, 'w'},
		{nullptr, 0, nullptr, 0},
	};

	for (;;) {
		int c = getopt_long(argc, argv, "rw:haf:n", long_options, nullptr);
		if (c == -1)
			break;
		switch (c) {
		case 'r':
			action = act_read;
			break;
		case 'w':
			action = act_write;
			write_arg = optarg;
			break;
		case 'a':
			action = act_all;
			break;
		case 'f':
			action = act_file;
			file_arg = optarg;
			break;
		case 'n':
			dry_run = 1;
			break;
		case opt_void_warranty:
			std::puts("Will void warranty on write.");
			// Ahead of any error on stderr, in the order the two were printed.
			std::fflush(stdout);
			void_warranty = 1;
			break;
		case 'h':
			print_help();
		default: // '?': getopt_long has said what is wrong
			finish(status_usage);
		}
	}

	if (action == act_all) {
		no_name_with("--all", argc);
		dump_all();
	}
	if (action == act_file) {
		no_name_with("--file", argc);
		provision(file_arg);
	}

	if (optind >= argc) {
		std::fputs("You must specify the parameter name\n", stderr);
		finish(status_usage);
	}
	const char *name = argv[optind];
	int par = get_string_value(trelbts_par_names, name);
	if (par < 0) {
		std::fprintf(stderr, "`%s' is not a valid parameter\n", name);
		finish(status_usage);
	}

	if (action == act_write)
		write_par(static_cast<unsigned int>(par), name);

	int32_t val;
	if (int rc = trelbts_par_get_int(static_cast<unsigned int>(par), &val); rc < 0)
		fail(rc);
	std::printf("%d\n", static_cast<int>(val));
	finish(status_ok);
}
