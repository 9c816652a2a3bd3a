// SPDX-License-Identifier: MIT
// The reader of a provisioning file, called directly over in-memory and generated streams.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected.h"
#include "provision.h"
#include "scratch.h"
#include "tool_texts.h"

namespace {

namespace prov = trelbts::provision;
namespace msg = trelbts::msg;

using entry = std::tuple<unsigned long long, unsigned int, int32_t>; // line, parameter, value
using problem = std::pair<unsigned long long, std::string>;	     // line, message

// What one call of the reader gave, in a form EXPECT_EQ can compare. When the reading went
// through, rc is the number of problems; when it failed, rc is a negative errno, entries stay
// empty, and the problems reported before the failure are kept.
struct outcome {
	int rc = 0;
	std::vector<entry> entries;
	std::vector<problem> problems;
};

// The context is the problems vector that read_stream passes in. The message is copied into a
// std::string here, so it need not outlive the call.
void collect(void *ctx, unsigned long long line, const char *message)
{
	static_cast<std::vector<problem> *>(ctx)->emplace_back(line, message);
}

outcome read_stream(std::FILE *f, bool erased_ok = false)
{
	outcome o;
	prov::entries e;
	std::memset(&e, 0xa5, sizeof e); // what was there before must not show through
	o.rc = prov::read(f, e, erased_ok, collect, &o.problems);
	for (std::size_t i = 0; o.rc >= 0 && i < e.count; ++i)
		o.entries.emplace_back(e.values[i].line, e.values[i].par, e.values[i].value);
	return o;
}

outcome read_text(const std::string &text, bool erased_ok = false)
{
	std::string copy = text; // fmemopen wants a buffer of its own, even of size 0
	std::FILE *f = fmemopen(copy.data(), copy.size(), "r");
	EXPECT_NE(f, nullptr);
	if (!f)
		return {};
	outcome o = read_stream(f, erased_ok);
	std::fclose(f);
	return o;
}

// A text and its entries; its problems are kept as a file (see as_printed).
struct read_case {
	const char *what;
	std::string text;
	std::vector<entry> entries;
};

const std::string long_value(std::size_t line_len) // "serial-nr=000...7", line_len bytes
{
	// The 11 bytes taken off are the 10 of "serial-nr=" and the final 7. A line_len of 20 gives
	// nine zeros and the 7, still the value 7. Below 11 the subtraction would wrap, so no shorter
	// line may be asked for.
	return "serial-nr=" + std::string(line_len - 11, '0') + "7";
}

// The problem lines that quote what was read, TEXT as shown.
std::string quoted(const char *label, const std::string &text)
{
	return label + std::string(msg::quote_begin) + text + msg::quote_end;
}
std::string unknown(const std::string &text) { return quoted(msg::unknown_name, text); }
std::string erased(const std::string &text) { return quoted(msg::erased_value, text); }
std::string twice(unsigned long long first) { return tool_texts::text(msg::name_twice, first); }

const std::string n40(prov::quote_max, 'n'), d40 = "1" + std::string(prov::quote_max - 1, '0');

// clang-format off
const read_case read_cases[] = {
	{"empty input", "", {}},
	{"one line", "serial-nr=42\n", {{1, TRELBTS_PAR_SERIAL_NR, 42}}},
	{"file order kept", "boot-count=3\ntemp-supply-max=85\n",
	 {{1, TRELBTS_PAR_BOOT_COUNT, 3}, {2, TRELBTS_PAR_TEMP_SUPPLY_MAX, 85}}},
	{"blank lines and comments skipped, still counted",
	 "\n  \n\t \v\f\r\n#\n# serial-nr=1\n#=\x01\n\nboot-count=9\n",
	 {{8, TRELBTS_PAR_BOOT_COUNT, 9}}},
	{"CR LF line ends", "serial-nr=5\r\nboot-count=6\r\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 5}, {2, TRELBTS_PAR_BOOT_COUNT, 6}}},
	// A file cut inside its last line: what is left may be a valid but shorter number.
	{"a last line cut inside its value", "temp-pa-max=100\nserial-nr=1234",
	 {{1, TRELBTS_PAR_TEMP_PA_MAX, 100}}},
	{"a last line cut after its value is unfinished too", "serial-nr=5\nboot-count=6",
	 {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"a last line cut before its value", "serial-nr=", {}},
	{"a last line cut inside its name", "serial-nr=5\nboot-co",
	 {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"an unfinished line comes before its other problems",
	 "serial-nr=5\nserial-nr=x", {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"a last blank or comment line needs no line end", "serial-nr=5\n \t\n# the end",
	 {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"a last line of blanks alone needs none", "serial-nr=5\n  ",
	 {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"last line ending in CR alone", "serial-nr=5\r", {{1, TRELBTS_PAR_SERIAL_NR, 5}}},
	{"a CR alone ends a last line with a problem as well", "serial-nr=x\r", {}},
	{"value by the -w rule",
	 "serial-nr= \t7\nboot-count=+8\ntemp-pa-max=-2147483648\n"
	 "hours-running=0012\nkey=2147483647\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 7},
	  {2, TRELBTS_PAR_BOOT_COUNT, 8},
	  {3, TRELBTS_PAR_TEMP_PA_MAX, INT32_MIN},
	  {4, TRELBTS_PAR_HOURS_RUNNING, 12},
	  {5, TRELBTS_PAR_KEY, INT32_MAX}}},
	{"bad values",
	 "serial-nr=\nboot-count=12abc\nkey=5 \ngps-fix=0x10\nvswr-max=2147483648\n"
	 "pwr-pa-max==5\ntemp-tx-max=-\n",
	 {}},
	{"names are exact",
	 " serial-nr=1\nserial-nr =1\nSerial-nr=1\n=5\nserial=1\nserial-nr-=1\n", {}},
	{"malformed lines",
	 std::string("serial-nr\nserial-nr=1\0\n\x01\x02\x7f=\nboot-count=\v5\nkey\r=1\n"
		     "gps-fix=1\r\r\n  # indented comment\n",
		     82),
	 {}},
	{"a name given twice", "serial-nr=1\nboot-count=2\nserial-nr=1\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 1}, {2, TRELBTS_PAR_BOOT_COUNT, 2}}},
	{"a name given twice names the line of its first",
	 "serial-nr=1\n\n# c\nserial-nr=2\nserial-nr=3\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 1}}},
	{"a bad first mention still counts", "serial-nr=x\nserial-nr=2\n", {}},
	{"the first problem of a line wins", "serial-nr=1\nserial-nr=x\nfoo=x\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 1}}},
	{"a line of the longest length", long_value(prov::line_max) + "\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 7}}},
	{"the longest line with CR LF", long_value(prov::line_max) + "\r\n",
	 {{1, TRELBTS_PAR_SERIAL_NR, 7}}},
	{"the longest line with a CR and no LF", long_value(prov::line_max) + "\r",
	 {{1, TRELBTS_PAR_SERIAL_NR, 7}}},
	{"one byte too long", long_value(prov::line_max + 1) + "\n", {}},
	{"one byte too long with CR LF", long_value(prov::line_max + 1) + "\r\n", {}},
	{"one byte too long at the end", long_value(prov::line_max + 1), {}},
	{"the longest line without a line end", long_value(prov::line_max), {}},
	{"too long, then reading goes on", std::string(100000, 'x') + "\nserial-nr=1\n",
	 {{2, TRELBTS_PAR_SERIAL_NR, 1}}},
	{"a long comment is too long too", "#" + std::string(prov::line_max, ' ') + "\n", {}},
	{"a too long line names nothing", long_value(prov::line_max + 1) + "\nserial-nr=2\n",
	 {{2, TRELBTS_PAR_SERIAL_NR, 2}}},
	{"entries and problems interleave", "x\nserial-nr=1\nfoo=1\nboot-count=2\n",
	 {{2, TRELBTS_PAR_SERIAL_NR, 1}, {4, TRELBTS_PAR_BOOT_COUNT, 2}}},

	// What a problem line quotes.
	{"a byte-order mark before a name", "\xEF\xBB\xBFserial-nr=1\n", {}},
	{"a trailing space or tab after a value, the CR LF not part of it",
	 "serial-nr=5 \nboot-count=6\t\nhours-running=7 \r\n", {}},
	{"a tab in a name", "serial-nr\t=1\n\tboot-count=2\n", {}},
	{"the printable bytes are 0x20 to 0x7e", "serial-nr= !~\n ~=1\n", {}},
	{"a backslash is shown by its code", "serial-nr=\\5\na\\x41=1\n", {}},
	{"bytes from 0x80 up", "serial\xE2\x80\x90nr=1\nboot-count=5\x80\xFE\xFF\n", {}},
	{"other control bytes make the line malformed, not quoted", "serial-nr=5\x1b\nfoo\x7f=1\n",
	 {}},
	{"a name or a value of 40 bytes is shown whole",
	 n40 + "=1\nserial-nr=" + d40 + "\n", {}},
	{"a name or a value of 41 bytes is cut",
	 n40 + "n=1\nserial-nr=" + d40 + "0\n", {}},
	{"the cut counts bytes read, not bytes shown",
	 std::string(prov::quote_max - 1, 'n') + "\\\\=1\n" + std::string(prov::quote_max, '\xFF') +
		 "=1\n" + std::string(prov::quote_max + 1, '\xFF') + "=1\n",
	 {}},
	{"the longest line quotes its first bytes", long_value(prov::line_max - 1) + "x\n", {}},
	{"the key's value is never shown, its mistyped name is", "key=424242 \nkye=424242 \n", {}},
};
// clang-format on

// An erased pattern, however it is spelt, reads as a parameter never provisioned: a
// problem of the text, but where the caller takes erased values (a check, the override).
TEST(Provision, ErasedPatternsInEverySpelling)
{
	const std::pair<const char *, int32_t> erased_values[] = {
		{"-1", -1},    {"255", 255},  {"65535", 65535},	   {"+255", 255},
		{"0255", 255}, {"-0001", -1}, {" +065535", 65535}, {"\t255", 255}};
	for (const auto &[text, v] : erased_values) {
		SCOPED_TRACE(text);
		const std::string line = std::string("temp-tx-max=") + text + "\n";
		const outcome refused = read_text(line);
		EXPECT_EQ(refused.rc, 1);
		EXPECT_EQ(refused.entries, std::vector<entry>{});
		const std::string shown = text[0] == '\t' ? "\\x09" + std::string(text + 1) : text;
		EXPECT_EQ(refused.problems, (std::vector<problem>{{1, erased(shown)}}));
		const outcome taken = read_text(line, true);
		EXPECT_EQ(taken.rc, 0);
		EXPECT_EQ(taken.entries, (std::vector<entry>{{1, TRELBTS_PAR_TEMP_TX_MAX, v}}));
	}
	// The values beside them are values; the key's pattern is named by its label alone, and
	// an erased line still counts as its parameter's first.
	const outcome o =
		read_text("temp-tx-max=254\npwr-pa-max=256\nvswr-max=65534\nboot-count=65536\n"
			  "serial-nr=-2\ngps-fix=-255\nkey=+255\nkey=7\n");
	EXPECT_EQ(o.entries, (std::vector<entry>{{1, TRELBTS_PAR_TEMP_TX_MAX, 254},
						 {2, TRELBTS_PAR_PWR_PA_MAX, 256},
						 {3, TRELBTS_PAR_VSWR_MAX, 65534},
						 {4, TRELBTS_PAR_BOOT_COUNT, 65536},
						 {5, TRELBTS_PAR_SERIAL_NR, -2},
						 {6, TRELBTS_PAR_GPS_FIX, -255}}));
	EXPECT_EQ(o.problems, (std::vector<problem>{{7, msg::erased_value}, {8, twice(7)}}));
}

class Reads : public testing::TestWithParam<read_case> {};

// A case's problems as the tool prints them for a file on stdin, which are the file
// provision/Text/ROW.err under tests/expected/ (none where there is no problem).
std::string as_printed(const std::vector<problem> &problems)
{
	std::string s;
	for (const auto &[line, message] : problems)
		s += tool_texts::text(msg::file_problem, "-", line, message.c_str());
	return s;
}

std::string problems_file()
{
	const std::string row = testing::UnitTest::GetInstance()->current_test_info()->name();
	return "provision/Text/" + row.substr(row.find('/') + 1) + ".err";
}

TEST_P(Reads, EntriesAndProblems)
{
	const read_case &c = GetParam();
	const outcome o = read_text(c.text);
	EXPECT_EQ(o.rc, static_cast<int>(o.problems.size()));
	EXPECT_EQ(o.entries, c.entries);
	EXPECT_TRUE(expected::matches_or_none(problems_file(), as_printed(o.problems)));
}

std::string case_name(const testing::TestParamInfo<read_case> &i)
{
	std::string s;
	// GoogleTest takes only letters, digits and underscores in a test's name, and each name once:
	// "CR LF line ends" becomes CR_LF_line_ends. Two descriptions that differ only in punctuation
	// would clash. The cast keeps a negative char out of isalnum, where it is undefined.
	for (const char *p = i.param.what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

// GoogleTest finds this by the argument's namespace, so it must stay beside read_case. A failure
// then shows the description and not a dump of the members.
void PrintTo(const read_case &c, std::ostream *os) { *os << c.what; }

INSTANTIATE_TEST_SUITE_P(Text, Reads, testing::ValuesIn(read_cases), case_name);

// The tool's dump format, for every catalogue name, loads back whole; the values spread
// from INT32_MIN to near INT32_MAX, however many parameters there are.
TEST(Provision, EveryNameInDumpFormat)
{
	std::string text;
	std::vector<entry> want;
	// The span is 4294967295, too large for an int, hence the 64-bit arithmetic; max() avoids a
	// division by zero with a single parameter. With five parameters the step is 1073741823 and
	// the values run from -2147483648 to 2147483644.
	const int64_t step = (int64_t{INT32_MAX} - INT32_MIN) / std::max(TRELBTS_PAR_COUNT - 1, 1);
	for (unsigned int i = 0; i < TRELBTS_PAR_COUNT; ++i) {
		const trelbts_value_name &p = trelbts_par_names[i];
		const auto v = static_cast<int32_t>(INT32_MIN + i * step);
		text += std::string(p.name) + "=" + std::to_string(v) + "\n";
		// The expected parameter is the table's own value for the name, not the index i. Lines
		// count from 1, hence i + 1.
		want.emplace_back(i + 1, p.value, v);
	}
	const outcome o = read_text(text);
	EXPECT_EQ(o.rc, 0);
	EXPECT_EQ(o.entries, want);
	EXPECT_EQ(o.entries.size(), std::size_t{TRELBTS_PAR_COUNT});
}

// A generated stream, so that the test itself holds none of it: one line of 16 MiB, then
// short lines of an unknown name, quoted (the first of them ends the long one), then one
// good line.
struct generated {
	// The position in the whole stream, kept between calls because stdio asks for the bytes a
	// buffer at a time.
	std::size_t sent = 0;
	// Each short line is 3 bytes, and tail is the length of "serial-nr=3\n" with its line end: 10
	// + 1 + 1. The two must change together.
	static constexpr std::size_t huge = 16u << 20, lines = 1000000, tail = 12;

	// Each byte is worked out from its position alone, so the stream is the same however the calls
	// divide it. Past the tail the loop stops at once and 0 is returned, which stdio takes for the
	// end.
	static ssize_t read(void *cookie, char *buf, std::size_t size)
	{
		auto *g = static_cast<generated *>(cookie);
		std::size_t n = 0;
		for (; n < size; ++n, ++g->sent) {
			std::size_t i = g->sent;
			if (i < huge) {
				// These run from '!' to 'z', so there is no line end among them and the 16 MiB
				// stay one line. The first byte is '!', so the line is no comment either.
				buf[n] = static_cast<char>('!' + i % 90);
				continue;
			}
			i -= huge;
			if (i < 3 * lines) {
				buf[n] = "\xFF=\n"[i % 3];
				continue;
			}
			i -= 3 * lines;
			if (i >= tail)
				break;
			buf[n] = "serial-nr=3\n"[i];
		}
		return static_cast<ssize_t>(n);
	}
};

long peak_rss_kib()
{
	// On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so a difference of
	// two calls shows growth beyond the earlier peak.
	rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_maxrss;
}

TEST(Provision, MemoryStaysBoundedOnAHugeInput)
{
	generated g;
	std::FILE *f = fopencookie(&g, "r", {generated::read, nullptr, nullptr, nullptr});
	ASSERT_NE(f, nullptr);
	struct tally {
		unsigned long long count = 0, line = 0;
		std::string first, last;
	} t;
	const long before = peak_rss_kib();
	prov::entries e;
	const int rc = prov::read(
		f, e, false,
		[](void *ctx, unsigned long long line, const char *message) {
			auto *s = static_cast<tally *>(ctx);
			if (s->count++ == 0)
				s->first = message;
			else
				s->last = message;
			s->line = line;
		},
		&t);
	std::fclose(f);
	EXPECT_EQ(rc, static_cast<int>(generated::lines));
	EXPECT_EQ(t.count, generated::lines);
	EXPECT_EQ(t.first, msg::line_too_long);
	EXPECT_EQ(t.last, unknown("\\xFF"));
	EXPECT_EQ(t.line, generated::lines);
	ASSERT_EQ(e.count, 1u);
	EXPECT_EQ(e.values[0].line, generated::lines + 1);
	EXPECT_EQ(e.values[0].value, 3);
	// The input is 20 MB; a reader that kept a line or the problems would grow by that much.
	EXPECT_LT(peak_rss_kib() - before, 4096);
}

TEST(Provision, ADirectoryCannotBeRead)
{
	// Opening succeeds and the first read fails with EISDIR, so the error is met inside the
	// reader, before it has any line to report on.
	std::FILE *f = std::fopen(scratch::dir.parent_path().c_str(), "r");
	ASSERT_NE(f, nullptr) << "a directory opens for reading on Linux";
	const outcome o = read_stream(f);
	std::fclose(f);
	EXPECT_EQ(o.rc, -EISDIR);
	EXPECT_TRUE(o.problems.empty());
}

// A read error part way through is an error, though the lines before it were fine.
TEST(Provision, AReadErrorIsNotAnEnd)
{
	struct source {
		std::string text = "serial-nr=1\nfoo=2\nboot-";
		bool done = false;
		static ssize_t read(void *cookie, char *buf, std::size_t size)
		{
			auto *s = static_cast<source *>(cookie);
			if (s->done) {
				errno = EIO;
				return -1;
			}
			s->done = true;
			// The text is 23 bytes, less than a stdio buffer, so one call delivers it all; min()
			// only keeps the copy inside the buffer given.
			const std::size_t n = std::min(size, s->text.size());
			std::memcpy(buf, s->text.data(), n);
			return static_cast<ssize_t>(n);
		}
	} s;
	std::FILE *f = fopencookie(&s, "r", {source::read, nullptr, nullptr, nullptr});
	ASSERT_NE(f, nullptr);
	const outcome o = read_stream(f);
	std::fclose(f);
	EXPECT_EQ(o.rc, -EIO);
	EXPECT_EQ(o.problems, (std::vector<problem>{{2, unknown("foo")}}));
}

} // namespace
