// SPDX-License-Identifier: MIT
// The writers of the tool's data formats on their own, where the tool's runs cannot reach:
// JSON strings escaped as RFC 8259 asks (only the build's directory could need it),
// nesting, text longer than the writer's buffer, and the metrics' rules.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected.h"
#include "json_out.h"
#include "messages.h"
#include "metrics.h"
#include "trelbts_par.h"

namespace {

using namespace trelbts;

// What print wrote to a stream.
template <typename Print>
std::string printed(Print &&print)
{
	// open_memstream keeps the addresses of text and len and fills them in later, so both must
	// outlive the stream.
	char *text = nullptr;
	std::size_t len = 0;
	std::FILE *f = open_memstream(&text, &len);
	// ADD_FAILURE marks the test as failed and goes on. The ASSERT macros return without a value
	// and cannot be used in a function that returns a string.
	if (!f) {
		ADD_FAILURE() << "open_memstream";
		return "";
	}
	print(f);
	// The text and its length are sure to be up to date only after a flush or a close, so the
	// stream is closed before either is read.
	std::fclose(f);
	// Built from the length, so a NUL byte in the output would be kept and compared.
	std::string s(text, len);
	// The buffer comes from malloc and belongs to the caller, even after the stream is closed.
	std::free(text);
	return s;
}

std::string as_json_string(const std::string &s)
{
	return printed([&](std::FILE *f) {
		json::writer w(f);
		w.string(s.data(), s.size());
		w.end_line();
	});
}

struct string_case {
	const char *what;
	std::string in, out; // out without its quotes
};

const std::string fffd = "\\ufffd";
// clang-format off
const string_case string_cases[] = {
	{"plain ASCII", "/var/run/trelbts-mgr", "/var/run/trelbts-mgr"},
	{"empty", "", ""},
	{"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
	{"the escapes of their own", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
	{"other control bytes", std::string("\0\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
	{"DEL and the printable bytes as they are", "\x7f ~/", "\x7f ~/"},
	{"valid UTF-8 as it is", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
	 "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
	{"the first and last code points of each length",
	 "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
	 "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
	{"a stray continuation byte", "a\x80z", "a" + fffd + "z"},
	{"bytes that never start UTF-8", "\xc0\xc1\xf5\xff", fffd + fffd + fffd + fffd},
	{"an overlong form", "\xe0\x80\xaf", fffd + fffd + fffd},
	{"a surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
	{"above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
	{"a sequence cut short by the end", "\xe2\x82", fffd + fffd},
	{"a sequence cut short by ASCII", "\xf0\x9f\x98\"", fffd + fffd + fffd + "\\\""},
};
// clang-format on

TEST(JsonString, IsEscapedAsRfc8259Asks)
{
	for (const auto &c : string_cases) {
		SCOPED_TRACE(c.what);
		// The table leaves out the quotes that string() puts around the text and the line end from
		// end_line(), so both are added here.
		EXPECT_EQ(as_json_string(c.in), "\"" + c.out + "\"\n");
	}
}

// A text far longer than the writer's buffer comes out whole, in its order.
TEST(JsonString, LongerThanTheBufferComesOutWhole)
{
	std::string in, out;
	// Each pass adds three bytes and the digits of i, 4090 bytes in all, which come out as 7590
	// because \x01 grows to six characters. The running number makes a lost, doubled or swapped
	// piece visible, and its changing width shifts where the two-byte character and the escape
	// fall against the buffer's end.
	for (int i = 0; i < 700; ++i) {
		in += "\xc3\xa9\x01" + std::to_string(i);
		out += "\xc3\xa9\\u0001" + std::to_string(i);
	}
	EXPECT_EQ(as_json_string(in), "\"" + out + "\"\n");
}

TEST(JsonWriter, PutsCommasAndColonsAtEveryDepth)
{
	const std::string s = printed([](std::FILE *f) {
		json::writer w(f);
		w.begin_object();
		w.begin_array("a");
		w.number(INT32_MIN);
		w.begin_object();
		w.boolean("b", true);
		w.boolean("c", false);
		w.end_object();
		w.begin_array();
		w.end_array();
		w.begin_object();
		w.end_object();
		w.string("s");
		w.number(INT32_MAX);
		w.end_array();
		w.begin_object("d");
		w.end_object();
		w.name("e");
		w.string("\\");
		w.number("f", 0);
		w.end_object();
		w.end_line();
	});
	EXPECT_EQ(s, R"({"a":[-2147483648,{"b":true,"c":false},[],{},"s",2147483647],)"
		     R"("d":{},"e":"\\","f":0})"
		     "\n");
}

// The objects' rules that the tool's runs reach only through rare failures; each object is
// the file formats/JsonObjects/NAME.out under tests/expected/.
testing::AssertionResult prints(const char *name, const std::string &got)
{
	return expected::matches(std::string("formats/JsonObjects/") + name + ".out", got);
}

TEST(JsonObjects, SayWhatTheRunFound)
{
	const reading none[1] = {};
	EXPECT_TRUE(prints("no_readings",
			   printed([&](std::FILE *f) { json::print_readings(f, none, 0); })));

	const comparison unread[] = {{TRELBTS_PAR_SERIAL_NR, -5, 1, 0}};
	EXPECT_TRUE(prints("a_check_unread",
			   printed([&](std::FILE *f) { json::print_check(f, unread, 1); })));
	// The key's values never: only that it differs.
	const comparison key[] = {{TRELBTS_PAR_KEY, 0, 424242, 7},
				  {TRELBTS_PAR_VSWR_MAX, 0, 2, 3},
				  {TRELBTS_PAR_BOOT_COUNT, 0, 4, 4}};
	EXPECT_TRUE(prints("a_check_of_the_key",
			   printed([&](std::FILE *f) { json::print_check(f, key, 3); })));
	EXPECT_TRUE(prints("a_check_that_matches",
			   printed([&](std::FILE *f) { json::print_check(f, key + 2, 1); })));

	// A file that holds its new value is listed once, however often the run says so.
	changes c;
	for (unsigned int par : {TRELBTS_PAR_BOOT_COUNT, TRELBTS_PAR_KEY, TRELBTS_PAR_BOOT_COUNT})
		c.written.add(par);
	c.unchanged.add(TRELBTS_PAR_SERIAL_NR);
	EXPECT_TRUE(prints("written_once",
			   printed([&](std::FILE *f) { json::print_changes(f, false, c); })));
	EXPECT_TRUE(prints("a_dry_run_of_nothing", printed([&](std::FILE *f) {
				   json::print_changes(f, true, changes{});
			   })));
	// Failed writes with their codes, in the run's order: one whose file holds its new value
	// is written as well, one whose file holds what it held is in no other list.
	changes failed;
	failed.written.add(TRELBTS_PAR_TEMP_PA_MAX);
	failed.written.add(TRELBTS_PAR_SERIAL_NR);
	failed.failed[failed.n_failed++] = {TRELBTS_PAR_SERIAL_NR, -5, 0};
	failed.failed[failed.n_failed++] = {TRELBTS_PAR_KEY, -28, 0};
	EXPECT_TRUE(prints("failed_writes",
			   printed([&](std::FILE *f) { json::print_changes(f, false, failed); })));
	changes full;
	full.written.add(TRELBTS_PAR_TEMP_PA_MAX);
	full.failed[full.n_failed++] = {TRELBTS_PAR_SERIAL_NR, -28, 0};
	EXPECT_TRUE(prints("a_write_that_failed_as_the_page_shows_it",
			   printed([&](std::FILE *f) { json::print_changes(f, false, full); })));
	// What stopped a run, in its order; the key's refusal without its values.
	changes stopped;
	stopped.refused[stopped.n_refused++] = {TRELBTS_PAR_SERIAL_NR, 0, 42, 1234};
	stopped.refused[stopped.n_refused++] = {TRELBTS_PAR_KEY, 0, 424242, 7};
	stopped.unreadable[stopped.n_unreadable++] = {TRELBTS_PAR_VSWR_MAX, -2, 0};
	EXPECT_TRUE(prints("a_stopped_dry_run",
			   printed([&](std::FILE *f) { json::print_changes(f, true, stopped); })));
}

// Readings and their metrics, the file formats/Metrics/WHAT.out (WHAT in the listing's
// spelling) under tests/expected/.
struct metrics_case {
	const char *what;
	std::vector<reading> readings;
};

// A family's head and one sample a line under it.
std::string family(const char *head, const std::vector<std::string> &samples)
{
	// The head is taken as it stands, with its own line ends, while the samples get theirs below.
	std::string s = head;
	for (const auto &line : samples)
		s += line + "\n";
	return s;
}

// clang-format off
const metrics_case metrics_cases[] = {
	{"every family, each in the readings' order",
	 {{TRELBTS_PAR_SERIAL_NR, 0, 1234567}, {TRELBTS_PAR_VSWR_MAX, -5, 0},
	  {TRELBTS_PAR_TEMP_PA_MAX, 0, INT32_MIN}, {TRELBTS_PAR_BOOT_COUNT, -2, 0},
	  {TRELBTS_PAR_GPS_FIX, 0, -300}, {TRELBTS_PAR_HOURS_RUNNING, 0, 9},
	  {TRELBTS_PAR_PWR_PA_MAX, 0, 40}, {TRELBTS_PAR_VOLT_SUPPLY_MAX, 0, 12},
	  {TRELBTS_PAR_TEMP_TX_MAX, 0, 70}}},
	{"an erased serial number or limit: erased 1, no info or limit sample",
	 {{TRELBTS_PAR_SERIAL_NR, 0, 65535}, {TRELBTS_PAR_TEMP_PA_MAX, 0, -1},
	  {TRELBTS_PAR_VSWR_MAX, 0, 255}, {TRELBTS_PAR_VOLT_SUPPLY_MAX, 0, 0}}},
	{"the counters count through 255 and 65535",
	 {{TRELBTS_PAR_BOOT_COUNT, 0, 65535}, {TRELBTS_PAR_HOURS_RUNNING, 0, 255}}},
	{"a negative count is no count",
	 {{TRELBTS_PAR_BOOT_COUNT, 0, -1}, {TRELBTS_PAR_HOURS_RUNNING, 0, -7}}},
	{"seconds with zeros inside", {{TRELBTS_PAR_HOURS_RUNNING, 0, 1000}}},
	{"seconds past what an int holds", {{TRELBTS_PAR_HOURS_RUNNING, 0, INT32_MAX}}},
	{"nothing read: the error alone, its code a label", {{TRELBTS_PAR_BOOT_COUNT, -2, 0}}},
	{"the key never, read or not",
	 {{TRELBTS_PAR_KEY, 0, 424242}, {TRELBTS_PAR_HOURS_RUNNING, 0, 9}, {TRELBTS_PAR_KEY, -5, 0},
	  {TRELBTS_PAR_KEY, 0, -1}}},
	{"nothing at all: the build alone", {}},
};
// clang-format on

TEST(Metrics, FamiliesSamplesAndNeverTheKey)
{
	for (const auto &c : metrics_cases) {
		SCOPED_TRACE(c.what);
		std::string name = "formats/Metrics/";
		for (const char *p = c.what; *p; ++p)
			name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
		const std::string got = printed([&](std::FILE *f) {
			metrics::print(f, c.readings.data(), c.readings.size(), "1.2.3");
		});
		EXPECT_TRUE(expected::matches(name + ".out", got));
	}
}

// A sample longer than the printer's buffer still comes out whole.
TEST(Metrics, ASampleLongerThanTheBufferComesOutWhole)
{
	const std::string version(5000, '7');
	EXPECT_EQ(printed([&](std::FILE *f) { metrics::print(f, nullptr, 0, version.c_str()); }),
		  family(metrics::build_metric,
			 {"trelbts_util_build_info{version=\"" + version + "\"} 1"}));
}

// Each limit, a catalogue's "*-max" parameter, is in the family of its quantity, which its
// name's first word says; no other parameter is in any: a limit added to the catalogue
// joins its family, and one of a new quantity fails here.
TEST(Metrics, EachLimitInTheFamilyOfItsQuantity)
{
	std::vector<reading> all;
	std::vector<std::string> want;
	std::size_t limits = 0;
	const std::pair<std::string, std::string> quantities[] = {
		{"temp-", "trelbts_temperature_limit"},
		{"volt-", "trelbts_supply_voltage_limit"},
		{"pwr-", "trelbts_power_limit"},
		{"vswr-", "trelbts_vswr_limit"}};
	for (const auto &[prefix, metric] : quantities)
		for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
			const std::string name = p->name;
			if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
			    name.compare(name.size() - 4, 4, "-max") == 0)
				want.push_back(metric + "{name=\"" + name + "\"} 7");
		}
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
		all.push_back({p->value, 0, 7});
		const std::string name = p->name;
		limits += name.size() > 4 && name.compare(name.size() - 4, 4, "-max") == 0;
	}
	const std::string out =
		printed([&](std::FILE *f) { metrics::print(f, all.data(), all.size(), "1.2.3"); });
	std::vector<std::string> got;
	for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos;
	     at = end + 1) {
		const std::string line = out.substr(at, end - at);
		if (line[0] != '#' && line.find("_limit{") != std::string::npos)
			got.push_back(line);
	}
	EXPECT_EQ(got, want) << out;
	EXPECT_EQ(want.size(), limits); // every "*-max" of the catalogue has a quantity
}

// A label value is printed as the name stands: the catalogue's names need no escaping.
TEST(Metrics, NamesNeedNoEscapingInALabel)
{
	// A label value would need escapes for a backslash, a quote or a line end, and none of them is
	// among the characters allowed here. The casts are needed because the ctype functions are
	// undefined for a negative char, and EXPECT lets the walk go on to report every bad name.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		for (const char *c = p->name; *c; ++c)
			EXPECT_TRUE(std::islower(static_cast<unsigned char>(*c)) ||
				    std::isdigit(static_cast<unsigned char>(*c)) || *c == '-')
				<< p->name;
}

} // namespace
