// SPDX-License-Identifier: MIT
// The actions that write: one value by name, or the values of a provisioning file, each as
// one run. Every parameter is locked, read and judged before the first is written, and any
// refusal writes nothing; a dry run stops there. The values are then written in order, each
// reported once it is stored; a failure stops the run. The records are sent last, once the
// locks are released. From the first write until the records are out, every signal that
// can be held waits (signal_window.h).
#include <cstdio>

#include "actions.h"
#include "change_log.h"
#include "guard.h"
#include "messages.h"
#include "say.h"
#include "signal_window.h"
#include "trelbts_inner.h"

namespace trelbts {

namespace {

// One run of writes, its numbers distinct.
struct write_run {
	const provision::entry *wanted; // each parameter and the value it is to hold
	std::size_t count;
	const options &opts;
	stderr_lines lines;
	printer &out;
	run_slot slots[TRELBTS_PAR_COUNT];
	verdict verdicts[TRELBTS_PAR_COUNT]; // what the judging found for each slot
};

// Locks and judges every slot, saying each refusal: true when the run may go on.
bool lock_and_judge(write_run &r)
{
	for (std::size_t i = 0; i < r.count; ++i)
		r.slots[i].par = r.wanted[i].par;
	if (lock_update_run(r.slots, r.count) == 1) {
		for (std::size_t i = 0; i < r.count; ++i)
			if (r.slots[i].same_as >= 0)
				std::fprintf(stderr, msg::same_file, par_name(r.wanted[i].par),
					     par_name(r.wanted[r.slots[i].same_as].par));
		return false;
	}
	bool refused = false;
	for (std::size_t i = 0; i < r.count; ++i) {
		int rc = r.slots[i].rc;
		if (rc == 0)
			rc = judge(r.slots[i].file, r.wanted[i].value, r.opts.void_warranty,
				   r.lines == stderr_lines::named, r.verdicts[i]);
		if (rc < 0) {
			fail_unreadable(r.lines, r.wanted[i].par, rc, r.out);
		} else if (r.verdicts[i] == verdict::refused) {
			say_refused(r.lines, r.wanted[i].par);
			r.out.refused(r.wanted[i].par, r.wanted[i].value, r.slots[i].file.value);
		}
		refused |= rc < 0 || r.verdicts[i] == verdict::refused;
	}
	return !refused;
}

// A write that failed: said, recorded, and handed to the printer with whether the file holds
// the value written.
void fail(write_run &r, const run_slot &s, int rc, bool holds_new, change_log &log)
{
	say_error(r.lines, s.par, rc);
	r.out.failed(s.par, rc, holds_new);
	log.failed(s.par, rc);
}

// The record of a value that the file now holds.
void record(const write_run &r, const run_slot &s, std::int32_t next, change_log &log)
{
	log.stored(s.par, s.file, next, r.opts.void_warranty && overrides(s.file));
}

// Writes the values in order, each reported once stored, up to the first failure. Returns
// the status; done receives the number of slots done with (a failed one is not among them).
int write_slots(write_run &r, change_log &log, signal_window &window, std::size_t &done)
{
	for (done = 0; done < r.count; window.note(), ++done) {
		run_slot &s = r.slots[done];
		const std::int32_t next = r.wanted[done].value;
		if (r.verdicts[done] == verdict::unchanged) {
			r.out.changed(change::unchanged, s.par, next);
			continue;
		}
		window.open();
		int rc = write_slot(s, next);
		// A single write is closed before it is reported, as one call of the store is.
		if (rc == 0 && r.count == 1)
			rc = close_slot(s);
		if (rc < 0) {
			// Failed past its change (a sync, a close): the value's record comes first.
			if (s.file.holds_next)
				record(r, s, next, log);
			fail(r, s, rc, s.file.holds_next, log);
			return status_failed; // the rest stays as it was
		}
		r.out.changed(change::written, s.par, next);
		record(r, s, next, log);
	}
	return status_ok;
}

// Closes the slots that were written, releasing their locks, and releases the others.
int close_slots(write_run &r, std::size_t done, change_log &log)
{
	int st = status_ok;
	for (std::size_t i = 0; i < r.count; ++i) {
		if (i < done && r.verdicts[i] == verdict::write && r.slots[i].file.fd) {
			if (int rc = close_slot(r.slots[i]); rc < 0) {
				fail(r, r.slots[i], rc, true, log);
				st = status_failed;
			}
		} else {
			r.slots[i].file.fd.reset();
		}
	}
	return st;
}

int run_writes(write_run &r)
{
	r.out.begin(r.lines == stderr_lines::unnamed ? run_of::write : run_of::file,
		    r.opts.dry_run);
	if (!lock_and_judge(r)) {
		release_locks(r.slots, r.count);
		r.out.end();
		return status_failed;
	}
	if (r.opts.dry_run) {
		for (std::size_t i = 0; i < r.count; ++i)
			r.out.changed(r.verdicts[i] == verdict::unchanged ? change::unchanged
									  : change::would_write,
				      r.wanted[i].par, r.wanted[i].value);
		release_locks(r.slots, r.count);
		r.out.end();
		return status_ok;
	}
	change_log log;
	signal_window window;
	std::size_t done;
	int st = write_slots(r, log, window, done);
	if (close_slots(r, done, log) != status_ok)
		st = status_failed;
	r.out.end();
	log.send();
	window.close();
	return st;
}

} // namespace

int write_one(unsigned int par, const options &o, printer &out)
{
	std::int32_t val;
	if (!parse_decimal(o.write_arg, val))
		usage_error(msg::not_a_value, o.write_arg);
	const provision::entry wanted = {0, par, val};
	write_run r{&wanted, 1, o, stderr_lines::unnamed, out, {}, {}};
	return run_writes(r);
}

int provision_board(const options &o, printer &out)
{
	provision::entries batch;
	// An erased pattern is no value to provision; under the override, it erases.
	if (int st = read_file(o.file_arg, o.void_warranty, batch); st != status_ok)
		return st;
	write_run r{batch.values, batch.count, o, stderr_lines::named, out, {}, {}};
	return run_writes(r);
}

} // namespace trelbts
