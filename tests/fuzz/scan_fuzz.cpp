// SPDX-License-Identifier: MIT
// The scan of a parameter file's contents, against a plain reading of what it must accept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "trelbts_inner.h"

namespace {

// The number at the start of the text, as "%d" reads it, and whether it fits T.
template <typename T>
bool expected(const uint8_t *p, size_t n, T &out)
{
	size_t i = 0;
	while (i < n && trelbts::is_space(p[i]))
		++i;
	bool neg = false;
	if (i < n && (p[i] == '-' || p[i] == '+'))
		neg = p[i++] == '-';
	if (i == n || !trelbts::is_digit(p[i]))
		return false;
	// Magnitude, saturated well above any T.
	unsigned __int128 m = 0;
	const unsigned __int128 cap = static_cast<unsigned __int128>(1) << 100;
	for (; i < n && trelbts::is_digit(p[i]); ++i)
		m = m > cap ? m : m * 10 + (p[i] - '0');
	const __int128 v = neg ? -static_cast<__int128>(m) : static_cast<__int128>(m);
	if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
		return false;
	out = static_cast<T>(v);
	return true;
}

template <typename T>
void check(const uint8_t *data, size_t size)
{
	size_t i = 0;
	auto next = [&] { return i < size ? data[i++] : EOF; };
	T got = 7, want = 7;
	const bool ok = trelbts::scan_decimal(next, got);
	if (ok != expected(data, size, want) || got != want)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	check<int32_t>(data, size);
	check<long>(data, size);
	return 0;
}
