/* SPDX-License-Identifier: MIT */
/* Reference help printer: the help listing in plain C. PAR_NAMES is the tool's own list,
 * as quoted strings, so that no copy of the catalogue lives here. */
#include <stdio.h>

int main(void)
{
	static const char *const names[] = {PAR_NAMES};
	unsigned i;

	fputs("trelbts-util [--void-warranty -r | -w value] param_name\n"
	      "Possible param names:\n",
	      stdout);
	for (i = 0; i < sizeof names / sizeof names[0]; i++)
		printf(" %s\n", names[i]);
	return 2;
}
