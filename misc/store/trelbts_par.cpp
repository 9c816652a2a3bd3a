// SPDX-License-Identifier: MIT
// The catalogue and what follows from it without a file: the exported table, the int kind
// and the names of the store's own paths; and the write-once rule's erased patterns.
#include "trelbts_par.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "catalogue.h"

namespace trelbts {
namespace {

enum class value_kind { integer, gps_fix, raw };

struct entry {
	trelbts_value_name row;
	value_kind kind;
};

// The catalogue. The names are the file names and the words typed on the command line.
constexpr entry catalogue[] = {
	{{TRELBTS_PAR_TEMP_SUPPLY_MAX, "temp-supply-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_SOC_MAX, "temp-soc-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_FPGA_MAX, "temp-fpga-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_RMSDET_MAX, "temp-rmsdet-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_OCXO_MAX, "temp-ocxo-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_TX_MAX, "temp-tx-max"}, value_kind::integer},
	{{TRELBTS_PAR_TEMP_PA_MAX, "temp-pa-max"}, value_kind::integer},
	{{TRELBTS_PAR_VOLT_SUPPLY_MAX, "volt-supply-max"}, value_kind::integer},
	{{TRELBTS_PAR_PWR_SUPPLY_MAX, "pwr-supply-max"}, value_kind::integer},
	{{TRELBTS_PAR_PWR_PA_MAX, "pwr-pa-max"}, value_kind::integer},
	{{TRELBTS_PAR_VSWR_MAX, "vswr-max"}, value_kind::integer},
	{{TRELBTS_PAR_GPS_FIX, "gps-fix"}, value_kind::gps_fix},
	{{TRELBTS_PAR_SERIAL_NR, "serial-nr"}, value_kind::integer},
	{{TRELBTS_PAR_HOURS_RUNNING, "hours-running"}, value_kind::integer},
	{{TRELBTS_PAR_BOOT_COUNT, "boot-count"}, value_kind::integer},
	{{TRELBTS_PAR_KEY, "key"}, value_kind::raw},
};

constexpr std::size_t count = std::size(catalogue);
static_assert(count == TRELBTS_PAR_COUNT, "one catalogue row per parameter number");

constexpr bool numbered_in_order()
{
	for (std::size_t i = 0; i < count; ++i)
		if (catalogue[i].row.value != i)
			return false;
	return true;
}
static_assert(numbered_in_order(), "a parameter's number is its row");

constexpr std::uint32_t make_int_mask()
{
	std::uint32_t mask = 0;
	for (const auto &e : catalogue)
		if (e.kind == value_kind::integer)
			mask |= std::uint32_t{1} << e.row.value;
	return mask;
}
constexpr std::uint32_t int_mask = make_int_mask();
static_assert(count <= 32, "the int-kind mask has one bit per parameter");

} // namespace

const char *par_name(unsigned int par) { return catalogue[par].row.name; }

} // namespace trelbts

using namespace trelbts;

// The exported table, taken from the catalogue's rows; the compiler checks that it holds
// every row, in order, and then the terminator, so that a row cannot be added to one only.
extern "C" constexpr trelbts_value_name trelbts_par_names[TRELBTS_PAR_COUNT + 1] = {
	catalogue[0].row, catalogue[1].row, catalogue[2].row, catalogue[3].row,
	catalogue[4].row, catalogue[5].row, catalogue[6].row, catalogue[7].row,
	catalogue[8].row, catalogue[9].row, catalogue[10].row, catalogue[11].row,
	catalogue[12].row, catalogue[13].row, catalogue[14].row, catalogue[15].row,
	{0, nullptr},
};

namespace {
constexpr bool names_are_the_catalogue()
{
	for (std::size_t i = 0; i < count; ++i)
		if (trelbts_par_names[i].value != catalogue[i].row.value ||
		    trelbts_par_names[i].name != catalogue[i].row.name)
			return false;
	return trelbts_par_names[count].value == 0 && trelbts_par_names[count].name == nullptr;
}
static_assert(names_are_the_catalogue(), "trelbts_par_names is the catalogue's rows, then the terminator");
static_assert(std::size(trelbts_par_names) == count + 1, "one terminator after the rows");
} // namespace

int trelbts_par_is_int(unsigned int par)
{
	return par < count && ((int_mask >> par) & 1);
}

int trelbts_par_is_erased(int32_t value)
{
	// A word never written reads as all ones in 32, 8 or 16 bits.
	return value == -1 || value == 255 || value == 65535;
}
