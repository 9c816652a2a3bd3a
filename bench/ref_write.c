/* Reference writer: the write action in plain C, guard read included, or its refusal. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	const char *path = PAR_DIR "/serial-nr";
	char *end;
	long v = argc > 1 ? strtol(argv[1], &end, 10) : 0;
	int cur;
	FILE *f;

	if (argc < 2 || *end)
		return 2;
	f = fopen(path, "r");
	if (!f || fscanf(f, "%d", &cur) != 1)
		return 1;
	fclose(f);
	if (cur != -1 && cur != 255 && cur != 65535) {
		fputs("Parameter is already set!\r\n", stderr);
		return 1;
	}
	f = fopen(path, "w");
	if (!f || fprintf(f, "%ld", v) < 0 || fflush(f) || fsync(fileno(f)) || fclose(f))
		return 1;
	printf("Success setting serial-nr=%ld\n", v);
	return 0;
}
