// SPDX-License-Identifier: MIT
// An object of its own, as get_value_string is (see there).
#include "trelbts_names.h"

#include <cerrno>
#include <cstring>

int get_string_value(const trelbts_value_name *table, const char *str)
{
	if (!str)
		return -EINVAL;
	for (; table->name; ++table)
		if (std::strcmp(table->name, str) == 0)
			return static_cast<int>(table->value);
	return -EINVAL;
}
