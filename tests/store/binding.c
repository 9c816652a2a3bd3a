/* SPDX-License-Identifier: MIT */
/* Linked against the store alone, run with another library that defines the same names
 * loaded first (LD_PRELOAD): the versioned references must still reach the store. */
#include <stdio.h>
#include <string.h>

#include <trelbts_par.h>

int main(void)
{
	const char *name = get_value_string(trelbts_par_names, TRELBTS_PAR_KEY);
	int par = get_string_value(trelbts_par_names, "key");

	if (!name || strcmp(name, "key") != 0 || par != TRELBTS_PAR_KEY) {
		printf("bound elsewhere: \"%s\", %d\n", name ? name : "(null)", par);
		return 1;
	}
	puts("the store's lookups bind to the store");
	return 0;
}
