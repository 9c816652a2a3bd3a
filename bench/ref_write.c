/* SPDX-License-Identifier: MIT */
/* Reference writer: the write action in plain C, the guard read and the write under one
 * exclusive lock, or its refusal; a write is recorded in the system log as the tool does. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	char *end;
	long v = argc > 1 ? strtol(argv[1], &end, 10) : 0;
	int cur;
	FILE *f;

	if (argc < 2 || *end)
		return 2;
	f = fopen(PAR_DIR "/serial-nr", "r+");
	if (!f || flock(fileno(f), LOCK_EX) != 0 || fscanf(f, "%d", &cur) != 1)
		return 1;
	if (cur != -1 && cur != 255 && cur != 65535) {
		fputs("Parameter is already set!\r\n", stderr);
		return 1;
	}
	rewind(f);
	if (ftruncate(fileno(f), 0) || fprintf(f, "%ld", v) < 0 || fflush(f) || fsync(fileno(f)) ||
	    fclose(f))
		return 1;
	printf("Success setting serial-nr=%ld\n", v);
	openlog("trelbts-util", LOG_PID, LOG_USER);
	syslog(LOG_NOTICE, "serial-nr: %d -> %ld (uid %u)", cur, v, (unsigned)getuid());
	closelog();
	return 0;
}
