#include "trelbts_par.h"

#include <climits>
#include <cstdint>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

#include "decimal.h"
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

struct path_buf {
	char text[4096];
};

// Builds DIR/NAME, cut short rather than overrun (no catalogue name comes close).
void build_path(unsigned int par, path_buf &p)
{
	std::snprintf(p.text, sizeof p.text - 1, "%s/%s", par_dir,
		      get_value_string(trelbts_par_names, par));
	p.text[sizeof p.text - 1] = '\0';
}

file_ptr open_par(unsigned int par, const char *mode)
{
	path_buf p;
	build_path(par, p);
	return file_ptr(std::fopen(p.text, mode));
}

} // namespace

int lock_for_write(std::FILE *f)
{
	const int fd = fileno(f);
	// Without the lock (a file system that has none) writes are as unserialised as before.
	flock(fd, LOCK_EX);
	// EINVAL: not a regular file (a device), which nothing can have mixed.
	if (ftruncate(fd, 0) != 0 && errno != EINVAL)
		return neg_errno();
	return 0;
}

int close_written(file_ptr f)
{
	int rc = 0;
	if (std::fflush(f.get()) != 0)
		rc = neg_errno();
	// EINVAL: the file cannot be synchronised at all (a device node), which loses nothing.
	if (fsync(fileno(f.get())) != 0 && errno != EINVAL && rc == 0)
		rc = neg_errno();
	if (std::fclose(f.release()) != 0 && rc == 0)
		rc = neg_errno();
	return rc;
}

namespace {
// One read(2), repeated only when interrupted. Callers take a short read for the end of the
// file as it stood and do not read again: a writer may have replaced the file in between,
// and a second read would join the start of one value to the end of another. Parameter
// files are regular files, whose reads come short only at the end.
long read_snapshot(int fd, void *buf, size_t len)
{
	ssize_t r;
	do
		r = read(fd, buf, len);
	while (r < 0 && errno == EINTR);
	return r;
}
} // namespace

template <typename T>
int scan_stream(std::FILE *f, T &out)
{
	// The descriptor is read directly, in blocks, so that a short read ends the scan.
	char buf[64];
	size_t len = 0, pos = 0;
	bool more = true, failed = false;
	auto next = [&]() -> int {
		if (pos == len) {
			if (!more)
				return EOF;
			long n = read_snapshot(fileno(f), buf, sizeof buf);
			failed = n < 0;
			more = n == static_cast<long>(sizeof buf);
			len = n > 0 ? static_cast<size_t>(n) : 0;
			pos = 0;
			if (len == 0)
				return EOF;
		}
		return static_cast<unsigned char>(buf[pos++]);
	};
	T v;
	// A read error may have cut the number short: no value rather than a wrong one.
	if (!scan_decimal(next, v) || failed)
		return -EIO;
	out = v;
	return 0;
}
template int scan_stream<std::int32_t>(std::FILE *, std::int32_t &);
template int scan_stream<long>(std::FILE *, long &);

} // namespace trelbts

using namespace trelbts;

extern "C" const trelbts_value_name trelbts_par_names[TRELBTS_PAR_COUNT + 1] = {
	catalogue[0].row, catalogue[1].row, catalogue[2].row, catalogue[3].row,
	catalogue[4].row, catalogue[5].row, catalogue[6].row, catalogue[7].row,
	catalogue[8].row, catalogue[9].row, catalogue[10].row, catalogue[11].row,
	catalogue[12].row, catalogue[13].row, catalogue[14].row, catalogue[15].row,
	{0, nullptr},
};

int trelbts_par_is_int(unsigned int par)
{
	return par < count && ((int_mask >> par) & 1);
}

int trelbts_par_get_int(unsigned int par, int32_t *val)
{
	if (par >= count)
		return -ENODEV;
	file_ptr f = open_par(par, "r");
	if (!f)
		return neg_errno();
	return scan_stream(f.get(), *val);
}

int trelbts_par_set_int(unsigned int par, int32_t val)
{
	if (par >= count)
		return -ENODEV;
	file_ptr f = open_par(par, "w");
	if (!f)
		return neg_errno();
	if (int rc = lock_for_write(f.get()); rc < 0)
		return rc;
	if (std::fprintf(f.get(), "%d", static_cast<int>(val)) < 0)
		return -EIO;
	return close_written(std::move(f));
}

int trelbts_par_get_buf(unsigned int par, void *buf, size_t len)
{
	if (par >= count)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	file_ptr f = open_par(par, "rb");
	if (!f)
		return neg_errno();
	long n = len ? read_snapshot(fileno(f.get()), buf, len) : 0;
	if (n < 0)
		return -EIO;
	return static_cast<int>(n);
}

int trelbts_par_set_buf(unsigned int par, const void *buf, size_t len)
{
	if (par >= count)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	file_ptr f = open_par(par, "wb");
	if (!f)
		return neg_errno();
	if (int rc = lock_for_write(f.get()); rc < 0)
		return rc;
	// fwrite wants a buffer even for no bytes; callers may pass NULL with 0.
	size_t n = len ? std::fwrite(buf, 1, len, f.get()) : 0;
	if (int rc = close_written(std::move(f)); rc < 0)
		return rc;
	return static_cast<int>(n);
}
