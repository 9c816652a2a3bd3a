/* SPDX-License-Identifier: MIT */
/* Prints the built store's catalogue, one name a line, to check the completion's names: the
 * name of each number of the header, which must end the table there. */
#include <stdio.h>

#include <trelbts_par.h>

int main(void)
{
	unsigned int i;

	for (i = 0; i < TRELBTS_PAR_COUNT && trelbts_par_names[i].name; i++)
		puts(trelbts_par_names[i].name);
	if (i != TRELBTS_PAR_COUNT || trelbts_par_names[i].name) {
		fprintf(stderr, "the table's rows are not the header's %d numbers\n",
			TRELBTS_PAR_COUNT);
		return 1;
	}
	return 0;
}
