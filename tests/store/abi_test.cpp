// SPDX-License-Identifier: MIT
// The catalogue as the library's ABI, pinned: the one place in the suite that writes out
// every parameter with its number and whether it holds an int (other tests name the few
// they use, or a group such as the limits). Programs built against the shared store know
// these numbers, names and int parameters, and copy the table by its size, so another
// catalogue is another library.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "trelbts_par.h"

namespace {

// The catalogue of the SONAME below: the count, each number with its name and whether it
// holds an int, the int mask, and the number after the last parameter.
constexpr int pinned_soname = 1;
constexpr char pinned[] = "count 16\n"
			  "0 temp-supply-max int\n"
			  "1 temp-soc-max int\n"
			  "2 temp-fpga-max int\n"
			  "3 temp-rmsdet-max int\n"
			  "4 temp-ocxo-max int\n"
			  "5 temp-tx-max int\n"
			  "6 temp-pa-max int\n"
			  "7 volt-supply-max int\n"
			  "8 pwr-supply-max int\n"
			  "9 pwr-pa-max int\n"
			  "10 vswr-max int\n"
			  "11 gps-fix -\n"
			  "12 serial-nr int\n"
			  "13 hours-running int\n"
			  "14 boot-count int\n"
			  "15 key -\n"
			  "int mask 0x77ff\n"
			  "16 the terminator, refused\n";

// The same facts, as the built store and its header give them.
std::string built()
{
	char line[96];
	std::snprintf(line, sizeof line, "count %d\n", static_cast<int>(TRELBTS_PAR_COUNT));
	std::string s = line;
	std::uint32_t mask = 0;
	for (unsigned i = 0; i < TRELBTS_PAR_COUNT; ++i) {
		const trelbts_value_name &r = trelbts_par_names[i];
		const int is_int = trelbts_par_is_int(i);
		std::snprintf(line, sizeof line, "%u %s %s\n", static_cast<unsigned>(r.value),
			      r.name ? r.name : "(null)", is_int ? "int" : "-");
		s += line;
		mask |= static_cast<std::uint32_t>(is_int != 0) << i;
	}
	std::snprintf(line, sizeof line, "int mask %#x\n", static_cast<unsigned>(mask));
	s += line;
	// The number after the last: the terminator's, refused by every call.
	const unsigned after = TRELBTS_PAR_COUNT;
	const trelbts_value_name &end = trelbts_par_names[after];
	std::int32_t v = 0;
	char buf[4];
	const bool refused = end.value == 0 && end.name == nullptr &&
			     trelbts_par_is_int(after) == 0 &&
			     get_value_string(trelbts_par_names, after) == nullptr &&
			     trelbts_par_get_int(after, &v) == -ENODEV &&
			     trelbts_par_get_buf(after, buf, sizeof buf) == -ENODEV;
	std::snprintf(line, sizeof line, "%u the terminator, %s\n", after,
		      refused ? "refused" : "not refused");
	s += line;
	return s;
}

TEST(Abi, TheCatalogueIsTheOnePinnedForTheSoname)
{
	const std::string have = built();
	if (have == pinned && TRELBTS_SOVERSION == pinned_soname)
		return;
	ADD_FAILURE()
		<< "The catalogue or its SONAME differs from the pin of libtrelbts_par.so."
		<< pinned_soname
		<< " (tests/store/abi_test.cpp). Programs built against the library know its "
		   "numbers, names and int parameters, and copy the table by its size: a change "
		   "to them needs, with it, a new SONAME (the project's major version, now "
		<< TRELBTS_SOVERSION << "), the package renamed to match (libtrelbts-par"
		<< TRELBTS_SOVERSION
		<< " in debian/control), its symbols file (debian/libtrelbts-par"
		<< TRELBTS_SOVERSION
		<< ".symbols) and a new version; then the new catalogue and SONAME pinned here.\n"
		<< "pinned:\n"
		<< pinned << "built, SONAME " << TRELBTS_SOVERSION << ":\n"
		<< have;
}

} // namespace
