// SPDX-License-Identifier: MIT
// How the store reaches a parameter file: open, lock, read, write and restore. Every
// access follows one protocol, flock(2) on the file itself, so that a shell script can
// join it with flock(1):
//   - a reader holds the shared lock while it reads;
//   - a writer opens without truncating, takes the exclusive lock, makes sure the path
//     still names the file it locked, and only then writes;
//   - a writer that finds the lock held shared marks the file (an OFD lock on byte 0,
//     apart from flock) until it holds the lock or gives up; a new reader waits while the
//     mark is there, so that overlapping readers cannot starve a writer (flock(2) itself
//     would grant them the shared lock). Readers only look at the mark, never take it; a
//     writer behind another writer takes no mark, so readers get their turn between them;
//   - a run waits at marks for mark_wait_ms at most, in all, and then goes on as if there
//     were none: a writer that is stopped, or kept out by a shared lock that no mark holds
//     back (flock -s, the run itself through a second name of the file), delays readers
//     no longer than that;
//   - nobody waits longer than lock_wait_ms, for the marks and the locks together: a reader
//     then reads without the lock, a writer gives up with -EAGAIN having changed nothing;
//   - an integer is written in place, so that the file reads at every moment as its old or
//     its new value (see write_in_place); raw bytes are cut and written as a stream;
//   - a set that finds no file creates it with its bytes in one step (see create_whole);
//   - where the file system has no locks (ENOLCK, EOPNOTSUPP) everyone goes on without;
//     without OFD locks, or on a read-only descriptor, a writer goes without the mark.
// Its parts: par_wait.cpp (the deadline, the writers' marks), par_lock.cpp (the locks and
// the opens under them), par_read.cpp, par_write.cpp, and par_file.cpp (descriptors, their
// sync and close, numbers' text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sys/types.h>

// The waits, the descriptor's owner, the numbers' text and the update type are declared
// in the inner interface (trelbts_inner.h), which the store shares with the tool.
#include "trelbts_inner.h"

namespace trelbts {

// The end of a run's wait for locks, shared by every lock of the run. It starts at the
// first lock that is not free at once, so an uncontended access never reads the clock. Of
// that time, the run spends at most mark_wait_ms at writers' marks, in all.
class deadline {
public:
	bool passed();
	// Time left, capped at max_ns; 0 when passed. A wait at a writer's mark (at_mark) is
	// capped by what is left of the marks' allowance too, and counted against it.
	long left_ns(long max_ns, bool at_mark = false);
	// Whether the run may still wait at a writer's mark.
	bool may_wait_at_mark();

private:
	timespec tick(bool at_mark);

