// SPDX-License-Identifier: MIT
#include "json_out.h"

#include <cstring>

#include "trelbts_inner.h"

namespace trelbts::json {

namespace {

// Length of the valid UTF-8 sequence that s (left bytes) starts with (RFC 3629: no
// overlong form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8_length(const char *s, std::size_t left)
{
	const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
	const unsigned char c = byte(0);
	if (c < 0x80)
		return 1;
	std::size_t n = 0;
	// Most lead bytes allow any continuation byte second; the four exceptions below narrow the
	// range.
	unsigned char lo = 0x80, hi = 0xbf; // the range of the second byte
	// C0 and C1 could only start an overlong form, and 80 to BF only continue a sequence, so they
	// leave n at 0.
	if (c >= 0xc2 && c <= 0xdf) {
		n = 2;
	} else if (c >= 0xe0 && c <= 0xef) {
		n = 3;
		// E0 80 AF would spell '/' in three bytes, so E0 needs at least A0 next. ED A0 80 would be
		// the surrogate U+D800, so ED stops at 9F.
		lo = c == 0xe0 ? 0xa0 : lo;
		hi = c == 0xed ? 0x9f : hi;
	} else if (c >= 0xf0 && c <= 0xf4) {
		n = 4;
		// F0 followed by less than 90 would be overlong, and F4 90 would start at U+110000.
		lo = c == 0xf0 ? 0x90 : lo;
		hi = c == 0xf4 ? 0x8f : hi;
	}
	// The length is tested before byte(1) is read, so a sequence cut off by the end of the text is
	// not read past it.
	if (n == 0 || left < n || byte(1) < lo || byte(1) > hi)
		return 0;
	for (std::size_t i = 2; i < n; ++i)
		if (byte(i) < 0x80 || byte(i) > 0xbf)
			return 0;
	return n;
}

// The characters with an escape of their own, each before its letter.
constexpr char short_escapes[] = "\"\"\\\\\bb\ff\nn\rr\tt";

// The member "unreadable" (or another of codes): NAME:CODE for each record with a code.
template <typename Record>
void unreadable(writer &w, const Record *r, std::size_t n, const char *member = "unreadable")
{
	w.begin_object(member);
	for (std::size_t i = 0; i < n; ++i)
		if (r[i].rc < 0)
			w.number(par_name(r[i].par), r[i].rc);
	w.end_object();
}

// NAME:{"want":W,"have":H}; a secret's is {}, so that its values are not printed.
void want_have(writer &w, const comparison &c)
{
	w.begin_object(par_name(c.par));
	if (!is_secret(c.par)) {
		w.number("want", c.want);
		w.number("have", c.have);
	}
	w.end_object();
}

void names(writer &w, const char *member, const name_list &l)
{
	w.begin_array(member);
	for (std::size_t i = 0; i < l.count; ++i)
		w.string(par_name(l.pars[i]));
	w.end_array();
}

} // namespace

void writer::separate()
{
	// The comma, if one was due, went out before the name, so the value only clears the flag.
	if (named_) {
		named_ = false;
		return;
	}
	// A top-level value has no container, and depth_ - 1 would wrap round to an invalid shift.
	if (depth_ == 0)
		return;
	// In {"a":1,"b":2}, "a" finds bit 0 clear and sets it, 1 only clears named_, and "b" finds the
	// bit set and puts the comma.
	const std::uint32_t bit = std::uint32_t(1) << (depth_ - 1);
	if (filled_ & bit)
		out_.put(',');
	filled_ |= bit;
}

void writer::name(const char *member)
{
	separate();
	quoted(member, std::strlen(member));
	out_.put(':');
	named_ = true;
}

void writer::open(const char *member, char c)
{
	if (member)
		name(member);
	// Runs before depth_ grows, so that the comma and the filled bit belong to the parent.
	separate();
	out_.put(c);
	++depth_;
	// An earlier sibling may have left this depth's bit set: without the clearing, [[1],[2]] would
	// come out as [[1],[,2]].
	filled_ &= ~(std::uint32_t(1) << (depth_ - 1));
}

void writer::close(char c)
{
	out_.put(c);
	--depth_;
}

void writer::string(const char *s, std::size_t n)
{
	separate();
	quoted(s, n);
}

void writer::string(const char *s) { string(s, std::strlen(s)); }

void writer::number(long v)
{
	separate();
	out_.number(v);
}

void writer::number(const char *member, long v)
{
	name(member);
	number(v);
}

void writer::boolean(const char *member, bool b)
{
	name(member);
	separate();
	out_.put(b ? "true" : "false");
}

void writer::end_line()
{
	out_.put('\n');
	out_.flush();
}

void writer::quoted(const char *s, std::size_t n)
{
	static constexpr char hex[] = "0123456789abcdef";
	out_.put('"');
	for (std::size_t i = 0; i < n;) {
		// A run of printable ASCII that JSON does not reserve goes out as it is.
		std::size_t plain = i;
		// Bytes from 80 up end the run whether char is signed (they are negative) or not (they
		// exceed 7E).
		while (plain < n && s[plain] >= 0x20 && s[plain] < 0x7f && s[plain] != '"' &&
		       s[plain] != '\\')
			++plain;
		if (plain > i) {
			out_.put(s + i, plain - i);
			i = plain;
			continue;
		}
		const std::size_t len = utf8_length(s + i, n - i);
		const auto c = static_cast<unsigned char>(s[i]);
		const char *e = c ? std::strchr(short_escapes, c) : nullptr;
		if (len == 0) {
			out_.put("\\ufffd");
			++i;
			continue;
		}
		// Characters sit at even offsets and their letters at odd ones: a tab is found at 12, and
		// e[1] is its t.
		if (e && (e - short_escapes) % 2 == 0) {
			out_.put('\\');
			out_.put(e[1]);
		} else if (c < 0x20) {
			out_.put("\\u00");
			out_.put(hex[c >> 4]);
			out_.put(hex[c & 0xf]);
		} else {
			// Whole multi-byte sequences end up here, and so does DEL (7F), which JSON does not
			// require to be escaped.
			out_.put(s + i, len);
		}
		i += len;
	}
	out_.put('"');
}

void print_readings(std::FILE *to, const reading *r, std::size_t n)
{
	writer w(to);
	w.begin_object();
	w.begin_object("parameters");
	// The text goes straight out and cannot return to an earlier object, so the array is walked
	// once for values and again for codes.
	for (std::size_t i = 0; i < n; ++i)
		if (r[i].rc >= 0)
			w.number(par_name(r[i].par), r[i].value);
	w.end_object();
	unreadable(w, r, n);
	w.end_object();
	w.end_line();
}

void print_check(std::FILE *to, const comparison *c, std::size_t n)
{
	bool match = true;
	// The code has to be tested too, as an unreadable record holds 0 for both want and have and
	// would pass for equal. No records at all give true.
	for (std::size_t i = 0; i < n; ++i)
		match = match && c[i].rc >= 0 && c[i].want == c[i].have;
	writer w(to);
	w.begin_object();
	w.boolean("match", match);
	w.begin_object("differences");
	for (std::size_t i = 0; i < n; ++i) {
		if (c[i].rc < 0 || c[i].want == c[i].have)
			continue;
		want_have(w, c[i]);
	}
	w.end_object();
	unreadable(w, c, n);
	w.end_object();
	w.end_line();
}

void print_changes(std::FILE *to, bool dry_run, const changes &c)
{
	writer w(to);
	w.begin_object();
	names(w, dry_run ? "would_write" : "written", c.written);
	names(w, "unchanged", c.unchanged);
	w.begin_object("refused");
	for (std::size_t i = 0; i < c.n_refused; ++i)
		want_have(w, c.refused[i]);
	w.end_object();
	unreadable(w, c.unreadable, c.n_unreadable);
	// Records whose code is not negative are left out here as well.
	unreadable(w, c.failed, c.n_failed, "failed");
	w.end_object();
	w.end_line();
}

void print_version(std::FILE *to, const char *version, const char *directory)
{
	writer w(to);
	w.begin_object();
	w.name("version");
	w.string(version);
	w.name("parameter_directory");
	w.string(directory);
	w.begin_array("parameters");
	// The table ends at the entry with a null name.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		w.string(p->name);
	w.end_array();
	w.begin_array("secret");
	// A second walk, because the first array must be closed before this one opens; a secret's name
	// is in both.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (is_secret(p->value))
			w.string(p->name);
	w.end_array();
	w.end_object();
	w.end_line();
}

} // namespace trelbts::json
