/* SPDX-License-Identifier: MIT */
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

/* The parameter directory that this store was built for (its build's TRELBTS_PAR_DIR),
 * fixed in the library: a program linked with it reads and writes there alone. */
#define TRELBTS_PAR_DIR "@TRELBTS_PAR_DIR@"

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
 * Every function below takes a parameter number and fails with -ENODEV, touching no file,
 * when it is TRELBTS_PAR_COUNT or above. Other failures are negated errno values: the
 * open's own errno, -EIO for a value that cannot be scanned or printed, or the errno of
 * the first failing write, fsync or close of a write (an fsync that fails with EINVAL is
 * not a failure); -EFBIG, changing nothing, for a write that the caller's RLIMIT_FSIZE
 * would cut short or in place of a file over 4 MiB. None of them prints anything, except
 * trelbts_par_get_path's open-failure message.
 *
 * Locking: every access takes flock(2) on the parameter's file itself, so a shell script
 * joins in with flock(1) on the same path. Readers hold the shared lock while they read;
 * a writer opens the file without truncating it, takes the exclusive lock, opens the path
 * again if the file was removed or replaced meanwhile, and only then writes. A writer
 * that finds the lock held shared marks the file with an open-file-description lock
 * (fcntl F_OFD_SETLK, F_WRLCK) on byte 0 until it gets the lock; a reader that comes
 * after it waits while the mark is there (F_OFD_GETLK), for at most
 * @TRELBTS_MARK_WAIT_WORDS@ in all its call, and then takes the shared lock as if there
 * were none, so readers that overlap cannot keep a writer out and a stopped writer holds
 * readers back no longer. A writer behind another writer marks nothing, so readers get a
 * turn between writers. A reader and a writer wait up to @TRELBTS_LOCK_WAIT_WORDS@ in
 * all, resuming after signals: a reader then reads without the lock, a writer fails with
 * -EAGAIN having changed nothing. On a file system without locks (ENOLCK, EOPNOTSUPP)
 * everyone goes on without them; without OFD locks, writers go without the mark. An
 * integer is written in place: stopped between any two system calls the file reads as its
 * old value or its new one, never empty (killed just before it is cut, as the new value
 * followed by spaces; see trelbts_par(3) for a kill inside one). trelbts_par_set_int_if
 * and trelbts_par_add_int put the old value back when a step fails; raw bytes and the GPS
 * fix are cut and then written, as a stream. trelbts_par_get_path takes no lock (see
 * there).
 */

/* The catalogue: TRELBTS_PAR_COUNT rows in number order, then a row with a NULL name.
 * The names are also the file names under the parameter directory. The table's size is
 * part of the ABI: a program built against the shared library copies the table by its
 * size, so a library with more rows needs a new SONAME. */
TRELBTS_API extern const struct trelbts_value_name trelbts_par_names[TRELBTS_PAR_COUNT + 1];

/* 1 when the parameter holds a plain decimal int, else 0 (also for unknown numbers). */
TRELBTS_API int trelbts_par_is_int(unsigned int par);

/* Reads the decimal int at the start of the file (after white space; what follows it is
 * ignored). 0 on success; -EIO, leaving *val alone, when there is no number or it does not
 * fit an int32_t. */
TRELBTS_API int trelbts_par_get_int(unsigned int par, int32_t *val);

/* Replaces the file's contents with val in decimal, no newline; synced. Creates a missing
 * file whole (or not at all). 0 or < 0; -EAGAIN when the lock was not got. */
TRELBTS_API int trelbts_par_set_int(unsigned int par, int32_t val);

/* The judge of trelbts_par_set_int_if: cur points at the current value, or is NULL when the
 * file is empty (0 bytes, as another program may leave it). Returns 1 to write, 0 to
 * leave the file as it is, or a negative code for the call to return. */
typedef int (*trelbts_par_test)(const int32_t *cur, void *arg);

/* A write that depends on the value it replaces (a write-once guard, for one), under one
 * exclusive lock from the read to the close. 0 when val was written; 1 when test said no and
 * the file was left as it was; < 0 on failure, with the file as it was: -ENOENT for a missing
 * file (never created), -EIO when it holds no number (test is then not asked, but for an empty
 * file), -EAGAIN when the lock was not got, -EINVAL for a NULL test. A file that cannot be
 * opened for writing is read instead: 1 if test says no, else the open's error. If a step of
 * the write fails, the old value is put back where it can be. */
TRELBTS_API int trelbts_par_set_int_if(unsigned int par, int32_t val, trelbts_par_test test,
				       void *arg);

/* The write-once rule of trelbts-util: a parameter may be written while it holds an erased
 * pattern, what a word never written reads as in 32, 8 or 16 bits; over any other value (0
 * and 254 included) only with the override. 1 when value is such a pattern (-1, 255 or 65535),
 * else 0. A program that should not count on a parameter never provisioned asks this first;
 * trelbts_par_add_int does not, since a counter may reach 255 or 65535 by counting. */
TRELBTS_API int trelbts_par_is_erased(int32_t value);

/* Adds delta to an int parameter under one exclusive lock, for counters that several programs
 * update; *val (if not NULL) receives the new value. 0 or < 0, the file as it was on failure:
 * -ERANGE when the sum does not fit an int32_t, -EIO when the file holds no number (an empty
 * one included), -ENOENT for a missing file (never created), -EAGAIN when the lock was not
 * got. If a step of the write fails, the old value is put back where it can be. */
TRELBTS_API int trelbts_par_add_int(unsigned int par, int32_t delta, int32_t *val);

/* Reads up to len bytes into buf, no terminator added. Bytes read (fewer at end of file), or
 * < 0; -EIO on a read error; -EINVAL when len exceeds INT_MAX. */
TRELBTS_API int trelbts_par_get_buf(unsigned int par, void *buf, size_t len);

/* Replaces the file's contents with len bytes of buf; synced. Creates a missing file. Bytes
 * written (a file system that takes fewer without an error gives a short count), or < 0
 * when any byte could not be written; -EINVAL when len exceeds INT_MAX. */
TRELBTS_API int trelbts_par_set_buf(unsigned int par, const void *buf, size_t len);

/* Opens the parameter's file with fopen's mode, building the path as a talloc child of ctx that
 * is freed before return. A failed open writes "Failed to open <path> due to '<strerror>'
 * error" to stderr and returns NULL with the open's errno kept; an unknown number, or a failed
 * allocation (errno ENOMEM), returns NULL silently. The open never blocks: a FIFO never waits
 * for a peer ("w" or "a" on one that nobody reads fails with ENXIO), and the flag is cleared
 * on the returned stream. A caller that closes fd 2 must not call this function: its message
 * would land in whatever file got descriptor 2. The returned stream belongs to the caller,
 * who fcloses it. It is a plain stream: no lock is taken, and a mode such as "w" truncates at
 * once. To join the locking, open with "r" or "r+" (or "a", which creates without
 * truncating), flock(fileno(f), LOCK_SH or LOCK_EX), and truncate only once the lock is held. */
TRELBTS_API FILE *trelbts_par_get_path(void *ctx, unsigned int par, const char *mode);

/* The GPS fix, a decimal long, through trelbts_par_get_path (so a failed open is reported on
 * stderr), with the locks above. Get: 0, or -EIO leaving *val alone when there is no number
 * or it does not fit a long. Set: 0 or < 0, as trelbts_par_set_int. */
TRELBTS_API int trelbts_par_get_gps_fix(void *ctx, long *val);
TRELBTS_API int trelbts_par_set_gps_fix(void *ctx, long val);

#ifdef __cplusplus
}
#endif

#endif
