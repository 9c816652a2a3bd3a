/* SPDX-License-Identifier: MIT */
/* The store seen from a C program: its header compiles as C99 and its functions link. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <talloc.h>
#include <unistd.h>

#include <trelbts_par.h>

#include "check.h"

/* Writes only over the erased pattern of 32 bits. */
static int only_over_minus_one(const int32_t *cur, void *arg)
{
	(void)arg;
	return cur && *cur == -1;
}

/* A FIFO in place of each parameter that the readers below take: none of them may wait
 * for a peer. A hang ends the program by its alarm. */
static void readers_on_fifos(const char *dir, void *ctx)
{
	static const unsigned int pars[] = {TRELBTS_PAR_VSWR_MAX, TRELBTS_PAR_KEY,
					    TRELBTS_PAR_GPS_FIX};
	char path[4096];
	char buf[8];
	int32_t v = 7;
	long fix = 7;
	size_t i;
	FILE *f;

	for (i = 0; i < sizeof pars / sizeof pars[0]; i++) {
		snprintf(path, sizeof path, "%s/%s", dir,
			 get_value_string(trelbts_par_names, pars[i]));
		unlink(path);
		CHECK(mkfifo(path, 0666) == 0);
	}
	alarm(20);
	CHECK(trelbts_par_get_int(TRELBTS_PAR_VSWR_MAX, &v) == -EIO && v == 7);
	CHECK(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf) == -EIO);
	CHECK(trelbts_par_get_gps_fix(ctx, &fix) == -EIO && fix == 7);
	f = trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "r");
	CHECK(f != NULL);
	if (f)
		fclose(f);
	/* Nobody reads it: a set fails at once instead of waiting for a reader. */
	CHECK(trelbts_par_set_int(TRELBTS_PAR_VSWR_MAX, 1) == -ENXIO);
	CHECK(trelbts_par_set_gps_fix(ctx, 1) == -ENXIO);
	alarm(0);
	for (i = 0; i < sizeof pars / sizeof pars[0]; i++) {
		snprintf(path, sizeof path, "%s/%s", dir,
			 get_value_string(trelbts_par_names, pars[i]));
		unlink(path);
	}
}

/* argv[1], when given, is the parameter directory, made here if it is missing. */
int main(int argc, char **argv)
{
	const struct trelbts_value_name *p;
	unsigned int n = 0;
	int32_t v = 0;
	long fix = 0;
	char buf[8];
	void *ctx = talloc_new(NULL);
	FILE *f;

	if (argc > 1 && mkdir(argv[1], 0755) != 0 && errno != EEXIST) {
		perror(argv[1]);
		return 1;
	}

	for (p = trelbts_par_names; p->name; p++)
		n++;
	CHECK(n == TRELBTS_PAR_COUNT);
	/* Each number of the header has its row, which both lookups find. */
	for (n = 0; n < TRELBTS_PAR_COUNT; n++) {
		p = &trelbts_par_names[n];
		CHECK(p->value == n && p->name != NULL);
		CHECK(get_value_string(trelbts_par_names, n) == p->name);
		CHECK(p->name && get_string_value(trelbts_par_names, p->name) == (int)n);
	}
	CHECK(trelbts_par_is_int(TRELBTS_PAR_BOOT_COUNT) == 1);
	CHECK(trelbts_par_is_int(TRELBTS_PAR_GPS_FIX) == 0);
	CHECK(trelbts_par_is_erased(65535) == 1 && trelbts_par_is_erased(65536) == 0);
	CHECK(trelbts_par_get_int(TRELBTS_PAR_COUNT, &v) == -ENODEV);
	CHECK(trelbts_par_get_path(ctx, TRELBTS_PAR_COUNT, "r") == NULL);

	CHECK(trelbts_par_set_int(TRELBTS_PAR_BOOT_COUNT, -42) == 0);
	CHECK(trelbts_par_get_int(TRELBTS_PAR_BOOT_COUNT, &v) == 0 && v == -42);
	CHECK(trelbts_par_set_int_if(TRELBTS_PAR_BOOT_COUNT, 1, only_over_minus_one, NULL) == 1);
	CHECK(trelbts_par_set_int(TRELBTS_PAR_BOOT_COUNT, -1) == 0);
	CHECK(trelbts_par_set_int_if(TRELBTS_PAR_BOOT_COUNT, 1, only_over_minus_one, NULL) == 0);
	CHECK(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 41, &v) == 0 && v == 42);
	CHECK(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, INT32_MAX, &v) == -ERANGE && v == 42);
	CHECK(trelbts_par_set_buf(TRELBTS_PAR_KEY, "k\0y", 3) == 3);
	CHECK(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf) == 3 &&
	      memcmp(buf, "k\0y", 3) == 0);
	CHECK(trelbts_par_set_gps_fix(ctx, -300) == 0);
	CHECK(trelbts_par_get_gps_fix(ctx, &fix) == 0 && fix == -300);
	f = trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "r");
	CHECK(f != NULL && fgets(buf, sizeof buf, f) && strcmp(buf, "-300") == 0);
	if (f)
		fclose(f);
	if (argc > 1)
		readers_on_fifos(argv[1], ctx);
	CHECK(talloc_total_blocks(ctx) == 1);
	talloc_free(ctx);

	if (failures == 0)
		puts("store works from C");
	return failures != 0;
}
