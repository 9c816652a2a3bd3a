// SPDX-License-Identifier: MIT
// What the tool does: each action returns the run's exit status, its findings handed to
// the printer, its errors and refusals said on stderr.
#pragma once

#include <cstddef>

#include "options.h"
#include "printer.h"
#include "provision.h"
#include "say.h"
#include "trelbts_inner.h"

namespace trelbts {

// A read of one parameter by name, as the store's callers read it.
int read_one(unsigned int par, printer &out);

// The inventory: every parameter that -h lists, in that order, as one moment of the board;
// a failed one does not stop it.
int dump_all(printer &out);

// The parameters named in o.names, in that order, each once at its first place, as one
// moment of the board, as the dump reads them; without_secrets leaves the secret ones out. A name
// that is no parameter ends the run as a usage error before anything is read.
int read_named(const options &o, bool without_secrets, printer &out);

// The board against the provisioning file o.file_arg, as one moment of it, writing nothing.
int check_board(const options &o, printer &out);

// A write of o.write_arg to one parameter; a value that is not one int ends the run as a
// usage error.
int write_one(unsigned int par, const options &o, printer &out);

// The values of the provisioning file o.file_arg, as one run of writes.
int provision_board(const options &o, printer &out);

// Reads and checks the whole provisioning file (stdin for "-"), saying each problem of its
// text, an erased pattern among them unless erased_ok: status_ok when batch holds the whole
// file, else the run's status.
int read_file(const char *file, bool erased_ok, provision::entries &batch);

// Releases the slots' locks, so that nothing printed after holds up a writer.
void release_locks(run_slot *slots, std::size_t n);

// A parameter that could not be read (or opened or locked) with the code rc: its error
// said, and handed to the printer as unreadable. status_failed.
int fail_unreadable(stderr_lines lines, unsigned int par, int rc, printer &out);

} // namespace trelbts
