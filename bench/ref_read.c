/* SPDX-License-Identifier: MIT */
/* Reference reader: what the read action costs in plain C, under the readers' shared lock. */
#include <stdio.h>
#include <sys/file.h>

int main(void)
{
	FILE *f = fopen(PAR_DIR "/serial-nr", "r");
	int v;
	if (!f || flock(fileno(f), LOCK_SH) != 0 || fscanf(f, "%d", &v) != 1)
		return 1;
	fclose(f);
	printf("%d\n", v);
	return 0;
}
