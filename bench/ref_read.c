/* Reference reader: what the read action costs in plain C. */
#include <stdio.h>

int main(void)
{
	FILE *f = fopen(PAR_DIR "/serial-nr", "r");
	int v;
	if (!f || fscanf(f, "%d", &v) != 1)
		return 1;
	fclose(f);
	printf("%d\n", v);
	return 0;
}
