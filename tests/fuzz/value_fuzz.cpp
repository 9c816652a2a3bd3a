// SPDX-License-Identifier: MIT
// The check of a value text given to -w, against strtol's reading of a whole number.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trelbts_inner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Command-line arguments hold no NUL.
	if (std::memchr(data, 0, size))
		return 0;
	const std::string text(reinterpret_cast<const char *>(data), size);

	int32_t got = 7;
	const bool ok = trelbts::parse_decimal(text, got);

	char *end;
	errno = 0;
	const long long v = std::strtoll(text.c_str(), &end, 10);
	const bool want = end != text.c_str() && *end == '\0' && errno == 0 && v >= INT32_MIN &&
			  v <= INT32_MAX;
	if (ok != want || (ok && got != v) || (!ok && got != 7))
		std::abort();
	return 0;
}
