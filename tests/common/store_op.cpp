// SPDX-License-Identifier: MIT
// Calls one store function from the command line, for tests that watch a whole process
// (fault injection, valgrind, locking). Prints the result code, then the value read, if any.
//   store_op get-int|get-buf|set-int|set-buf|get-gps|set-gps NAME [ARG]
//   store_op set-erased NAME VALUE     writes only over an erased pattern (-1, 255, 65535)
//   store_op add-int NAME DELTA [TIMES]  adds DELTA, TIMES times; the codes of the last add
//   store_op lock-ex NAME               takes the exclusive lock as a locked run does and
//                                      keeps the descriptor, whatever the code, until killed
//   store_op update NAME VALUE          writes VALUE as the tool does (a run of one update,
//                                      written and synchronised); prints the code, then 1
//                                      when the write says the file holds VALUE, else 0
// A SIGUSR1 interrupts system calls (its handler is installed without SA_RESTART), so that
// tests can show which waits resume.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <talloc.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "guard.h"
#include "par_file.h"
#include "par_path.h"
#include "trelbts_inner.h"
#include "trelbts_par.h"

namespace {
void ignore(int) {}

int erased_only(const int32_t *cur, void *) { return cur && trelbts_par_is_erased(*cur); }
} // namespace

int main(int argc, char **argv)
{
	struct sigaction sa = {};
	sa.sa_handler = ignore;
	sigaction(SIGUSR1, &sa, nullptr);
	if (argc < 3)
		return 2;
	const std::string_view op = argv[1];
	const int par = get_string_value(trelbts_par_names, argv[2]);
	const char *arg = argc > 3 ? argv[3] : "";
	if (par < 0)
		return 2;
	void *ctx = talloc_new(nullptr);
	int rc = -1;
	if (op == "get-int") {
		int32_t v = 0;
		rc = trelbts_par_get_int(par, &v);
		std::printf(rc == 0 ? "%d %d\n" : "%d\n", rc, static_cast<int>(v));
	} else if (op == "set-int") {
		int32_t v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		std::printf("%d\n", trelbts_par_set_int(par, v));
	} else if (op == "set-erased") {
		int32_t v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		std::printf("%d\n", trelbts_par_set_int_if(par, v, erased_only, nullptr));
	} else if (op == "add-int") {
		int32_t delta = 0, sum = 0;
		unsigned times = 1;
		if (!trelbts::parse_decimal(arg, delta) ||
		    (argc > 4 && !trelbts::parse_decimal(argv[4], times)))
			return 2;
		for (unsigned i = 0; i < times; ++i)
			rc = trelbts_par_add_int(par, delta, &sum);
		std::printf(rc == 0 ? "%d %d\n" : "%d\n", rc, static_cast<int>(sum));
	} else if (op == "get-buf") {
		char buf[256];
		rc = trelbts_par_get_buf(par, buf, sizeof buf);
		std::printf(rc >= 0 ? "%d %.*s\n" : "%d\n", rc, rc, buf);
	} else if (op == "set-buf") {
		std::printf("%d\n", trelbts_par_set_buf(par, arg, std::strlen(arg)));
	} else if (op == "get-gps") {
		long v = 0;
		rc = trelbts_par_get_gps_fix(ctx, &v);
		std::printf(rc == 0 ? "%d %ld\n" : "%d\n", rc, v);
	} else if (op == "set-gps") {
		long v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		std::printf("%d\n", trelbts_par_set_gps_fix(ctx, v));
	} else if (op == "update") {
		int32_t v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		trelbts::run_slot s;
		s.par = static_cast<unsigned>(par);
		trelbts::lock_update_run(&s, 1);
		rc = s.rc < 0 ? s.rc : trelbts::write_slot(s, v);
		std::printf("%d %d\n", rc, s.file.holds_next ? 1 : 0);
	} else if (op == "lock-ex") {
		trelbts::path_buf p;
		trelbts::build_path(static_cast<unsigned>(par), p);
		trelbts::unique_fd fd(open(p.text, O_RDWR | O_CLOEXEC));
		trelbts::deadline d;
		std::printf("%d\n",
			    fd ? trelbts::lock_fd(fd.get(), LOCK_EX, d) : trelbts::neg_errno());
		std::fflush(stdout);
		for (;;)
			pause();
	} else {
		return 2;
	}
	talloc_free(ctx);
	return 0;
}
