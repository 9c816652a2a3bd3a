// SPDX-License-Identifier: MIT
#include "data_printers.h"

#include <cstdio>

#include "json_out.h"
#include "metrics.h"

namespace trelbts {

void json_printer::begin(run_of what, bool dry_run)
{
	// Kept for the whole run: unreadable() picks the array to fill by it, and end() picks the
	// object to print, so it has to be set before the first finding arrives.
	what_ = what;
	dry_run_ = dry_run;
}

void json_printer::value(unsigned int par, std::int32_t v)
{
	// A finding past the catalogue's count is dropped instead of being written beyond the array.
	if (n_ < TRELBTS_PAR_COUNT)
		read_[n_++] = {par, 0, v};
}

// Each kind of run keeps its own records.
void json_printer::unreadable(unsigned int par, int rc)
{
	if (what_ == run_of::write || what_ == run_of::file) {
		if (changes_.n_unreadable < TRELBTS_PAR_COUNT)
			changes_.unreadable[changes_.n_unreadable++] = {par, rc, 0};
		return;
	}
	// read_ and checked_ share n_, as one run fills only one of them.
	if (n_ >= TRELBTS_PAR_COUNT)
		return;
	if (what_ == run_of::check)
		checked_[n_++] = {par, rc, 0, 0};
	else
		read_[n_++] = {par, rc, 0};
}

void json_printer::differs(unsigned int par, std::int32_t want, std::int32_t have)
{
	// The code 0 marks a difference; print_check takes a negative one for an unreadable parameter.
	if (n_ < TRELBTS_PAR_COUNT)
		checked_[n_++] = {par, 0, want, have};
}

// The value is left out because the JSON lists changes by name alone.
void json_printer::changed(change c, unsigned int par, std::int32_t)
{
	(c == change::unchanged ? changes_.unchanged : changes_.written).add(par);
}

void json_printer::refused(unsigned int par, std::int32_t want, std::int32_t have)
{
	if (changes_.n_refused < TRELBTS_PAR_COUNT)
		changes_.refused[changes_.n_refused++] = {par, 0, want, have};
}

void json_printer::failed(unsigned int par, int rc, bool holds_new)
{
	// Comes before the search below, whose return would skip it for a parameter that has failed
	// already. Such a parameter is listed as written and as failed.
	if (holds_new)
		changes_.written.add(par);
	for (std::size_t i = 0; i < changes_.n_failed; ++i)
		if (changes_.failed[i].par == par)
			return; // its first failure is the one kept
	if (changes_.n_failed < TRELBTS_PAR_COUNT)
		changes_.failed[changes_.n_failed++] = {par, rc, 0};
}

void json_printer::end()
{
	switch (what_) {
	case run_of::read:
	case run_of::dump:
		json::print_readings(stdout, read_, n_);
		break;
	case run_of::check:
		json::print_check(stdout, checked_, n_);
		break;
	case run_of::write:
	case run_of::file:
		// A dry run fills the same lists; dry_run_ only changes the first one's name.
		json::print_changes(stdout, dry_run_, changes_);
		break;
	}
}

void json_printer::version(const char *version, const char *dir)
{
	json::print_version(stdout, version, dir);
}

void metrics_printer::value(unsigned int par, std::int32_t v)
{
	if (n_ < TRELBTS_PAR_COUNT)
		read_[n_++] = {par, 0, v};
}

void metrics_printer::unreadable(unsigned int par, int rc)
{
	// Codes and values stay in one array, told apart by the sign of rc.
	if (n_ < TRELBTS_PAR_COUNT)
		read_[n_++] = {par, rc, 0};
}

// The tool prints its own version.
void metrics_printer::end() { metrics::print(stdout, read_, n_, TRELBTS_VERSION); }

} // namespace trelbts
