// SPDX-License-Identifier: MIT
#include "metrics.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "say.h"
#include "trelbts_inner.h"

namespace trelbts::metrics {

namespace {

// A sample's format and where its conversions (%s, %d or %lld) begin and end: its pieces are
// [0, cut[0]), [cut[1], cut[2]) and [cut[3], cut[4]). Offsets, not views, keep the table
// of families small and free of relocations but its texts'.
struct sample_format {
	const char *text;
	std::uint8_t cut[5];
};

constexpr sample_format cut(const char *text)
{
	sample_format f{text, {}};
	std::size_t i = 0, c = 0;
	for (; text[i]; ++i) {
		if (text[i] != '%')
			continue;
		f.cut[c++] = static_cast<std::uint8_t>(i);
		while (text[i] != 's' && text[i] != 'd')
			++i;
		f.cut[c++] = static_cast<std::uint8_t>(i + 1);
	}
	for (; c < 5; ++c)
		f.cut[c] = static_cast<std::uint8_t>(i);
	return f;
}

constexpr bool cut_as(const sample_format &f, std::string_view a, std::string_view b,
		      std::string_view c)
{
	const std::string_view t = f.text;
	return t.substr(0, f.cut[0]) == a && t.substr(f.cut[1], f.cut[2] - f.cut[1]) == b &&
	       t.substr(f.cut[3], f.cut[4] - f.cut[3]) == c;
}
static_assert(cut_as(cut(value_sample), "trelbts_parameter{name=\"", "\"} ", "\n") &&
		      cut_as(cut(running_sample), "trelbts_running_seconds_total ", "\n", "") &&
		      cut_as(cut(read_sample), "trelbts_parameter_read_error{name=\"", "\"} 0\n",
			     ""),
	      "a format is cut at its conversions");

// The metrics' text, handed to the stream in blocks: a line at a time, stdio's own calls
// cost a full board's metrics a tenth more instructions than its dump (bench/run sets how
// much more they may cost).
class output {
public:
	explicit output(std::FILE *to) : to_(to) {}

	void add(std::string_view s)
	{
		if (s.size() > sizeof text_ - n_) {
			flush();
			if (s.size() > sizeof text_) {
				if (std::fwrite(s.data(), 1, s.size(), to_) != s.size())
					note_write_failure(to_);
				return;
			}
		}
		std::memcpy(text_ + n_, s.data(), s.size());
		n_ += s.size();
	}

	// A sample of one value. (No default view: memcpy takes no null pointer, even for no
	// bytes.)
	void add_sample(const sample_format &f, std::string_view a)
	{
		add_sample(f, a, {f.text, 0});
	}

	// A sample: its format's pieces around A and B, room made once for all of them.
	void add_sample(const sample_format &f, std::string_view a, std::string_view b)
	{
		const std::string_view t[] = {
			{f.text, f.cut[0]},
			{f.text + f.cut[1], std::size_t{f.cut[2]} - f.cut[1]},
			{f.text + f.cut[3], std::size_t{f.cut[4]} - f.cut[3]}};
		const std::size_t len =
			t[0].size() + a.size() + t[1].size() + b.size() + t[2].size();
		if (len > sizeof text_ - n_)
			flush();
		if (len > sizeof text_) {
			for (std::string_view s : {t[0], a, t[1], b, t[2]})
				add(s);
			return;
		}
		char *at = text_ + n_;
		at = copy(at, t[0]);
		at = copy(at, a);
		at = copy(at, t[1]);
		at = copy(at, b);
		at = copy(at, t[2]);
		n_ = static_cast<std::size_t>(at - text_);
	}

	void flush()
	{
		if (std::fwrite(text_, 1, n_, to_) != n_)
			note_write_failure(to_);
		n_ = 0;
	}

private:
	static char *copy(char *to, std::string_view s)
	{
		std::memcpy(to, s.data(), s.size());
		return to + s.size();
	}

