/* SPDX-License-Identifier: MIT */
/* Value-name tables and their two lookups. The store's own calls never go through these two
 * names: a program or library that defines a function of the same name changes its own calls
 * only, and links against the static library too (each lookup is an object of its own). */
#ifndef TRELBTS_NAMES_H
#define TRELBTS_NAMES_H

#include <stdint.h>

#include "trelbts_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One row of a value-name table; a table ends at the first row whose name is NULL. */
struct trelbts_value_name {
	uint32_t value;
	const char *name;
};

/* Name of the row whose value is val (static text, not to be freed), or NULL when no row has it. */
TRELBTS_API const char *get_value_string(const struct trelbts_value_name *table, uint32_t val);

/* Value of the row named exactly str (letter case counts), or -EINVAL when no row has that name
 * or str is NULL. Values above INT32_MAX cannot be told apart from errors. */
TRELBTS_API int get_string_value(const struct trelbts_value_name *table, const char *str);

#ifdef __cplusplus
}
#endif

#endif
