// SPDX-License-Identifier: MIT
// The directory of expected outputs: comparison, its readable difference, and blessing.
#include "expected.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace expected {

namespace fs = std::filesystem;

namespace {

// A text as lines without their '\n', and whether the last one has it.
struct lines {
	std::vector<std::string_view> each;
	bool ends_in_newline = true;
};

lines split(std::string_view s)
{
	lines l;
	while (!s.empty()) {
		const std::size_t nl = s.find('\n');
		l.each.push_back(s.substr(0, nl));
		if (nl == std::string_view::npos) {
			l.ends_in_newline = false;
			break;
		}
		s.remove_prefix(nl + 1);
	}
	return l;
}

// A line as the failure shows it: bytes that would not show, or not be told apart (a
// control character, a byte past ASCII, a space at the end), as \xNN; a backslash doubled.
std::string shown(std::string_view line)
{
	std::string out;
	std::size_t end = line.size();
	while (end > 0 && line[end - 1] == ' ')
		--end;
	for (std::size_t i = 0; i < line.size(); ++i) {
		const auto c = static_cast<unsigned char>(line[i]);
		if (c == '\\') {
			out += "\\\\";
		} else if (c == '\t' || (c >= 0x20 && c < 0x7f && i < end)) {
			out += static_cast<char>(c);
		} else {
			char hex[8];
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			out += hex;
		}
	}
	return out;
}

// One step of the edit from want to got: a line both keep, or one only want (-) or only got
// (+) has, with its number in want, counted from 1.
struct step {
	char op;
	std::string_view line;
	std::size_t want_no;
};

// The shortest edit, from the longest common subsequence of lines. Outputs are short; past
// a few thousand lines each, the lines after the common start and end count as replaced.
std::vector<step> edit(const lines &a, const lines &b)
{
	std::size_t head = 0, tail = 0;
	while (head < a.each.size() && head < b.each.size() && a.each[head] == b.each[head])
		++head;
	while (tail + head < a.each.size() && tail + head < b.each.size() &&
	       a.each[a.each.size() - 1 - tail] == b.each[b.each.size() - 1 - tail])
		++tail;
	const std::size_t n = a.each.size() - head - tail, m = b.each.size() - head - tail;
	std::vector<step> steps;
	for (std::size_t i = 0; i < head; ++i)
		steps.push_back({' ', a.each[i], i + 1});
	if (n * m <= 4000000) {
		// common[i][j]: the longest common subsequence of a's and b's middles from i and j.
		std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
		for (std::size_t i = n; i-- > 0;)
			for (std::size_t j = m; j-- > 0;)
				common[i][j] =
					a.each[head + i] == b.each[head + j]
						? common[i + 1][j + 1] + 1
						: std::max(common[i + 1][j], common[i][j + 1]);
		std::size_t i = 0, j = 0;
		while (i < n || j < m) {
			if (i < n && j < m && a.each[head + i] == b.each[head + j]) {
				steps.push_back({' ', a.each[head + i], head + i + 1});
				++i, ++j;
			} else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
				steps.push_back({'-', a.each[head + i], head + i + 1});
				++i;
			} else {
				steps.push_back({'+', b.each[head + j], head + i + 1});
				++j;
			}
		}
	} else {
		for (std::size_t i = 0; i < n; ++i)
			steps.push_back({'-', a.each[head + i], head + i + 1});
		for (std::size_t j = 0; j < m; ++j)
			steps.push_back({'+', b.each[head + j], head + n + 1});
	}
	for (std::size_t i = a.each.size() - tail; i < a.each.size(); ++i)
		steps.push_back({' ', a.each[i], i + 1});
	return steps;
}

constexpr std::size_t context = 3;

bool write_whole(const fs::path &p, std::string_view bytes, std::string &why)
{
	std::error_code ec;
	fs::create_directories(p.parent_path(), ec);
	// Through a new name, so that a reader (another program of the suite blessing the same
	// file) never sees a part of it.
	const fs::path tmp = p.string() + ".new." + std::to_string(getpid());
	std::FILE *f = std::fopen(tmp.c_str(), "wb");
	bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	if (f)
		ok = std::fclose(f) == 0 && ok;
	if (ok)
		ok = std::rename(tmp.c_str(), p.c_str()) == 0;
	if (!ok) {
		why = p.string() + ": " + std::strerror(errno);
		std::remove(tmp.c_str());
	}
	return ok;
}

