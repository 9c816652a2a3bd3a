// SPDX-License-Identifier: MIT
#include "metrics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "messages.h"
#include "trelbts_inner.h"

namespace trelbts::metrics {

namespace {

// A limit is a parameter whose catalogue name ends in "-max".
bool limit(unsigned int par)
{
	constexpr char suffix[] = "-max";
	const char *name = par_name(par);
	const std::size_t len = std::strlen(name), n = sizeof suffix - 1;
	return len > n && std::strcmp(name + len - n, suffix) == 0;
}

bool has_value(const reading &r) { return r.rc >= 0; }
bool provisioned(const reading &r) { return has_value(r) && !trelbts_par_is_erased(r.value); }
// A counter reaches the erased patterns 255 and 65535 by counting: only a negative value
// is no count.
bool counted(const reading &r) { return has_value(r) && r.value >= 0; }

// Prints a sample's FORMAT, whose %s takes NAME and whose %d or %lld takes VALUE's text: the
// formats of messages.h hold no other conversion, and with fprintf a full board's metrics
// cost a fifth more instructions than its dump (bench/run allows a tenth).
void put(std::FILE *to, const char *format, const char *name, const number_text &value)
{
	char line[256];
	char *at = line;
	// Appends what fits of the n bytes at text.
	auto append = [&](const char *text, std::size_t n) {
		n = std::min(n, static_cast<std::size_t>(line + sizeof line - at));
		std::memcpy(at, text, n);
		at += n;
	};
	for (const char *c = format; *c;) {
		const char *pc = std::strchr(c, '%');
		append(c, pc ? static_cast<std::size_t>(pc - c) : std::strlen(c));
		if (!pc)
			break;
		if (pc[1] == 's') {
			append(name, std::strlen(name));
			c = pc + 2;
		} else {
			append(value.text, value.len);
			c = pc + (pc[1] == 'l' ? 4 : 2); // %lld or %d
		}
	}
	std::fwrite(line, 1, static_cast<std::size_t>(at - line), to);
}

void put(std::FILE *to, const char *format, const char *name, long value)
{
	put(to, format, name, format_number(value));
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

struct family {
	const char *head;
	bool (*takes)(const reading &);
	void (*print)(std::FILE *, const reading &);
};

const family families[] = {
	// A name is letters, digits and '-': no label escapes it.
	{msg::value_metric, has_value,
	 [](std::FILE *to, const reading &r) {
		 put(to, msg::value_sample, par_name(r.par), r.value);
	 }},
	{msg::error_metric, [](const reading &r) { return !has_value(r); },
	 [](std::FILE *to, const reading &r) { put(to, msg::error_sample, par_name(r.par), r.rc); }},
	{msg::erased_metric, has_value,
	 [](std::FILE *to, const reading &r) {
		 put(to, msg::erased_sample, par_name(r.par), trelbts_par_is_erased(r.value));
	 }},
	{msg::info_metric, [](const reading &r) { return r.par == TRELBTS_PAR_SERIAL_NR && provisioned(r); },
	 [](std::FILE *to, const reading &r) { put(to, msg::info_sample, "", r.value); }},
	{msg::boots_metric, [](const reading &r) { return r.par == TRELBTS_PAR_BOOT_COUNT && counted(r); },
	 [](std::FILE *to, const reading &r) { put(to, msg::boots_sample, "", r.value); }},
	{msg::running_metric,
	 [](const reading &r) { return r.par == TRELBTS_PAR_HOURS_RUNNING && counted(r); },
	 [](std::FILE *to, const reading &r) {
		 put(to, msg::running_sample, "", seconds_of(r.value));
	 }},
	{msg::limit_metric, [](const reading &r) { return limit(r.par) && provisioned(r); },
	 [](std::FILE *to, const reading &r) {
		 put(to, msg::limit_sample, par_name(r.par), r.value);
	 }},
};

} // namespace

void print(std::FILE *to, const reading *r, std::size_t n)
{
	for (const family &f : families) {
		bool first = true;
		for (std::size_t i = 0; i < n; ++i) {
			if (is_secret(r[i].par) || !f.takes(r[i]))
				continue;
			if (first)
				std::fputs(f.head, to);
			first = false;
			f.print(to, r[i]);
		}
	}
}

} // namespace trelbts::metrics
