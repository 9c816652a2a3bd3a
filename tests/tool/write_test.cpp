// SPDX-License-Identifier: MIT
// Single writes: the write-once guard, the override and the value text.
#include "tool_cases.h"

namespace tool_tests {
namespace {

// clang-format off
const tool_case write_cases[] = {
	{"write over -1", {{"serial-nr", "-1"}}, {"-w", "42", "serial-nr"},
	 success("serial-nr", 42), "", 0, {{"serial-nr", "42"}}},
	{"write over 255", {{"serial-nr", "255"}}, {"-w", "42", "serial-nr"},
	 success("serial-nr", 42), "", 0, {{"serial-nr", "42"}}},
	{"write over 65535", {{"serial-nr", "65535"}}, {"-w", "42", "serial-nr"},
	 success("serial-nr", 42), "", 0, {{"serial-nr", "42"}}},
	{"long write", {{"boot-count", "-1"}}, {"--write", "9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"long write with =", {{"boot-count", "-1"}}, {"--write=9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"prefix of write", {{"boot-count", "-1"}}, {"--wr=9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"value glued to -w", {{"boot-count", "-1"}}, {"-w9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"name before the option", {{"boot-count", "-1"}}, {"boot-count", "-w", "9"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"the last value wins", {{"boot-count", "-1"}}, {"-w", "8", "-w", "9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"the last action wins", {{"boot-count", "-1"}}, {"-r", "-w", "9", "boot-count"},
	 success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"erased pattern left behind", {{"temp-tx-max", "-1"}}, {"-w", "-1", "temp-tx-max"},
	 success("temp-tx-max", -1), "", 0, {{"temp-tx-max", "-1"}}},
	{"erased pattern with trailing text", {{"temp-tx-max", "65535\n"}},
	 {"-w", "0", "temp-tx-max"},
	 success("temp-tx-max", 0), "", 0, {{"temp-tx-max", "0"}}},
	{"refused over 0", {{"serial-nr", "0"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "0"}}},
	{"refused over 254", {{"serial-nr", "254"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "254"}}},
	{"refused over 65534", {{"serial-nr", "65534"}}, {"-w", "42", "serial-nr"}, "", set, 1,
	 {{"serial-nr", "65534"}}},
	{"refused over 4294967295 read as too large", {{"serial-nr", "4294967295"}},
	 {"-w", "42", "serial-nr"}, "", error(-5), 1, {{"serial-nr", "4294967295"}}},
	{"override", {{"serial-nr", "0"}}, {"--void-warranty", "-w", "7", "serial-nr"},
	 warns + success("serial-nr", 7), "", 0, {{"serial-nr", "7"}}},
	{"override after the write", {{"serial-nr", "1234"}}, {"-w", "7", "serial-nr", "--void-w"},
	 warns + success("serial-nr", 7), "", 0, {{"serial-nr", "7"}}},
	{"missing file", {}, {"-w", "42", "serial-nr"}, "", error(-2), 1, {{"serial-nr", missing}}},
	{"missing file with override", {}, {"--void-warranty", "-w", "42", "serial-nr"}, warns,
	 error(-2), 1, {{"serial-nr", missing}}},
	{"unreadable contents with override", {{"key", "\x01secret"}},
	 {"--void-warranty", "-w", "42", "key"}, warns, error(-5), 1, {{"key", "\x01secret"}}},
	{"name as typed in the success line", {{"gps-fix", "-1"}}, {"-w", "5", "gps-fix"},
	 success("gps-fix", 5), "", 0, {{"gps-fix", "5"}}},
	// What a failed write may leave: nothing to protect, but only the override writes it.
	{"empty file refused", {{"boot-count", ""}}, {"-w", "9", "boot-count"}, "", error(-5), 1,
	 {{"boot-count", ""}}},
	{"empty file with override", {{"boot-count", ""}},
	 {"--void-warranty", "-w", "9", "boot-count"},
	 warns + success("boot-count", 9), "", 0, {{"boot-count", "9"}}},
	{"white space only with override", {{"boot-count", " "}},
	 {"--void-warranty", "-w", "9", "boot-count"}, warns, error(-5), 1, {{"boot-count", " "}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Write, Tool, testing::ValuesIn(write_cases), case_name);

// The value text must be one whole int; a typo never reaches a write-once parameter.
// clang-format off
const tool_case value_cases[] = {
	{"negative value", {{"temp-pa-max", "-1"}}, {"-w", "-3", "temp-pa-max"},
	 success("temp-pa-max", -3), "", 0, {{"temp-pa-max", "-3"}}},
	{"leading white space", {{"temp-pa-max", "-1"}}, {"-w", " \t7", "temp-pa-max"},
	 success("temp-pa-max", 7), "", 0, {{"temp-pa-max", "7"}}},
	{"plus sign", {{"temp-pa-max", "-1"}}, {"-w", "+8", "temp-pa-max"},
	 success("temp-pa-max", 8), "", 0, {{"temp-pa-max", "8"}}},
	{"leading zeros", {{"temp-pa-max", "-1"}}, {"-w", "0012", "temp-pa-max"},
	 success("temp-pa-max", 12), "", 0, {{"temp-pa-max", "12"}}},
	{"largest int", {{"temp-pa-max", "-1"}}, {"-w", "2147483647", "temp-pa-max"},
	 success("temp-pa-max", 2147483647), "", 0, {{"temp-pa-max", "2147483647"}}},
	{"smallest int", {{"temp-pa-max", "-1"}}, {"-w", "-2147483648", "temp-pa-max"},
	 success("temp-pa-max", -2147483648), "", 0, {{"temp-pa-max", "-2147483648"}}},
	{"trailing letters", {{"serial-nr", "-1"}}, {"-w", "12abc", "serial-nr"}, "",
	 not_a_value("12abc"), 2, {{"serial-nr", "-1"}}},
	{"letter O for zero", {{"serial-nr", "-1"}}, {"-w", "12O", "serial-nr"}, "",
	 not_a_value("12O"), 2, {{"serial-nr", "-1"}}},
	{"no digits", {{"serial-nr", "-1"}}, {"-w", "abc", "serial-nr"}, "",
	 not_a_value("abc"), 2, {{"serial-nr", "-1"}}},
	{"empty value", {{"serial-nr", "-1"}}, {"-w", "", "serial-nr"}, "",
	 not_a_value(""), 2, {{"serial-nr", "-1"}}},
	{"trailing space", {{"serial-nr", "-1"}}, {"-w", "5 ", "serial-nr"}, "",
	 not_a_value("5 "), 2, {{"serial-nr", "-1"}}},
	{"sign alone", {{"serial-nr", "-1"}}, {"-w", "-", "serial-nr"}, "",
	 not_a_value("-"), 2, {{"serial-nr", "-1"}}},
	{"two signs", {{"serial-nr", "-1"}}, {"-w", "+-5", "serial-nr"}, "",
	 not_a_value("+-5"), 2, {{"serial-nr", "-1"}}},
	{"hexadecimal", {{"serial-nr", "-1"}}, {"-w", "0x10", "serial-nr"}, "",
	 not_a_value("0x10"), 2, {{"serial-nr", "-1"}}},
	{"one past the largest int", {{"serial-nr", "-1"}}, {"-w", "2147483648", "serial-nr"}, "",
	 not_a_value("2147483648"), 2, {{"serial-nr", "-1"}}},
	{"one past the smallest int", {{"serial-nr", "-1"}}, {"-w", "-2147483649", "serial-nr"}, "",
	 not_a_value("-2147483649"), 2, {{"serial-nr", "-1"}}},
	{"very long value", {{"serial-nr", "-1"}}, {"-w", std::string(10000, '1'), "serial-nr"}, "",
	 not_a_value(std::string(10000, '1')), 2, {{"serial-nr", "-1"}}},
	{"bad value leaves a set file alone", {{"serial-nr", "77"}},
	 {"--void-warranty", "-w", "x", "serial-nr"}, warns, not_a_value("x"), 2,
	 {{"serial-nr", "77"}}},
	{"bad value creates no file", {}, {"-w", "x", "serial-nr"}, "", not_a_value("x"),
	 2, {{"serial-nr", missing}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Value, Tool, testing::ValuesIn(value_cases), case_name);

} // namespace
} // namespace tool_tests
