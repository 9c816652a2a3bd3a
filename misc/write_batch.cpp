// SPDX-License-Identifier: MIT
#include "write_batch.h"

#include <cstdio>
#include <unistd.h>

#include "guard.h"
#include "par_file.h"
#include "trelbts_par.h"

namespace trelbts {
namespace {

const char *name_of(unsigned int par) { return trelbts_par_names[par].name; }

void say_error(batch_voice voice, unsigned int par, int rc)
{
	if (voice == batch_voice::single)
		std::fprintf(stderr, "Error %d\n", rc);
	else
		std::fprintf(stderr, "%s: Error %d\n", name_of(par), rc);
}

void say_refused(batch_voice voice, unsigned int par)
{
	if (voice == batch_voice::single)
		std::fputs("Parameter is already set!\r\n", stderr);
	else
		std::fprintf(stderr, "%s: Parameter is already set!\n", name_of(par));
}

struct slot {
	int_update u;
	int rc = 0;	  // < 0: cannot be written
	bool refused = false; // holds a set value
};

// Locks and reads the parameter, and judges it as a single write would.
void check(unsigned int par, deadline &d, bool void_warranty, slot &s)
{
	path_buf p;
	build_path(par, p);
	s.rc = open_update(p.text, d, s.u);
	if (s.rc < 0)
		return;
	const int verdict = guard_allows(s.u.empty ? nullptr : &s.u.value, void_warranty);
	if (verdict < 0)
		s.rc = verdict;
	else if (verdict == 0)
		s.refused = true;
	else
		s.rc = s.u.write_rc;
}

} // namespace

int run_writes(const planned_write *w, std::size_t n, bool void_warranty, bool dry_run,
	       batch_voice voice)
{
	slot slots[TRELBTS_PAR_COUNT];
	if (n > TRELBTS_PAR_COUNT)
		return 1;

	// Catalogue order, so that two runs never wait for each other's second lock.
	int at[TRELBTS_PAR_COUNT];
	for (int &i : at)
		i = -1;
	for (std::size_t i = 0; i < n; ++i)
		at[w[i].par] = static_cast<int>(i);
	deadline d;
	for (unsigned int par = 0; par < TRELBTS_PAR_COUNT; ++par)
		if (at[par] >= 0)
			check(par, d, void_warranty, slots[at[par]]);

	bool refused = false;
	for (std::size_t i = 0; i < n; ++i) {
		if (slots[i].rc < 0)
			say_error(voice, w[i].par, slots[i].rc);
		else if (slots[i].refused)
			say_refused(voice, w[i].par);
		refused |= slots[i].rc < 0 || slots[i].refused;
	}
	if (refused)
		return 1;

	if (dry_run) {
		for (std::size_t i = 0; i < n; ++i)
			std::printf("Would set %s=%d\n", name_of(w[i].par), static_cast<int>(w[i].value));
		return 0;
	}

	for (std::size_t i = 0; i < n; ++i) {
		int rc = write_update(slots[i].u, w[i].value);
		if (rc == 0)
			rc = sync_written(slots[i].u.fd.get());
		if (rc < 0) {
			say_error(voice, w[i].par, rc);
			return 1; // the rest stays as it was; the locks go with the descriptors
		}
		std::printf("Success setting %s=%d\n", name_of(w[i].par), static_cast<int>(w[i].value));
	}
	int status = 0;
	for (std::size_t i = 0; i < n; ++i) {
		if (close(slots[i].u.fd.release()) != 0) {
			say_error(voice, w[i].par, neg_errno());
			status = 1;
		}
	}
	return status;
}

} // namespace trelbts
