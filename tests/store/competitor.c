/* SPDX-License-Identifier: MIT */
/* Another library of the daemon's that defines the store's unprefixed lookups its own way. */
#include <stdint.h>

struct trelbts_value_name;

const char *get_value_string(const struct trelbts_value_name *table, uint32_t val)
{
	(void)table;
	(void)val;
	return "the other library's";
}

int get_string_value(const struct trelbts_value_name *table, const char *str)
{
	(void)table;
	(void)str;
	return -1000;
}
