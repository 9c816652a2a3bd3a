// trelbts-util: reads or sets one parameter of the board's parameter store.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#include "decimal.h"
#include "guard.h"
#include "trelbts_par.h"

namespace {

enum status { status_ok = 0, status_failed = 1, status_usage = 2 };
enum { opt_void_warranty = 1000 };

int action; // 0 read, 1 write
const char *write_arg;
int void_warranty;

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

} // namespace

int main(int argc, char **argv)
{
	static const option long_options[] = {
		{"help", no_argument, nullptr, 'h'},
		{"read", no_argument, nullptr, 'r'},
		{"void-warranty", no_argument, nullptr, opt_void_warranty},
		{"write", required_argument, nullptr, 'w'},
		{nullptr, 0, nullptr, 0},
	};

	for (;;) {
		int c = getopt_long(argc, argv, "rw:h", long_options, nullptr);
		if (c == -1)
			break;
		switch (c) {
		case 'r':
			action = 0;
			break;
		case 'w':
			action = 1;
			write_arg = optarg;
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

	if (action == 1)
		write_par(static_cast<unsigned int>(par), name);

	int32_t val;
	if (int rc = trelbts_par_get_int(static_cast<unsigned int>(par), &val); rc < 0)
		fail(rc);
	std::printf("%d\n", static_cast<int>(val));
	finish(status_ok);
}
