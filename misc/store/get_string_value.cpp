// SPDX-License-Identifier: MIT
// An object of its own, as get_value_string is (see there).
#include "trelbts_names.h"

#include <cerrno>

namespace {
// By hand: for a name of a few bytes, binding strcmp at its first call costs a short run
// more than every comparison it makes.
bool same(const char *a, const char *b)
{
	while (*a && *a == *b) {
		++a;
		++b;
	}
	return *a == *b;
}
} // namespace

int get_string_value(const trelbts_value_name *table, const char *str)
{
	if (!str)
		return -EINVAL;
	for (; table->name; ++table)
		if (same(table->name, str))
			return static_cast<int>(table->value);
	return -EINVAL;
}
