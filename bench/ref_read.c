/* SPDX-License-Identifier: MIT */
/* Reference reader: what the read action costs in plain C, under the readers' shared lock,
 * with the same look at the writers' mark before it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

int main(void)
{
	FILE *f = fopen(PAR_DIR "/serial-nr", "r");
	struct flock mark = {.l_type = F_RDLCK, .l_whence = SEEK_SET, .l_len = 1};
	int v;
	if (!f || fcntl(fileno(f), F_OFD_GETLK, &mark) != 0 || mark.l_type != F_UNLCK ||
	    flock(fileno(f), LOCK_SH) != 0 || fscanf(f, "%d", &v) != 1)
		return 1;
	fclose(f);
	printf("%d\n", v);
	return 0;
}
