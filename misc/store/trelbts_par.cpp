// SPDX-License-Identifier: MIT
// The catalogue and what follows from it without a file: the exported table, the int kind
// and the names of the store's own paths; which parameters are secret; and the write-once
// rule's erased patterns.
#include "trelbts_par.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "trelbts_inner.h"

namespace trelbts {
namespace {

enum class value_kind { integer, gps_fix, raw };

// A secret's values are shown only where a caller names it alone: never by what shows the
// board (a check, a provisioning run, the metrics, the system log).
enum class shown { value, secret };

struct entry {
	trelbts_value_name row;
	value_kind kind;
	shown show = shown::value;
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
	{{TRELBTS_PAR_KEY, "key"}, value_kind::raw, shown::secret},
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

// One bit per parameter whose row has the property.
template <typename Has>
constexpr std::uint32_t make_mask(Has has)
{
	std::uint32_t mask = 0;
	for (const auto &e : catalogue)
		if (has(e))
			mask |= std::uint32_t{1} << e.row.value;
	return mask;
}
constexpr std::uint32_t int_mask =
	make_mask([](const entry &e) { return e.kind == value_kind::integer; });
constexpr std::uint32_t secret_mask =
	make_mask([](const entry &e) { return e.show == shown::secret; });
static_assert(count <= 32, "the masks have one bit per parameter");

} // namespace

// The exported table's rows: the catalogue's, then the terminator, so that a row added to
// the catalogue needs no edit here. A C array cannot take its initialiser from a constexpr
// function: the rows are built into a struct that holds exactly such an array, and the
// exported table is another name of that object.
struct names_table {
	trelbts_value_name rows[count + 1];
};

constexpr names_table make_names_table()
{
	names_table t{};
	for (std::size_t i = 0; i < count; ++i)
		t.rows[i] = catalogue[i].row;
	t.rows[count] = {0, nullptr};
	return t;
}

const char *par_name(unsigned int par) { return catalogue[par].row.name; }

bool is_secret(unsigned int par) { return par < count && ((secret_mask >> par) & 1); }

} // namespace trelbts

extern "C" {
[[gnu::visibility("hidden")]] extern const trelbts::names_table trelbts_par_names_rows;
constexpr trelbts::names_table trelbts_par_names_rows = trelbts::make_names_table();

extern const trelbts_value_name trelbts_par_names[TRELBTS_PAR_COUNT + 1]
	__attribute__((alias("trelbts_par_names_rows")));
}

static_assert(sizeof(trelbts::names_table) == sizeof trelbts_par_names &&
		      alignof(trelbts::names_table) == alignof(trelbts_value_name),
	      "the table and its rows are one object");

int trelbts_par_is_int(unsigned int par)
{
	return par < trelbts::count && ((trelbts::int_mask >> par) & 1);
}

int trelbts_par_is_erased(int32_t value)
{
	// A word never written reads as all ones in 32, 8 or 16 bits.
	return value == -1 || value == 255 || value == 65535;
}
