// SPDX-License-Identifier: MIT
#include "metrics.h"

#include "messages.h"
#include "trelbts_inner.h"

namespace trelbts::metrics {

namespace {

struct metric {
	const char *head, *sample; // a name is letters, digits and '-': no label escapes it
	bool read; // its samples: the values read, else the codes of the failed reads
};

constexpr metric metrics[] = {
	{msg::value_metric, msg::value_sample, true},
	{msg::error_metric, msg::error_sample, false},
};

} // namespace

void print(std::FILE *to, const reading *r, std::size_t n)
{
	for (const metric &m : metrics) {
		bool first = true;
		for (std::size_t i = 0; i < n; ++i) {
			if (is_secret(r[i].par) || (r[i].rc >= 0) != m.read)
				continue;
			if (first)
				std::fputs(m.head, to);
			first = false;
			std::fprintf(to, m.sample, trelbts_par_names[r[i].par].name,
				     static_cast<int>(m.read ? r[i].value : r[i].rc));
		}
	}
}

} // namespace trelbts::metrics
