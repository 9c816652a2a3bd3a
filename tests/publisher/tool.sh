#!/bin/sh
# SPDX-License-Identifier: MIT
# trelbts-util as the publisher runs it, with one sample that names the run.
[ "$1" = --prometheus ] || exit 2
printf '# TYPE trelbts_test gauge\ntrelbts_test %s\n' "${TRELBTS_TEST_SAMPLE:-1}"
