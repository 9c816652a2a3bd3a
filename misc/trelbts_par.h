/* Parameter store of the base station board: one small file per parameter. */
#ifndef TRELBTS_PAR_H
#define TRELBTS_PAR_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "trelbts_names.h"

#ifdef __cplusplus
extern "C" {
#endif

enum trelbts_par {
	TRELBTS_PAR_TEMP_SUPPLY_MAX,
	TRELBTS_PAR_TEMP_SOC_MAX,
	TRELBTS_PAR_TEMP_FPGA_MAX,
	TRELBTS_PAR_TEMP_RMSDET_MAX,
	TRELBTS_PAR_TEMP_OCXO_MAX,
	TRELBTS_PAR_TEMP_TX_MAX,
	TRELBTS_PAR_TEMP_PA_MAX,
	TRELBTS_PAR_VOLT_SUPPLY_MAX,
	TRELBTS_PAR_PWR_SUPPLY_MAX,
	TRELBTS_PAR_PWR_PA_MAX,
	TRELBTS_PAR_VSWR_MAX,
	TRELBTS_PAR_GPS_FIX,
	TRELBTS_PAR_SERIAL_NR,
	TRELBTS_PAR_HOURS_RUNNING,
	TRELBTS_PAR_BOOT_COUNT,
	TRELBTS_PAR_KEY,
	TRELBTS_PAR_COUNT
};

/*
 * Every function below takes a parameter number and fails with -ENODEV, touching no file, when
 * it is TRELBTS_PAR_COUNT or above. Other failures are negated errno values: the open's own
 * errno, -EIO for a value that cannot be scanned or printed, or the errno of the first failing
 * flush, fsync or close of a write (an fsync that fails with EINVAL is not a failure). None of
 * them prints anything, except trelbts_par_get_path's open-failure message. A write truncates
 * the file when it opens it, so a write that fails afterwards leaves the file short or empty.
 * Writers hold an exclusive flock on the file while they write, so that two of them never mix
 * their bytes. Readers take no lock: they read the file as one snapshot (a short read is its
 * end) and may find it empty while a writer is at work.
 */

/* The catalogue: TRELBTS_PAR_COUNT rows in number order, then a row with a NULL name.
 * The names are also the file names under the parameter directory. */
TRELBTS_API extern const struct trelbts_value_name trelbts_par_names[TRELBTS_PAR_COUNT + 1];

/* 1 when the parameter holds a plain decimal int, else 0 (also for unknown numbers). */
TRELBTS_API int trelbts_par_is_int(unsigned int par);

/* Reads the decimal int at the start of the file (after white space; what follows it is
 * ignored). 0 on success; -EIO, leaving *val alone, when there is no number or it does not
 * fit an int32_t. */
TRELBTS_API int trelbts_par_get_int(unsigned int par, int32_t *val);

/* Replaces the file's contents with val in decimal, no newline; flushed and synced. 0 or < 0. */
TRELBTS_API int trelbts_par_set_int(unsigned int par, int32_t val);

/* Reads up to len bytes into buf, no terminator added. Bytes read (fewer at end of file), or
 * < 0; -EIO on a read error; -EINVAL when len exceeds INT_MAX. */
TRELBTS_API int trelbts_par_get_buf(unsigned int par, void *buf, size_t len);

/* Replaces the file's contents with len bytes of buf; flushed and synced. Bytes written (a
 * short count stays a count), or < 0; -EINVAL when len exceeds INT_MAX. */
TRELBTS_API int trelbts_par_set_buf(unsigned int par, const void *buf, size_t len);

/* Opens the parameter's file with fopen's mode, building the path as a talloc child of ctx that
 * is freed before return. A failed open writes "Failed to open <path> due to '<strerror>'
 * error" to stderr and returns NULL with the open's errno kept; an unknown number, or a failed
 * allocation (errno ENOMEM), returns NULL silently. The returned stream belongs to the caller,
 * who fcloses it. */
TRELBTS_API FILE *trelbts_par_get_path(void *ctx, unsigned int par, const char *mode);

/* The GPS fix, a decimal long, through trelbts_par_get_path (so a failed open is reported on
 * stderr). Get: 0, or -EIO leaving *val alone when there is no number or it does not fit a
 * long. Set: 0 or < 0, as trelbts_par_set_int. */
TRELBTS_API int trelbts_par_get_gps_fix(void *ctx, long *val);
TRELBTS_API int trelbts_par_set_gps_fix(void *ctx, long val);

#ifdef __cplusplus
}
#endif

#endif
