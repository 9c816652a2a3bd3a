// SPDX-License-Identifier: MIT
// The tool's JSON (RFC 8259): a writer of compact text on one line, and the objects that
// the actions print with -J. No allocation: the text goes out through a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "results.h"
#include "text_out.h"

namespace trelbts::json {

// Writes values in the order given, putting the commas and the colons between them. A
// member is name() then its value, or one call that takes both. Containers nest up to 32
// deep.
class writer {
public:
	explicit writer(std::FILE *to) : out_(to) {}

	void name(const char *member);
	// The member's value when member is given.
	void begin_object(const char *member = nullptr) { open(member, '{'); }
	void begin_array(const char *member = nullptr) { open(member, '['); }
	void end_object() { close('}'); }
	void end_array() { close(']'); }
	// Valid UTF-8 goes out as it is, with the characters JSON reserves escaped; a byte
	// that is not part of valid UTF-8 becomes U+FFFD.
	void string(const char *s, std::size_t n);
	void string(const char *s); // up to its NUL
	void number(long v);
	void number(const char *member, long v);
	void boolean(const char *member, bool b);
	// Ends the line and hands it to the stream.
	void end_line();

private:
	void open(const char *member, char c);
	void close(char c);
	void separate();
	void quoted(const char *s, std::size_t n);

	text_out out_;
	std::uint32_t filled_ = 0; // bit d: the container d deep holds an item already
	unsigned depth_ = 0;
	bool named_ = false; // a member's name is out: its value takes no comma
};

// The objects, each one line. Names are the catalogue's.
// A read, -a and -a NAME...: {"parameters":{NAME:VALUE,...},"unreadable":{NAME:CODE,...}}.
void print_readings(std::FILE *to, const reading *r, std::size_t n);
// -c: {"match":BOOL,"differences":{NAME:{"want":W,"have":H},...},"unreadable":{...}}; the
// difference of a secret is {}, so that its values are not printed. match: nothing in either.
void print_check(std::FILE *to, const comparison *c, std::size_t n);
// -w and -f: {"written":[NAME,...],"unchanged":[...],"refused":{NAME:{"want":W,"have":H},...},
// "unreadable":{NAME:CODE,...},"failed":{NAME:CODE,...}}; a dry run says "would_write". The
// key's refusal is {}.
void print_changes(std::FILE *to, bool dry_run, const changes &c);
// -V: {"version":V,"parameter_directory":DIR,"parameters":[every name, catalogue order],
// "secret":[the names of the secret ones]}.
void print_version(std::FILE *to, const char *version, const char *directory);

} // namespace trelbts::json
