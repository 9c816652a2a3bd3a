/* SPDX-License-Identifier: MIT */
/* Reference help printer: the help listing in plain C. */
#include <stdio.h>

int main(void)
{
	static const char *const names[] = {
		"temp-supply-max", "temp-soc-max", "temp-fpga-max", "temp-rmsdet-max",
		"temp-ocxo-max", "temp-tx-max", "temp-pa-max", "volt-supply-max",
		"pwr-supply-max", "pwr-pa-max", "vswr-max", "serial-nr", "hours-running",
		"boot-count",
	};
	unsigned i;

	fputs("trelbts-util [--void-warranty -r | -w value] param_name\n"
	      "Possible param names:\n", stdout);
	for (i = 0; i < sizeof names / sizeof names[0]; i++)
		printf(" %s\n", names[i]);
	return 2;
}
