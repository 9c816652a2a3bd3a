/* SPDX-License-Identifier: MIT */
/* CHECK for the suite's C programs: reports a condition that does not hold, where it
 * stands, and counts it in failures, which the program's exit status reports. */
#ifndef TRELBTS_TEST_CHECK_H
#define TRELBTS_TEST_CHECK_H

#include <stdio.h>

static int failures;

#define CHECK(cond)                                                                \
	do {                                                                       \
		if (!(cond)) {                                                     \
			fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
			failures++;                                                \
		}                                                                  \
	} while (0)

#endif