// The file of NAME, or nothing for a name that is not a relative path inside the directory.
std::optional<fs::path> file_of(std::string_view name)
{
	const fs::path rel = fs::path(std::string(name)).lexically_normal();
	if (name.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..")
		return std::nullopt;
	return dir() / rel;
}

} // namespace

fs::path dir()
{
	const char *d = std::getenv("TRELBTS_EXPECTED_DIR");
	return d && *d ? fs::path(d) : fs::path(TRELBTS_EXPECTED_SOURCE_DIR);
}

bool blessing()
{
	const char *b = std::getenv("TRELBTS_BLESS");
	return b && std::strcmp(b, "1") == 0;
}

std::optional<std::string> text(std::string_view name)
{
	const std::optional<fs::path> p = file_of(name);
	if (!p)
		return std::nullopt;
	std::FILE *f = std::fopen(p->c_str(), "rb");
	if (!f)
		return std::nullopt;
	std::string s;
	char buf[4096];
	for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
		s.append(buf, n);
	const bool failed = std::ferror(f);
	std::fclose(f);
	if (failed)
		return std::nullopt;
	return s;
}

std::string difference(std::string_view want, std::string_view got)
{
	if (want == got)
		return "";
	const lines a = split(want), b = split(got);
	const std::vector<step> steps = edit(a, b);
	// Each change with the lines around it, under "@@ line N @@" where a part starts.
	std::vector<bool> near(steps.size(), false);
	for (std::size_t i = 0; i < steps.size(); ++i)
		if (steps[i].op != ' ')
			for (std::size_t j = i > context ? i - context : 0;
			     j < steps.size() && j <= i + context; ++j)
				near[j] = true;
	std::string out;
	for (std::size_t i = 0; i < steps.size(); ++i) {
		if (!near[i])
			continue;
		if (i == 0 || !near[i - 1])
			out += "@@ line " + std::to_string(steps[i].want_no) + " @@\n";
		out += steps[i].op + shown(steps[i].line) + "\n";
	}
	if (a.ends_in_newline != b.ends_in_newline)
		out += std::string("(") + (a.ends_in_newline ? "got" : "the file") +
		       " does not end in a newline)\n";
	return out;
}

std::string with_placeholders(std::string_view got, const placeholders &ps)
{
	std::string s(got);
	for (const auto &[value, placeholder] : ps) {
		if (value.empty())
			continue;
		for (std::size_t at = 0; (at = s.find(value, at)) != std::string::npos;
		     at += placeholder.size())
			s.replace(at, value.size(), placeholder);
	}
	return s;
}

testing::AssertionResult matches(std::string_view name, std::string_view got_as_is,
				 const placeholders &ps)
{
	const std::string got = with_placeholders(got_as_is, ps);
	const std::optional<fs::path> p = file_of(name);
	if (!p)
		return testing::AssertionFailure()
		       << "\"" << name << "\" is not a path inside " << dir().string();
	if (blessing()) {
		std::string why;
		if (text(name) != got && !write_whole(*p, got, why))
			return testing::AssertionFailure() << "cannot bless " << why;
		return testing::AssertionSuccess();
	}
	const std::optional<std::string> want = text(name);
	if (!want)
		return testing::AssertionFailure()
		       << "cannot read the expected output " << p->string()
		       << ": run the test with TRELBTS_BLESS=1 to write it from what it got:\n"
		       << difference("", got);
	if (*want == got)
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << p->string() << " (-) differs from what the test got (+); once that is right, "
	       << "run the test with TRELBTS_BLESS=1 to write it:\n"
	       << difference(*want, got);
}

testing::AssertionResult matches_or_none(std::string_view name, std::string_view got,
					 const placeholders &ps)
{
	if (!got.empty())
		return matches(name, got, ps);
	const std::optional<fs::path> p = file_of(name);
	if (!p)
		return testing::AssertionFailure()
		       << "\"" << name << "\" is not a path inside " << dir().string();
	std::error_code ec;
	if (blessing()) {
		if (!fs::remove(*p, ec) && ec)
			return testing::AssertionFailure()
			       << "cannot bless " << p->string() << ": " << ec.message();
		return testing::AssertionSuccess();
	}
	if (!fs::exists(*p, ec))
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << p->string() << " (-) is there, but the test got nothing; once that is right, "
	       << "run the test with TRELBTS_BLESS=1 to remove it:\n"
	       << difference(text(name).value_or(""), "");
}

} // namespace expected
