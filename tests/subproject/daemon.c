/* SPDX-License-Identifier: MIT */
/* The daemon's own test: it sees the store's catalogue and rule. */
#include <stdio.h>

#include <trelbts_par.h>

int main(void)
{
	const char *name = get_value_string(trelbts_par_names, TRELBTS_PAR_BOOT_COUNT);

	if (!name || !trelbts_par_is_erased(65535) || trelbts_par_is_erased(65536))
		return 1;
	printf("%s: 65535 is erased, 65536 is not\n", name);
	return 0;
}
