// SPDX-License-Identifier: MIT
// Several parameters locked together, so that a run sees or changes the board at one
// moment: every lock is taken in catalogue order (two runs never wait for each other's
// second lock), all under one deadline, and held until the run closes its slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "par_file.h"
#include "par_path.h"

namespace trelbts {

// One parameter of a run.
struct run_slot {
	unsigned int par = 0;
	int rc = 0;	  // < 0: not opened, locked or read; the file is as it was
	int same_as = -1; // an update: the earlier slot that names the same file
	int_update u;	  // the descriptor under its lock and what the file holds
};

enum class run_kind {
	// Shared locks; a lock not got in time is read without it, as a reader does. The
	// value is read as trelbts_par_get_int reads it.
	read,
	// As open_update: the exclusive lock where the file opens for writing. Before any
	// wait, two slots that name one file are found, and then nothing is locked.
	update,
};

// Opens, locks and reads the parameter of each slot (numbers distinct and valid). 0, or 1
// when slots of an update name one file (same_as says which; nothing was locked). Each
// slot's own failure is in its rc.
int lock_run(run_slot *slots, std::size_t n, run_kind kind);

// Writes next in place of the value the slot holds and synchronises it, keeping the lock;
// when the write fails past the truncation, the old value goes back. 0 or the first failure.
int write_slot(run_slot &s, std::int32_t next);

// Closes a slot that was written, releasing its lock: 0 or the close's failure.
int close_slot(run_slot &s);

} // namespace trelbts