	bool started_ = false;
	bool at_mark_ = false; // waiting at a mark since mark_from_
	timespec at_{}, mark_from_{};
	long long mark_left_ns_ = mark_wait_ms * 1000000LL;
};

// Takes flock(op) on fd by the deadline, resuming after signals; LOCK_SH first waits while
// a writer's mark is on the file (within the run's allowance for marks), LOCK_EX marks it
// while readers keep it out. 0 when locked or when the file system has no locks; -EAGAIN
// when the deadline passed; other errors as -errno.
int lock_fd(int fd, int op, deadline &d);

// Takes the exclusive lock on fd, opened from path, by the deadline. 0 when path still
// names the locked file; 1 when the file was removed or replaced while we waited (close
// it and open the path again); < 0 on failure, -EAGAIN once the deadline has passed.
int lock_current(int fd, const char *path, deadline &d);

// Opens a parameter file with open(2)'s flags, never blocking in the open and never
// inherited by a child. The descriptor, or -1 with errno.
int open_par(const char *path, int flags);

// Opens path with open(2)'s flags (never O_TRUNC) under the exclusive lock, opening it
// again when it was removed or replaced while we waited. 0, or < 0 with nothing changed.
int open_locked(const char *path, int flags, deadline &d, unique_fd &out);

// Opens path for reading under the shared lock, or without it once the wait is over.
int open_shared(const char *path, deadline &d, unique_fd &out);
int open_shared(const char *path, unique_fd &out);

// What a file holds, read from offset 0 as one snapshot: a short read is its end.
enum class file_content { number, empty, junk };

// Scans the decimal number at the start of the file as "%d" / "%ld" would. -EIO when the
// file cannot be read (a read error may have cut the number short).
template <typename T>
int read_number(int fd, T &out, file_content &what);

// The same for a reader: 0 with the number, or -EIO, leaving out alone, for any file that
// holds none.
template <typename T>
int read_value(int fd, T &out);

// One pread(2), repeated only when interrupted: the count, or -1 with errno.
ssize_t pread_once(int fd, void *buf, std::size_t len, off_t offset);

// Reads up to len bytes from offset 0 in one read; the count, or -EIO.
long read_snapshot(int fd, void *buf, std::size_t len);

// Cuts the file to nothing; a device or a FIFO, which cannot be cut, holds nothing to cut.
int truncate_file(int fd);

// Writes len bytes of buf from offset 0 until all are written. written counts the bytes
// that reached the file; a write that takes no byte and reports no error ends it short.
// 0 or the failure's code.
int write_all(int fd, const void *buf, std::size_t len, std::size_t &written);

// -EFBIG when fd is a regular file that the caller's file size limit (RLIMIT_FSIZE) keeps
// from reaching end bytes, 0 otherwise: a write is judged before it changes a byte, so that
// it is never cut short by the limit, nor ended by SIGXFSZ.
int check_size_limit(int fd, off_t end);

// Writes the decimal text of a number in place of a regular file's contents, so that the
// file reads, killed or failing at any system call, as its old value or as text: a
// shorter file is first grown with spaces to the text's length and synchronised; the
// text, padded with spaces over the file's whole length, is written over it in one system
// call, synchronised where the file is longer, and the file cut to the text. Killed just
// before that cut, the file holds the text and spaces only, which read as the text. A
// write that comes back short is completed; when a step fails, the old bytes go back
// (those of the first restorable bytes; a failure past them leaves the text and spaces),
// and the first failure is returned. -EFBIG, with nothing changed, when the file size
// limit would cut the write, or the file is over 4 MiB, more than one call pads.
// holds_text says whether the file now reads as text. A file that is not regular is
// written as replace_stream writes it, with old (the text of the value it reads as,
// nullptr when unknown) put back.
inline constexpr std::size_t in_place_max = 64;
int write_in_place(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len,
		   bool &holds_text);

// Creates the missing file path in dir holding len bytes, whole: written and synchronised
// as an unnamed file of the directory (O_TMPFILE), then linked, so that a kill at any
// system call leaves no file or all of it, and nothing else. 0 when created; 1 when made
// by the usual open under the lock instead: the path names a file meanwhile, or no
// unnamed file can be made or linked there (the open then says why, or creates the file
// as before); -EFBIG past the file size limit, or another failure, with no file made.
int create_whole(const char *dir, const char *path, const void *bytes, std::size_t len);

// Truncates and writes text in place of the old contents, as a stream writes (-EFBIG first
// where the file size limit would cut it). When that fails past the truncation, puts old back
// (still under the lock) when there is one, and returns the first failure: a caller never reports
// the restored value as written.
int replace_stream(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len);

// write_in_place for a caller that needs no word on what the file holds after a failure.
int write_in_place(int fd, const char *text, std::size_t len, const char *old, std::size_t old_len);

// Synchronises a descriptor that was written; an fsync that fails with EINVAL (a device
// that cannot be synchronised) loses nothing.
int sync_written(int fd);

// Synchronises and closes a descriptor that was written, returning the first failure.
int close_written(unique_fd f);
int close_written(std::FILE *f);

// Opens path for an update by the deadline and reads it. 0, or < 0 with the file as it
// was: the open's error (a missing file is never created), -EAGAIN for the lock, -EIO for
// a file that holds no number (but an empty regular file).
int open_update(const char *path, deadline &d, int_update &u);

// The two steps of open_update, for runs that look at every file before they wait for
// any lock: the open alone, then the lock and the read.
int begin_update(const char *path, int_update &u);
int lock_update(const char *path, deadline &d, int_update &u);

// Writes next in place of the value read, as write_in_place does, keeping the lock; when a
// step fails, the value read goes back, and holds_next says whether the file reads as
// next. 0 or the first failure; an update that could not be opened for writing, or was not
// opened, is never written.
int write_update(int_update &u, std::int32_t next);

// errno as a result code; never 0, so a failure cannot turn into success.
int neg_errno();

} // namespace trelbts
