// SPDX-License-Identifier: MIT
// The name lookup over the catalogue: a name is found exactly when it is a catalogue name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trelbts_par.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	const int got = get_string_value(trelbts_par_names, text.c_str());
	int want = -1;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (std::strcmp(p->name, text.c_str()) == 0)
			want = static_cast<int>(p->value);
	if ((want < 0) != (got < 0) || (want >= 0 && got != want))
		std::abort();
	if (got >= 0 && std::strcmp(get_value_string(trelbts_par_names, got), text.c_str()) != 0)
		std::abort();
	return 0;
}
