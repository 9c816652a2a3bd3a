// SPDX-License-Identifier: MIT
#include "metrics.h"

#include "text_out.h"
#include "trelbts_par.h"

namespace trelbts::metrics {

namespace {

struct family {
	const char *name, *help;
	bool read; // its samples: the values read, else the codes of the failed reads
};

constexpr family families[] = {
	{"trelbts_parameter", "Value of a parameter of the board.", true},
	{"trelbts_parameter_read_error",
	 "Error code (a negated errno) of a parameter that could not be read.", false},
};

void print_family(text_out &out, const family &f, const reading *r, std::size_t n)
{
	bool first = true;
	for (std::size_t i = 0; i < n; ++i) {
		if (r[i].par == TRELBTS_PAR_KEY || (r[i].rc >= 0) != f.read)
			continue;
		if (first) {
			out.put("# HELP ");
			out.put(f.name);
			out.put(' ');
			out.put(f.help);
			out.put("\n# TYPE ");
			out.put(f.name);
			out.put(" gauge\n");
			first = false;
		}
		out.put(f.name);
		// A name is letters, digits and '-': nothing a label value escapes.
		out.put("{name=\"");
		out.put(trelbts_par_names[r[i].par].name);
		out.put("\"} ");
		out.number(f.read ? r[i].value : r[i].rc);
		out.put('\n');
	}
}

} // namespace

void print(std::FILE *to, const reading *r, std::size_t n)
{
	text_out out(to);
	for (const family &f : families)
		print_family(out, f, r, n);
	out.flush();
}

} // namespace trelbts::metrics
