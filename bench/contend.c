/* SPDX-License-Identifier: MIT */
/* Writes under readers: WRITES writes of serial-nr through the store, 20 ms apart, while
 * READERS processes read it in tight loops through the store. Prints
 * "READERS MEDIAN_MS SLOWEST_MS EAGAIN DONE": the median and slowest write, the writes that
 * gave -EAGAIN, and the writes made (fewer than WRITES when BUDGET_S seconds ran out).
 *   contend READERS [WRITES [BUDGET_S]]                    defaults: 40 writes, 60 s */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <trelbts_par.h>

enum { max_readers = 64, max_writes = 1000 };

static double now_ms(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int count(const char *s, int lo, int hi, int *out)
{
	char *end;
	long v;
	errno = 0;
	v = strtol(s, &end, 10);
	if (errno || end == s || *end || v < lo || v > hi)
		return 0;
	*out = (int)v;
	return 1;
}

static int by_value(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

/* Reads for ever; says once through ready that the loop runs. */
static void reader(int ready)
{
	int32_t v;
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v);
	if (write(ready, "r", 1) != 1)
		_exit(1);
	close(ready);
	for (;;)
		trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v);
}

int main(int argc, char **argv)
{
	static double took[max_writes];
	pid_t pids[max_readers];
	int readers, writes = 40, budget_s = 60, again = 0, done = 0, i, p[2];
	const struct timespec gap = {0, 20000000L};
	double start;
	char c;

	if (argc < 2 || argc > 4 || !count(argv[1], 0, max_readers, &readers) ||
	    (argc > 2 && !count(argv[2], 1, max_writes, &writes)) ||
	    (argc > 3 && !count(argv[3], 1, 3600, &budget_s)))
		return 2;
	if (trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, 0) != 0 || pipe(p) != 0)
		return 1;
	for (i = 0; i < readers; i++) {
		pids[i] = fork();
		if (pids[i] < 0)
			return 1;
		if (pids[i] == 0) {
			close(p[0]);
			reader(p[1]);
		}
	}
	close(p[1]);
	for (i = 0; i < readers; i++)
		if (read(p[0], &c, 1) != 1)
			return 1;
	nanosleep(&gap, NULL);

	start = now_ms();
	for (; done < writes && now_ms() - start < budget_s * 1e3; done++) {
		double t = now_ms();
		int rc = trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, done + 1);
		took[done] = now_ms() - t;
		if (rc == -EAGAIN)
			again++;
		else if (rc != 0)
			return 1;
		nanosleep(&gap, NULL);
	}
	for (i = 0; i < readers; i++) {
		kill(pids[i], SIGKILL);
		waitpid(pids[i], NULL, 0);
	}
	qsort(took, (size_t)done, sizeof took[0], by_value);
	printf("%d %.1f %.1f %d %d\n", readers, took[done / 2], took[done - 1], again, done);
	return 0;
}
