// SPDX-License-Identifier: MIT
// Decimal scanning shared by the store (file contents) and the tool (value texts).
#pragma once

#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>

namespace trelbts {

constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Scans one integer the way "%d" / "%ld" do: white space, an optional sign, the digits.
// Unlike scanf, a number outside T's range fails instead of being undefined. next() yields
// one character at a time or EOF; *stop receives the character after the number.
template <typename T, typename Next>
bool scan_decimal(Next &&next, T &out, int *stop = nullptr)
{
	int c;
	do
		c = next();
	while (is_space(c));

	// A sign and digits10 + 1 significant digits: anything longer is out of range.
	char text[std::numeric_limits<T>::digits10 + 2];
	std::size_t n = 0;
	if (c == '-' || c == '+') {
		if (c == '-')
			text[n++] = '-';
		c = next();
	}
	if (!is_digit(c))
		return false;
	while (c == '0')
		c = next();
	if (!is_digit(c))
		text[n++] = '0';
	bool too_long = false;
	for (; is_digit(c); c = next()) {
		if (n < sizeof text)
			text[n++] = static_cast<char>(c);
		else
			too_long = true;
	}
	if (stop)
		*stop = c;
	if (too_long)
		return false;
	T v;
	auto [end, ec] = std::from_chars(text, text + n, v);
	if (ec != std::errc() || end != text + n)
		return false;
	out = v;
	return true;
}

// Scans the text as a whole: a number as above and nothing after it.
template <typename T>
bool parse_decimal(std::string_view s, T &out)
{
	std::size_t i = 0;
	auto next = [&] { return i < s.size() ? static_cast<unsigned char>(s[i++]) : EOF; };
	int stop;
	T v;
	if (!scan_decimal(next, v, &stop) || stop != EOF)
		return false;
	out = v;
	return true;
}

} // namespace trelbts
