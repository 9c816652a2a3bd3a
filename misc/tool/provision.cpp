// SPDX-License-Identifier: MIT
#include "provision.h"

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
		put(" `");
		for (std::size_t i = 0; i < text.size() && i < quote_max; ++i)
			put_byte(static_cast<unsigned char>(text[i]));
		if (text.size() > quote_max)
			put("...");
		put("'");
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

	char buf_[sizeof msg::unknown_name - 1 + sizeof " `" - 1 + 4 * quote_max + sizeof "...'"];
	std::size_t n_ = 0;
};

class reader {
public:
	reader(entries &out, problem_fn problem, void *ctx) : out_(out), problem_(problem), ctx_(ctx)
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
			return report(quoted(msg::unknown_name, std::string_view(text, eq)).c_str());
		const unsigned int p = static_cast<unsigned int>(par);
		if (seen_[p])
			return report(msg::name_twice);
		seen_[p] = true;
		// Not substr(), which could throw and would bring in libstdc++.
		const std::string_view value(text + eq + 1, len - eq - 1);
		int32_t v;
		if (parse_decimal(value, v))
			out_.at[out_.count++] = {line_, p, v};
		else if (is_secret(p)) // a mistyped secret is still close to it
			report(msg::bad_value);
		else
			report(quoted(msg::bad_value, value).c_str());
	}

	int problems() const { return problems_; }

	// A line and one CR more, so that a line of line_max bytes and its CR fit.
	char buf[line_max + 1];

private:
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
	bool seen_[TRELBTS_PAR_COUNT] = {};
};

} // namespace

int read(std::FILE *f, entries &out, problem_fn problem, void *ctx)
{
	reader r(out, problem, ctx);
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
