/* SPDX-License-Identifier: MIT */
/* The store on a small stack, as a daemon's worker thread may have: every call of one
 * parameter within 64 KiB, the updates that lock a run among them. The calls run on a stack
 * of that size with a guard page below it (a context of its own, not a thread, so that it
 * runs alike under an emulator), where an overflow ends the program by SIGSEGV. */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <talloc.h>
#include <ucontext.h>
#include <unistd.h>

#include <trelbts_par.h>

#include "check.h"

#define STACK_SIZE (64 * 1024)

static int always(const int32_t *cur, void *arg)
{
	(void)cur;
	(void)arg;
	return 1;
}

static ucontext_t caller, small;

static void calls(void)
{
	void *ctx = talloc_new(NULL);
	int32_t v = 0;
	long fix = 0;
	char buf[4];

	CHECK(trelbts_par_set_int(TRELBTS_PAR_BOOT_COUNT, 41) == 0);
	CHECK(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 1, &v) == 0 && v == 42);
	CHECK(trelbts_par_set_int_if(TRELBTS_PAR_BOOT_COUNT, 7, always, NULL) == 0);
	CHECK(trelbts_par_get_int(TRELBTS_PAR_BOOT_COUNT, &v) == 0 && v == 7);
	CHECK(trelbts_par_set_buf(TRELBTS_PAR_KEY, "k", 1) == 1);
	CHECK(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf) == 1 && buf[0] == 'k');
	CHECK(trelbts_par_set_gps_fix(ctx, 5) == 0);
	CHECK(trelbts_par_get_gps_fix(ctx, &fix) == 0 && fix == 5);
	talloc_free(ctx);
}

/* argv[1] is the parameter directory, made here if it is missing. */
int main(int argc, char **argv)
{
	const size_t page = (size_t)sysconf(_SC_PAGESIZE);
	char *stack;

	if (argc < 2 || (mkdir(argv[1], 0755) != 0 && errno != EEXIST)) {
		perror(argc < 2 ? "no parameter directory given" : argv[1]);
		return 1;
	}
	stack = mmap(NULL, page + STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
		     -1, 0);
	if (stack == MAP_FAILED || mprotect(stack, page, PROT_NONE) != 0 ||
	    getcontext(&small) != 0) {
		perror("small stack");
		return 1;
	}
	small.uc_stack.ss_sp = stack + page;
	small.uc_stack.ss_size = STACK_SIZE;
	small.uc_link = &caller;
	makecontext(&small, calls, 0);
	if (swapcontext(&caller, &small) != 0) {
		perror("small stack");
		return 1;
	}
	if (failures == 0)
		printf("the store works within a stack of %d KiB\n", STACK_SIZE / 1024);
	return failures != 0;
}
