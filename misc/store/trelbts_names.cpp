// SPDX-License-Identifier: MIT
#include "trelbts_names.h"

#include <cerrno>
#include <cstring>

// The row with a null name ends the scan, so every table must have one.
const char *get_value_string(const trelbts_value_name *table, uint32_t val)
{
	for (; table->name; ++table)
		if (table->value == val)
			return table->name;
	return nullptr;
}

// Table values must not exceed INT_MAX, or a match looks like an error.
int get_string_value(const trelbts_value_name *table, const char *str)
{
	if (!str)
		return -EINVAL;
	for (; table->name; ++table)
		if (std::strcmp(table->name, str) == 0)
			return static_cast<int>(table->value);
	return -EINVAL;
}
