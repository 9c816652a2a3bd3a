// SPDX-License-Identifier: MIT
// The runs of several parameters that the inner interface declares.
#include "trelbts_inner.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "par_file.h"
#include "par_path.h"

namespace trelbts {
namespace {

// The run's slots in catalogue order.
struct by_number {
	int at[TRELBTS_PAR_COUNT];

	by_number(const run_slot *slots, std::size_t n)
	{
		for (int &i : at)
			i = -1;
		for (std::size_t i = 0; i < n; ++i)
			at[slots[i].par] = static_cast<int>(i);
	}
};

// Marks each slot whose file an earlier slot has opened too: locking both would wait for
// our own lock. True when any was found.
bool find_same_files(run_slot *slots, std::size_t n)
{
	struct stat st[TRELBTS_PAR_COUNT];
	bool found = false;
	for (std::size_t i = 0; i < n; ++i) {
		if (slots[i].rc < 0)
			continue;
		if (fstat(slots[i].file.fd.get(), &st[i]) != 0) {
			slots[i].rc = neg_errno();
			continue;
		}
		for (std::size_t j = 0; j < i; ++j) {
			if (slots[j].rc == 0 && st[j].st_dev == st[i].st_dev &&
			    st[j].st_ino == st[i].st_ino) {
				slots[i].same_as = static_cast<int>(j);
				found = true;
				break;
			}
		}
	}
	return found;
}

} // namespace

// One path at a time, built where it is used: a run of every parameter still fits the
// small stack of a caller's thread.

void lock_read_run(run_slot *slots, std::size_t n)
{
	const by_number order(slots, n);
	path_buf p;
	deadline d;
	for (int i : order.at) {
		if (i < 0)
			continue;
		run_slot &s = slots[i];
		build_path(s.par, p);
		s.rc = open_shared(p.text, d, s.file.fd);
		if (s.rc == 0)
			s.rc = read_value(s.file.fd.get(), s.file.value);
	}
}

int lock_update_run(run_slot *slots, std::size_t n)
{
	path_buf p;
	for (std::size_t i = 0; i < n; ++i) {
		build_path(slots[i].par, p);
		slots[i].rc = begin_update(p.text, slots[i].file);
	}
	if (n > 1 && find_same_files(slots, n))
		return 1;
	const by_number order(slots, n);
	deadline d;
	for (int i : order.at) {
		if (i < 0 || slots[i].rc != 0)
			continue;
		build_path(slots[i].par, p);
		slots[i].rc = lock_update(p.text, d, slots[i].file);
	}
	return 0;
}

int write_slot(run_slot &s, std::int32_t next)
{
	if (int rc = write_update(s.file, next); rc < 0)
		return rc;
	return sync_written(s.file.fd.get());
}

int close_slot(run_slot &s) { return close(s.file.fd.release()) != 0 ? neg_errno() : 0; }

} // namespace trelbts
