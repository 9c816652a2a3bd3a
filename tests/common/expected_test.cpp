// SPDX-License-Identifier: MIT
// The directory of expected outputs itself: what a difference shows, and that blessing
// writes exactly what a test got, where the environment says.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

TEST(Expected, ADifferenceShowsTheLinesThatDifferInTheirContext)
{
	const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
	// clang-format off
	struct {
		const char *what;
		std::string want, got, shown;
	} cases[] = {
		{"the same bytes", ten, ten, ""},
		{"a line changed, with three lines each side", ten,
		 "1\n2\n3\n4\n5\nsix\n7\n8\n9\n10\n",
		 "@@ line 3 @@\n 3\n 4\n 5\n-6\n+six\n 7\n 8\n 9\n"},
		{"a line added at the end, and one taken from the start", "a\nb\n", "b\nc\n",
		 "@@ line 1 @@\n-a\n b\n+c\n"},
		{"two changes far apart, each in its own part", ten + ten,
		 "1\nB\n3\n4\n5\n6\n7\n8\n9\n10\n1\n2\n3\n4\n5\n6\n7\n8\n9\nX\n",
		 "@@ line 1 @@\n 1\n-2\n+B\n 3\n 4\n 5\n@@ line 17 @@\n 7\n 8\n 9\n-10\n+X\n"},
		{"the final newline", "a\nb\n", "a\nb", "(got does not end in a newline)\n"},
		{"bytes that do not show", "x \n", "x\t\r\x01\xc3\xa9\\\n",
		 "@@ line 1 @@\n-x\\x20\n+x\t\\x0d\\x01\\xc3\\xa9\\\\\n"},
		{"from nothing", "", "a\n", "@@ line 1 @@\n+a\n"},
	};
	// clang-format on
	for (const auto &c : cases)
		EXPECT_EQ(expected::difference(c.want, c.got), c.shown) << c.what;
}

// Each test works in a directory of expected outputs of its own, named by the environment,
// and leaves the environment as the run gave it (a run that blesses sets it too).
class ExpectedDir : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (const char *name : {"TRELBTS_EXPECTED_DIR", "TRELBTS_BLESS"})
			if (const char *v = std::getenv(name))
				saved_.push_back({name, v});
		dir_ = fs::current_path() / "expected";
		fs::remove_all(dir_);
		setenv("TRELBTS_EXPECTED_DIR", dir_.c_str(), 1);
		unsetenv("TRELBTS_BLESS");
	}
	void TearDown() override
	{
		unsetenv("TRELBTS_EXPECTED_DIR");
		unsetenv("TRELBTS_BLESS");
		for (const auto &[name, value] : saved_)
			setenv(name.c_str(), value.c_str(), 1);
		fs::remove_all(dir_);
	}
	fs::path dir_;

private:
	std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ExpectedDir, AComparisonPassesOnTheSameBytesAndShowsAnyDifference)
{
	EXPECT_EQ(expected::dir(), dir_);
	fs::create_directories(dir_ / "tool");
	std::FILE *f = std::fopen((dir_ / "tool" / "case").c_str(), "wb");
	ASSERT_NE(f, nullptr);
	std::fputs("one\ntwo\n", f);
	std::fclose(f);

	EXPECT_TRUE(expected::matches("tool/case", "one\ntwo\n"));
	const testing::AssertionResult differs = expected::matches("tool/case", "one\n2\n");
	EXPECT_FALSE(differs);
	EXPECT_NE(std::string(differs.message()).find((dir_ / "tool" / "case").string()),
		  std::string::npos)
		<< differs.message();
	EXPECT_NE(std::string(differs.message()).find(" one\n-two\n+2\n"), std::string::npos)
		<< differs.message();

	const testing::AssertionResult missing = expected::matches("tool/none", "x\n");
	EXPECT_FALSE(missing);
	EXPECT_NE(std::string(missing.message()).find("TRELBTS_BLESS=1"), std::string::npos)
		<< missing.message();
	for (const char *outside : {"../tool/case", "/etc/passwd", ""})
		EXPECT_FALSE(expected::matches(outside, "")) << outside;
}

TEST_F(ExpectedDir, BlessingWritesWhatTheTestGotAndOnlyWithTheSwitch)
{
	const char bytes[] = "no final newline, a NUL \0 and \xff";
	const std::string got(bytes, sizeof bytes - 1);
	setenv("TRELBTS_BLESS", "0", 1);
	EXPECT_FALSE(expected::matches("tool/new", got));
	EXPECT_FALSE(fs::exists(dir_ / "tool" / "new"));

	setenv("TRELBTS_BLESS", "1", 1);
	EXPECT_TRUE(expected::blessing());
	EXPECT_TRUE(expected::matches("tool/new", got));
	EXPECT_EQ(expected::text("tool/new"), got);
	EXPECT_TRUE(expected::matches("tool/new", "again\n")) << "a blessed file is written anew";
	EXPECT_EQ(expected::text("tool/new"), "again\n");
	EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "tool"), fs::directory_iterator()), 1)
		<< "nothing is left beside the file";

	unsetenv("TRELBTS_BLESS");
	EXPECT_TRUE(expected::matches("tool/new", "again\n"));
	EXPECT_FALSE(expected::matches("tool/new", got));
}

// A value of the run stands in the file as its placeholder, compared and blessed alike; a
// stream left empty wants no file, and blessing it removes a stale one.
TEST_F(ExpectedDir, PlaceholdersAndStreamsLeftEmpty)
{
	const expected::placeholders ps = {{"/tmp/x1", "@DIR@"}, {"1.4.0", "@V@"}};
	EXPECT_EQ(expected::with_placeholders("/tmp/x1/a: 1.4.0 /tmp/x1\n", ps),
		  "@DIR@/a: @V@ @DIR@\n");
	EXPECT_EQ(expected::with_placeholders("@DIR@", {{"@DIR@", "@DIR@/x"}}), "@DIR@/x")
		<< "a placeholder that holds its value is not replaced again";

	setenv("TRELBTS_BLESS", "1", 1);
	EXPECT_TRUE(expected::matches("tool/run.err", "/tmp/x1/batch:1: bad\n", ps));
	EXPECT_EQ(expected::text("tool/run.err"), "@DIR@/batch:1: bad\n");
	unsetenv("TRELBTS_BLESS");
	EXPECT_TRUE(expected::matches_or_none("tool/run.err", "/tmp/x1/batch:1: bad\n", ps));
	EXPECT_FALSE(expected::matches("tool/run.err", "/tmp/x2/batch:1: bad\n", ps));

	const testing::AssertionResult stale = expected::matches_or_none("tool/run.err", "", ps);
	EXPECT_FALSE(stale);
	EXPECT_NE(std::string(stale.message()).find("-@DIR@/batch:1: bad"), std::string::npos)
		<< stale.message();
	setenv("TRELBTS_BLESS", "1", 1);
	EXPECT_TRUE(expected::matches_or_none("tool/run.err", "", ps));
	EXPECT_FALSE(fs::exists(dir_ / "tool" / "run.err"));
	EXPECT_TRUE(expected::matches_or_none("tool/run.err", "", ps)) << "nothing to remove";
	unsetenv("TRELBTS_BLESS");
	EXPECT_TRUE(expected::matches_or_none("tool/run.err", "", ps));
	EXPECT_FALSE(expected::matches("tool/run.err", "", ps)) << "an empty file is a file";
}

} // namespace
