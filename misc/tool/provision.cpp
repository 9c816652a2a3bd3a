// SPDX-License-Identifier: MIT
#include "provision.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "messages.h"
#include "trelbts_inner.h"

namespace trelbts::provision {

namespace {

bool is_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

// "LABEL `TEXT'" with TEXT shown as provision.h says, built in place: no allocation.
class quoted {
public:
	quoted(std::string_view label, std::string_view text)
	{
		put(label);
		put(msg::quote_begin);
		for (std::size_t i = 0; i < text.size() && i < quote_max; ++i)
			put_byte(static_cast<unsigned char>(text[i]));
		if (text.size() > quote_max)
			put(msg::quote_cut);
		put(msg::quote_end);
		buf_[n_] = '\0';
	}

	const char *c_str() const { return buf_; }

private:
	void put_byte(unsigned char c)
	{
		if (c >= 0x20 && c <= 0x7e && c != '\\')
			return put(std::string_view(reinterpret_cast<const char *>(&c), 1));
		static constexpr char hex[] = "0123456789ABCDEF";
		const char esc[] = {'\\', 'x', hex[c >> 4], hex[c & 0xf]};
		put(std::string_view(esc, sizeof esc));
	}

	// Never past the end, though every label the reader passes fits.
	void put(std::string_view s)
	{
		for (char c : s)
			if (n_ < sizeof buf_ - 1)
				buf_[n_++] = c;
	}

	static constexpr std::size_t label_max = std::max(
		{sizeof msg::unknown_name, sizeof msg::bad_value, sizeof msg::erased_value});
	char buf_[label_max + sizeof msg::quote_begin + 4 * quote_max + sizeof msg::quote_cut +
		  sizeof msg::quote_end];
	std::size_t n_ = 0;
};

class reader {
public:
	reader(entries &out, bool erased_ok, problem_fn problem, void *ctx)
		: out_(out), problem_(problem), ctx_(ctx), erased_ok_(erased_ok)
	{
		out_.count = 0;
	}

	// One line without its LF; len may exceed what text holds when the line was too long.
	// ended: an LF, or a CR at the very end of the input, ended it.
	void line(char *text, std::size_t len, bool ended)
	{
		++line_;
		if (len > 0 && len <= sizeof buf && text[len - 1] == '\r') {
			--len;
			ended = true;
		}
		if (len > line_max)
			return report(msg::line_too_long);
		const std::string_view s(text, len);
		std::size_t i = 0;
		while (i < s.size() && is_space(s[i]))
			++i;
		if (i == s.size() || s[0] == '#')
			return;
		// The input was cut inside it: a value read there may be a prefix of the one meant.
		if (!ended)
			return report(msg::unfinished_line);
		for (unsigned char c : s)
			if (is_control(c))
				return report(msg::malformed_line);
		const std::size_t eq = s.find('=');
		if (eq == std::string_view::npos)
			return report(msg::malformed_line);

		// get_string_value takes a C string: the '=' ends the name in place.
		text[eq] = '\0';
		const int par = get_string_value(trelbts_par_names, text);
		if (par < 0)
			return report(
				quoted(msg::unknown_name, std::string_view(text, eq)).c_str());
		const unsigned int p = static_cast<unsigned int>(par);
		if (first_[p] != 0) {
			char twice[sizeof msg::name_twice + 20]; // 20 digits hold any line number
			std::snprintf(twice, sizeof twice, msg::name_twice, first_[p]);
			return report(twice);
		}
		first_[p] = line_;
		// Not substr(), which could throw and would bring in libstdc++.
		const std::string_view value(text + eq + 1, len - eq - 1);
		int32_t v;
		const bool number = parse_decimal(value, v);
		// A placeholder reads as never provisioned: the board would take it for erased.
		if (number && (erased_ok_ || !trelbts_par_is_erased(v)))
			out_.values[out_.count++] = {line_, p, v};
		else
			report_value(number ? msg::erased_value : msg::bad_value, p, value);
	}

	int problems() const { return problems_; }

	// A line and one CR more, so that a line of line_max bytes and its CR fit.
	char buf[line_max + 1];

private:
	void report_value(const char *label, unsigned int p, std::string_view value)
	{
		if (is_secret(p)) // a mistyped secret is still close to it
			report(label);
		else
			report(quoted(label, value).c_str());
	}

	void report(const char *message)
	{
		if (problems_ < INT32_MAX)
			++problems_;
		problem_(ctx_, line_, message);
	}

	entries &out_;
	problem_fn problem_;
	void *ctx_;
	unsigned long long line_ = 0;
	int problems_ = 0;
	bool erased_ok_;
	unsigned long long first_[TRELBTS_PAR_COUNT] = {}; // the line that named it, or 0
};

} // namespace

int read(std::FILE *f, entries &out, bool erased_ok, problem_fn problem, void *ctx)
{
	reader r(out, erased_ok, problem, ctx);
	std::size_t len = 0; // bytes of the current line, also beyond what buf keeps
	for (;;) {
		const int c = std::getc(f);
		if (c == EOF)
			break;
		if (c == '\n') {
			r.line(r.buf, len, true);
			len = 0;
			continue;
		}
		if (len < sizeof r.buf)
			r.buf[len] = static_cast<char>(c);
		// Saturates far beyond line_max, so that a huge line stays too long.
		if (len <= sizeof r.buf)
			++len;
	}
	if (std::ferror(f))
		return errno > 0 ? -errno : -EIO;
	if (len > 0) // a last line without its LF
		r.line(r.buf, len, false);
	return r.problems();
}

} // namespace trelbts::provision
