/* SPDX-License-Identifier: MIT */
/* Prints the built store's catalogue, one name a line, to check the completion's names. */
#include <stdio.h>

#include <trelbts_par.h>

int main(void)
{
	const struct trelbts_value_name *p;

	for (p = trelbts_par_names; p->name; p++)
		puts(p->name);
	return 0;
}
