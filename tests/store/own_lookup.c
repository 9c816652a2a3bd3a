/* SPDX-License-Identifier: MIT */
/* A program that defines get_value_string, a generic name, for tables of its own: linked
 * against the static or the shared store, the store still reads and writes its own files,
 * and the program's calls reach the program's function. */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <talloc.h>
#include <unistd.h>

#include <trelbts_par.h>

#include "check.h"

/* The program's own names for some of the same numbers. */
// clang-format off
static const struct trelbts_value_name own_names[] = {
	{TRELBTS_PAR_SERIAL_NR, "uplink"},
	{TRELBTS_PAR_GPS_FIX, "downlink"},
	{TRELBTS_PAR_BOOT_COUNT, "standby"},
	{0, NULL},
};
// clang-format on

/* The program's lookup: its tables are of its own kind, so it reads its own whatever it is
 * handed. */
const char *get_value_string(const struct trelbts_value_name *table, uint32_t val)
{
	const struct trelbts_value_name *p;

	(void)table;
	for (p = own_names; p->name; p++)
		if (p->value == val)
			return p->name;
	return NULL;
}

/* What the store's file of par holds, read past the store, or "" when it cannot be read. */
static const char *file_of(const char *dir, unsigned int par)
{
	static char text[32];
	char path[4096];
	size_t n = 0;
	FILE *f;

	snprintf(path, sizeof path, "%s/%s", dir, trelbts_par_names[par].name);
	f = fopen(path, "r");
	if (f) {
		n = fread(text, 1, sizeof text - 1, f);
		fclose(f);
	}
	text[n] = '\0';
	return text;
}

/* Every file in dir bears a name of the store's catalogue; with clear set, removes them all
 * instead, so that nothing of an earlier run is taken for this one's. */
static int only_store_files(const char *dir, int clear)
{
	char path[4096];
	struct dirent *e;
	DIR *d = opendir(dir);
	int ok = d != NULL;

	while (d && (e = readdir(d))) {
		if (e->d_name[0] == '.')
			continue;
		snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
		if (clear) {
			ok = unlink(path) == 0 && ok;
		} else if (get_string_value(trelbts_par_names, e->d_name) < 0) {
			fprintf(stderr, "%s: not a file of the store\n", path);
			ok = 0;
		}
	}
	if (d)
		closedir(d);
	return ok;
}

static int always(const int32_t *cur, void *arg)
{
	(void)cur;
	(void)arg;
	return 1;
}

/* argv[1] is the parameter directory, made here if it is missing. */
int main(int argc, char **argv)
{
	void *ctx = talloc_new(NULL);
	const char *dir = argc > 1 ? argv[1] : "";
	int32_t v = 0;
	long fix = 0;
	char buf[8] = "";
	FILE *f;

	if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
		perror(dir);
		return 1;
	}
	CHECK(only_store_files(dir, 1));
	CHECK(strcmp(get_value_string(trelbts_par_names, TRELBTS_PAR_SERIAL_NR), "uplink") == 0);
	CHECK(get_string_value(trelbts_par_names, trelbts_par_names[TRELBTS_PAR_KEY].name) ==
	      TRELBTS_PAR_KEY);

	CHECK(trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, 4711) == 0);
	CHECK(strcmp(file_of(dir, TRELBTS_PAR_SERIAL_NR), "4711") == 0);
	CHECK(trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v) == 0 && v == 4711);
	CHECK(trelbts_par_set_int(TRELBTS_PAR_BOOT_COUNT, 1) == 0);
	CHECK(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 1, &v) == 0 && v == 2);
	CHECK(trelbts_par_set_int_if(TRELBTS_PAR_BOOT_COUNT, 3, always, NULL) == 0);
	CHECK(strcmp(file_of(dir, TRELBTS_PAR_BOOT_COUNT), "3") == 0);
	CHECK(trelbts_par_set_gps_fix(ctx, -5) == 0);
	CHECK(strcmp(file_of(dir, TRELBTS_PAR_GPS_FIX), "-5") == 0);
	CHECK(trelbts_par_get_gps_fix(ctx, &fix) == 0 && fix == -5);
	f = trelbts_par_get_path(ctx, TRELBTS_PAR_SERIAL_NR, "r");
	CHECK(f && fgets(buf, sizeof buf, f) && strcmp(buf, "4711") == 0);
	if (f)
		fclose(f);
	CHECK(only_store_files(dir, 0));
	talloc_free(ctx);

	if (failures == 0)
		puts("the store keeps to its own names beside the program's get_value_string");
	return failures != 0;
}
