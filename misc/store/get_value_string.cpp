// SPDX-License-Identifier: MIT
// Each exported lookup is an object of its own, and the store's own code calls neither (it
// asks the catalogue by names of its own): a program that defines one of these generic
// names itself still links the static store, taking the other lookup from it.
#include "trelbts_names.h"

const char *get_value_string(const trelbts_value_name *table, uint32_t val)
{
	for (; table->name; ++table)
		if (table->value == val)
			return table->name;
	return nullptr;
}
