// SPDX-License-Identifier: MIT
// The reader of a provisioning file, against a plain reading of its grammar over whole
// strings: the same entries and the same problems on the same lines, for any input, with
// erased patterns taken and refused.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "messages.h"
#include "provision.h"

namespace {

namespace msg = trelbts::msg;

// Both sides fill one of these, so comparing the vectors checks line numbers, order and full
// message texts together.
struct outcome {
	std::vector<std::tuple<unsigned long long, unsigned int, int32_t>> entries;
	std::vector<std::pair<unsigned long long, std::string>> problems;
};

// "LABEL `TEXT'": the first 40 bytes, the unprintable ones and '\\' by their code.
std::string quote(const char *label, const std::string &text)
{
	std::string q = std::string(label) + msg::quote_begin;
	for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		// Holds a backslash, x, two hex digits and the NUL: a tab becomes \x09.
		char code[5];
		std::snprintf(code, sizeof code, "\\x%02X", c);
		q += c < 0x20 || c > 0x7e || c == '\\' ? std::string(code)
						       : std::string(1, text[i]);
	}
	// The cut mark depends on the bytes of the text, not on the escaped length: 40 bytes get none,
	// 41 do.
	return q + (text.size() > 40 ? msg::quote_cut : "") + msg::quote_end;
}

// The order of the checks is part of what is compared: a line reports only the first problem it
// meets, or none and becomes an entry.
outcome expected(const std::string &in, bool erased_ok)
{
	std::vector<std::string> lines;
	bool cut = false; // the last line has no line end: no LF, and no CR at the very end
	for (std::size_t start = 0; start < in.size();) {
		const std::size_t nl = in.find('\n', start);
		if (nl == std::string::npos) {
			lines.push_back(in.substr(start));
			cut = in.back() != '\r';
			break;
		}
		lines.push_back(in.substr(start, nl - start));
		start = nl + 1;
	}

	outcome o;
	std::map<std::string, unsigned long long> first; // each name's first line
	for (std::size_t i = 0; i < lines.size(); ++i) {
		const unsigned long long no = i + 1;
		std::string l = lines[i];
		auto problem = [&](const std::string &m) { o.problems.emplace_back(no, m); };
		if (!l.empty() && l.back() == '\r')
			l.pop_back();
		// The length is taken after one CR is dropped, so 4096 bytes plus CR LF pass. An overlong
		// comment line is still a problem, as this comes before the test for '#'.
		if (l.size() > 4096) {
			problem(msg::line_too_long);
			continue;
		}
		if (l.find_first_not_of(" \t\n\v\f\r") == std::string::npos || l[0] == '#')
			continue;
		if (cut && i + 1 == lines.size()) {
			problem(msg::unfinished_line);
			continue;
		}
		// A NUL counts as a control character, so a value that gets as far as strtoll holds none,
		// and stopping at '\0' means it was read whole.
		bool control = false;
		for (unsigned char c : l)
			control = control || (c < 32 && c != '\t') || c == 127;
		const std::size_t eq = l.find('=');
		if (control || eq == std::string::npos) {
			problem(msg::malformed_line);
			continue;
		}
		const std::string name = l.substr(0, eq), value = l.substr(eq + 1);
		int par = -1;
		for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
			if (name == p->name)
				par = static_cast<int>(p->value);
		if (par < 0) {
			problem(quote(msg::unknown_name, name));
			continue;
		}
		if (const auto [at, added] = first.emplace(name, no); !added) {
			char twice[64];
			std::snprintf(twice, sizeof twice, msg::name_twice, at->second);
			problem(twice);
			continue;
		}
		char *end;
		errno = 0;
		const long long v = std::strtoll(value.c_str(), &end, 10);
		// Leading blanks and a sign pass, as strtoll takes them; an empty value, "1 " and "1=2" do
		// not. 2147483648 fits a long long and is refused by the int32_t limit.
		const bool bad = end == value.c_str() || *end != '\0' || errno != 0 ||
				 v < INT32_MIN || v > INT32_MAX;
		if (bad || (!erased_ok && (v == -1 || v == 255 || v == 65535))) {
			const char *label = bad ? msg::bad_value : msg::erased_value;
			// For the key the label stands alone, so the message never shows the value's text.
			problem(par == TRELBTS_PAR_KEY ? std::string(label) : quote(label, value));
			continue;
		}
		o.entries.emplace_back(no, static_cast<unsigned int>(par), static_cast<int32_t>(v));
	}
	return o;
}

void collect(void *ctx, unsigned long long line, const char *message)
{
	static_cast<outcome *>(ctx)->problems.emplace_back(line, message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	for (const bool erased_ok : {false, true}) {
		std::string text(reinterpret_cast<const char *>(data), size);
		const outcome want = expected(text, erased_ok);

		std::FILE *f = fmemopen(text.data(), text.size(), "r");
		if (!f)
			std::abort();
		outcome got;
		trelbts::provision::entries e;
		// Problems reach got through collect during the call; the entries are added from e
		// afterwards, once its count is known to be within bounds.
		const int rc = trelbts::provision::read(f, e, erased_ok, collect, &got);
		std::fclose(f);
		if (rc < 0 || e.count > TRELBTS_PAR_COUNT)
			std::abort();
		for (std::size_t i = 0; i < e.count; ++i)
			got.entries.emplace_back(e.values[i].line, e.values[i].par,
						 e.values[i].value);
		if (static_cast<std::size_t>(rc) != got.problems.size() ||
		    got.entries != want.entries || got.problems != want.problems)
			std::abort();
	}
	return 0;
}