	std::FILE *to_;
	std::size_t n_ = 0;
	char text_[4096];
};

std::string_view text_of(const number_text &t) { return {t.text, t.len}; }

// What a limit limits: the "*-max" parameters, each of one quantity (its name's first word).
enum class quantity : std::uint8_t { none, temperature, voltage, power, vswr };

quantity quantity_of(unsigned int par)
{
	switch (par) {
	case TRELBTS_PAR_TEMP_SUPPLY_MAX:
	case TRELBTS_PAR_TEMP_SOC_MAX:
	case TRELBTS_PAR_TEMP_FPGA_MAX:
	case TRELBTS_PAR_TEMP_RMSDET_MAX:
	case TRELBTS_PAR_TEMP_OCXO_MAX:
	case TRELBTS_PAR_TEMP_TX_MAX:
	case TRELBTS_PAR_TEMP_PA_MAX:
		return quantity::temperature;
	case TRELBTS_PAR_VOLT_SUPPLY_MAX:
		return quantity::voltage;
	case TRELBTS_PAR_PWR_SUPPLY_MAX:
	case TRELBTS_PAR_PWR_PA_MAX:
		return quantity::power;
	case TRELBTS_PAR_VSWR_MAX:
		return quantity::vswr;
	default:
		return quantity::none;
	}
}

// The text of HOURS (not negative) times 3600: its digits times 36, then "00", digit by
// digit. The product can pass 32 bits, and its division (or, at -Os, even one by a
// constant) would pull a library of the compiler's into the 32-bit tool.
number_text seconds_of(std::int32_t hours)
{
	if (hours == 0)
		return format_number(0);
	const number_text h = format_number(hours);
	char backwards[sizeof h.text];
	std::size_t n = 0;
	unsigned carry = 0;
	for (std::size_t i = h.len; i > 0 || carry > 0;) {
		unsigned v = carry + (i > 0 ? static_cast<unsigned>(h.text[--i] - '0') * 36 : 0);
		for (carry = 0; v >= 10; v -= 10)
			++carry;
		backwards[n++] = static_cast<char>('0' + v);
	}
	number_text t{};
	while (n > 0)
		t.text[t.len++] = backwards[--n];
	t.text[t.len++] = '0';
	t.text[t.len++] = '0';
	return t;
}

// What a family's sample needs of a reading: nothing, a value, a value that is not an
// erased pattern, or a count (a counter reaches 255 and 65535 by counting: only a negative
// value is no count).
enum class need : std::uint8_t { any, value, provisioned, counted };
// What its sample shows: the name and the value; the name and whether it was read (with the
// code when not); the name and whether the value is erased; the value; hours as seconds.
enum class shows : std::uint8_t { name_value, name_read, name_erased, value, seconds };

constexpr unsigned int any_par = TRELBTS_PAR_COUNT;

struct family {
	const char *head;
	sample_format sample;
	std::uint8_t par; // the one parameter it shows, or any_par
	quantity limits;  // none for a family that is no limit
	need needs;
	shows how;
};

constexpr family families[] = {
	{value_metric, cut(value_sample), any_par, quantity::none, need::value, shows::name_value},
	// The code is a label: the value says only whether the read failed.
	{error_metric, cut(error_sample), any_par, quantity::none, need::any, shows::name_read},
	{erased_metric, cut(erased_sample), any_par, quantity::none, need::value,
	 shows::name_erased},
	{info_metric, cut(info_sample), TRELBTS_PAR_SERIAL_NR, quantity::none, need::provisioned,
	 shows::value},
	{boots_metric, cut(boots_sample), TRELBTS_PAR_BOOT_COUNT, quantity::none, need::counted,
	 shows::value},
	{running_metric, cut(running_sample), TRELBTS_PAR_HOURS_RUNNING, quantity::none,
	 need::counted, shows::seconds},
	{temperature_metric, cut(temperature_sample), any_par, quantity::temperature,
	 need::provisioned, shows::name_value},
	{voltage_metric, cut(voltage_sample), any_par, quantity::voltage, need::provisioned,
	 shows::name_value},
	{power_metric, cut(power_sample), any_par, quantity::power, need::provisioned,
	 shows::name_value},
	{vswr_metric, cut(vswr_sample), any_par, quantity::vswr, need::provisioned,
	 shows::name_value},
};
constexpr sample_format read_format = cut(read_sample);
constexpr sample_format build_format = cut(build_sample);

// Each format ends where its last piece ends: none is too long for its offsets.
constexpr bool whole(const sample_format &f) { return f.text[f.cut[4]] == '\0'; }
constexpr bool all_whole()
{
	for (const family &f : families)
		if (!whole(f.sample))
			return false;
	return whole(read_format) && whole(build_format);
}
static_assert(all_whole(), "a sample's format is cut whole");

bool takes(const family &f, const reading &r)
{
	if ((f.par != any_par && r.par != f.par) ||
	    (f.limits != quantity::none && quantity_of(r.par) != f.limits))
		return false;
	switch (f.needs) {
	case need::any:
		return true;
	case need::value:
		return r.rc >= 0;
	case need::provisioned:
		return r.rc >= 0 && !trelbts_par_is_erased(r.value);
	case need::counted:
		return r.rc >= 0 && r.value >= 0;
	}
	return false;
}

void show(output &out, const family &f, const reading &r)
{
	// A name is letters, digits and '-': no label escapes it.
	const std::string_view name = par_name(r.par);
	switch (f.how) {
	case shows::name_value:
		out.add_sample(f.sample, name, text_of(format_number(r.value)));
		break;
	case shows::name_read:
		if (r.rc >= 0)
			out.add_sample(read_format, name);
		else
			out.add_sample(f.sample, name, text_of(format_number(r.rc)));
		break;
	case shows::name_erased:
		out.add_sample(f.sample, name, trelbts_par_is_erased(r.value) ? "1" : "0");
		break;
	case shows::value:
		out.add_sample(f.sample, text_of(format_number(r.value)));
		break;
	case shows::seconds:
		out.add_sample(f.sample, text_of(seconds_of(r.value)));
		break;
	}
}

} // namespace

void print(std::FILE *to, const reading *r, std::size_t n, const char *version)
{
	output out(to);
	for (const family &f : families) {
		bool first = true;
		for (std::size_t i = 0; i < n; ++i) {
			if (is_secret(r[i].par) || !takes(f, r[i]))
				continue;
			if (first)
				out.add(f.head);
			first = false;
			show(out, f, r[i]);
		}
	}
	out.add(build_metric);
	out.add_sample(build_format, version);
	out.flush();
}

} // namespace trelbts::metrics
