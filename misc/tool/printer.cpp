// SPDX-License-Identifier: MIT
#include "printer.h"

#include <cstdio>

#include "messages.h"
#include "say.h"
#include "trelbts_inner.h"

namespace trelbts {

void printer::begin(run_of, bool) {}
void printer::value(unsigned int, std::int32_t) {}
// line_printer keeps this default, since fail_unreadable calls say_error before it.
void printer::unreadable(unsigned int, int) {}
void printer::differs(unsigned int, std::int32_t, std::int32_t) {}
void printer::changed(change, unsigned int, std::int32_t) {}
void printer::refused(unsigned int, std::int32_t, std::int32_t) {}
void printer::failed(unsigned int, int, bool) {}
void printer::end() {}
void printer::version(const char *, const char *) {}

// The dry_run flag can be dropped: changed() is told would_write for each value.
void line_printer::begin(run_of what, bool) { what_ = what; }

void line_printer::value(unsigned int par, std::int32_t v)
{
	// Only read_one begins with run_of::read; read_named begins with dump, so even a single name
	// there prints with its value.
	if (what_ == run_of::read)
		std::printf(msg::value, static_cast<int>(v));
	else
		std::printf(msg::name_value, par_name(par), static_cast<int>(v));
}

void line_printer::differs(unsigned int par, std::int32_t want, std::int32_t have)
{
	// Only the line is dropped: check_board sets status_failed itself.
	if (quiet_)
		return;
	if (secret(what_, par))
		std::printf(msg::differs_secret, par_name(par));
	else
		std::printf(msg::differs, par_name(par), static_cast<int>(want),
			    static_cast<int>(have));
}

void line_printer::changed(change c, unsigned int par, std::int32_t v)
{
	// By change, the line with the value and the line without it.
	static constexpr const char *lines[][2] = {
		{msg::written, msg::written_secret},
		{msg::would_write, msg::would_write_secret},
		{msg::unchanged, msg::unchanged_secret},
	};
	if (quiet_)
		return;
	// The enumerators index the rows, so both orders must match: an unchanged secret in a file run
	// takes lines[2][1], in a -w run lines[2][0].
	const char *line = lines[static_cast<int>(c)][secret(what_, par)];
	std::printf(line, par_name(par), static_cast<int>(v)); // a line without it ignores v
	flush_stdout();
}

// Needs no begin() first and ignores quiet_.
void line_printer::version(const char *version, const char *dir)
{
	std::printf(msg::version, version, dir);
}

} // namespace trelbts
