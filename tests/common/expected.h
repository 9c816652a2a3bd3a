// SPDX-License-Identifier: MIT
// Outputs kept as files, one per case, under the directory of expected outputs
// (tests/expected/ in the source tree; TRELBTS_EXPECTED_DIR in the environment names another
// one), which a test compares with what it got, byte for byte:
//   EXPECT_TRUE(expected::matches("tool/help", r.out));
// A run with TRELBTS_BLESS=1 in the environment writes each file from what its test got
// instead, and the comparison passes: a change of output is then the source change plus the
// reviewed diff of the files (tools/check-expected blesses into a directory of its own and
// compares it with the tree's, for CI).
// A value that the build or the run sets (the version, a scratch directory's absolute
// path) is kept in the files as a placeholder, so that they hold nothing of one build: the
// caller names each value with its placeholder, and every occurrence in what the test got
// is replaced before it is compared or blessed. The tool's tests use @PROJECT_VERSION@ for
// the version (as the manual page does) and @SCRATCH_DIR@ for the path of their scratch
// parameter directory (tool_cases.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace expected {

// The directory the files are read from and blessed into.
std::filesystem::path dir();

// Whether this run writes the files instead of comparing them (TRELBTS_BLESS=1).
bool blessing();

// Values and the placeholders that stand for them in the files: {value, placeholder}.
using placeholders = std::vector<std::pair<std::string, std::string>>;

// got with every value of ps replaced by its placeholder, in the order given.
std::string with_placeholders(std::string_view got, const placeholders &ps);

// The file NAME holds: a relative path under dir() ("tool/help"), or nothing when the file
// cannot be read (or the name leaves the directory).
std::optional<std::string> text(std::string_view name);

// Success when the file NAME holds exactly got; else a failure that names the file and
// shows the lines that differ, expected (-) against got (+), with the bytes that do not
// show escaped. When blessing, the file is written to hold got, and that is the success.
testing::AssertionResult matches(std::string_view name, std::string_view got,
				 const placeholders &ps = {});

// The same, but an empty got wants no file NAME at all (and blessing removes one): for a
// stream that most cases leave empty, such as stderr.
testing::AssertionResult matches_or_none(std::string_view name, std::string_view got,
					 const placeholders &ps = {});

// The failure's text alone, "" where the two are the same: for the helper's own tests.
std::string difference(std::string_view want, std::string_view got);

} // namespace expected
