// SPDX-License-Identifier: MIT
#include "trelbts_par.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>
#include <fcntl.h>

#include "par_file.h"
#include "par_run.h"
#include "store.h"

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

const char *par_directory() { return par_dir; }

void build_path(unsigned int par, path_buf &p)
{
	std::snprintf(p.text, sizeof p.text - 1, "%s/%s", par_dir,
		      get_value_string(trelbts_par_names, par));
	p.text[sizeof p.text - 1] = '\0';
}

namespace {

// Opens a parameter for a plain set under its exclusive lock, creating a missing file.
int open_par_set(unsigned int par, unique_fd &fd)
{
	path_buf p;
	build_path(par, p);
	deadline d;
	return open_locked(p.text, O_WRONLY | O_CREAT, d, fd);
}

} // namespace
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

int trelbts_par_get_int(unsigned int par, int32_t *val)
{
	if (par >= count)
		return -ENODEV;
	path_buf p;
	build_path(par, p);
	unique_fd fd;
	if (int rc = open_shared(p.text, fd); rc < 0)
		return rc;
	return read_value(fd.get(), *val);
}

int trelbts_par_set_int(unsigned int par, int32_t val)
{
	if (par >= count)
		return -ENODEV;
	unique_fd fd;
	if (int rc = open_par_set(par, fd); rc < 0)
		return rc;
	const number_text text = format_number(val);
	if (int rc = replace_or_restore(fd.get(), text.text, text.len, nullptr, 0); rc < 0)
		return rc;
	return close_written(std::move(fd));
}

int trelbts_par_set_int_if(unsigned int par, int32_t val, trelbts_par_test test, void *arg)
{
	if (par >= count)
		return -ENODEV;
	if (!test)
		return -EINVAL;
	run_slot s;
	s.par = par;
	lock_run(&s, 1, run_kind::update);
	if (s.rc < 0)
		return s.rc;
	const int verdict = test(s.u.empty ? nullptr : &s.u.value, arg);
	if (verdict <= 0)
		return verdict < 0 ? verdict : 1;
	if (int rc = write_slot(s, val); rc < 0)
		return rc;
	return close_slot(s);
}

int trelbts_par_add_int(unsigned int par, int32_t delta, int32_t *val)
{
	if (par >= count)
		return -ENODEV;
	run_slot s;
	s.par = par;
	lock_run(&s, 1, run_kind::update);
	if (s.rc < 0)
		return s.rc;
	if (s.u.write_rc < 0)
		return s.u.write_rc;
	if (s.u.empty)
		return -EIO; // a counter that lost its value is not restarted silently
	const int64_t sum = int64_t{s.u.value} + delta;
	if (sum < INT32_MIN || sum > INT32_MAX)
		return -ERANGE;
	if (int rc = write_slot(s, static_cast<int32_t>(sum)); rc < 0)
		return rc;
	if (int rc = close_slot(s); rc < 0)
		return rc;
	if (val)
		*val = static_cast<int32_t>(sum);
	return 0;
}

int trelbts_par_get_buf(unsigned int par, void *buf, size_t len)
{
	if (par >= count)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	path_buf p;
	build_path(par, p);
	unique_fd fd;
	if (int rc = open_shared(p.text, fd); rc < 0)
		return rc;
	// A read call wants a buffer even for no bytes; callers may pass NULL with 0.
	return len ? static_cast<int>(read_snapshot(fd.get(), buf, len)) : 0;
}

int trelbts_par_set_buf(unsigned int par, const void *buf, size_t len)
{
	if (par >= count)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	unique_fd fd;
	if (int rc = open_par_set(par, fd); rc < 0)
		return rc;
	if (int rc = truncate_file(fd.get()); rc < 0)
		return rc;
	size_t n = 0;
	if (int rc = len ? write_all(fd.get(), buf, len, n) : 0; rc < 0)
		return rc;
	if (int rc = close_written(std::move(fd)); rc < 0)
		return rc;
	return static_cast<int>(n);
}

int trelbts_par_is_erased(int32_t value)
{
	// A word never written reads as all ones in 32, 8 or 16 bits.
	return value == -1 || value == 255 || value == 65535;
}
