// SPDX-License-Identifier: MIT
// The talloc entry points: opening through an allocated path, and the GPS fix as a long.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <talloc.h>
#include <unistd.h>

#include "scratch.h"
#include "trelbts_par.h"

namespace {

// Gives each test a talloc context and checks that no call left a child on it.
class Talloc : public scratch::Dir {
protected:
	void SetUp() override
	{
		Dir::SetUp();
		// With no parent, this context's block count covers only itself and whatever a test hangs
		// on it.
		ctx = talloc_new(nullptr);
		ASSERT_NE(ctx, nullptr);
	}
	void TearDown() override
	{
		// The count includes the context itself, so 1 means no children. It is taken before the
		// free, which would release a leaked child unnoticed.
		EXPECT_EQ(talloc_total_blocks(ctx), 1u) << "a call left an allocation behind";
		talloc_free(ctx);
		Dir::TearDown();
	}
	void *ctx = nullptr;
};

std::string open_failure(const char *err)
{
	return std::string("Failed to open " TRELBTS_TEST_PAR_DIR "/gps-fix due to '") + err +
	       "' error\n";
}

TEST_F(Talloc, PathOfAnUnknownNumberIsNullAndSilent)
{
	testing::internal::CaptureStderr();
	errno = 0;
	EXPECT_EQ(trelbts_par_get_path(ctx, TRELBTS_PAR_COUNT, "r"), nullptr);
	EXPECT_EQ(trelbts_par_get_path(ctx, UINT_MAX, "w"), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(scratch::empty_dir());
}

TEST_F(Talloc, PathThatCannotBeAllocatedIsNullAndSilent)
{
	// talloc's memory limit is deprecated, but it is the one way to make its allocation fail.
	void *tight = talloc_new(ctx);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
	// One byte is less than any talloc chunk needs, so every allocation under tight fails while
	// ctx stays unlimited.
	ASSERT_EQ(talloc_set_memlimit(tight, 1), 0);
#pragma GCC diagnostic pop
	// With the file present, a failure below cannot come from a missing file.
	scratch::put("gps-fix", "1");
	long v = 99;
	testing::internal::CaptureStderr();
	EXPECT_EQ(trelbts_par_get_path(tight, TRELBTS_PAR_GPS_FIX, "r"), nullptr);
	EXPECT_EQ(trelbts_par_get_gps_fix(tight, &v), -ENOMEM);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(v, 99);
	// The one block is tight itself. It is freed here because TearDown would count it as a
	// leftover on ctx.
	EXPECT_EQ(talloc_total_blocks(tight), 1u);
	talloc_free(tight);
}

TEST_F(Talloc, PathOpensTheParameterFileForTheCaller)
{
	FILE *w = trelbts_par_get_path(ctx, TRELBTS_PAR_KEY, "wb");
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(std::fputs("k3y", w), 1);
	// Closing flushes the stdio buffer; until then the three bytes need not be in the file.
	EXPECT_EQ(std::fclose(w), 0);
	EXPECT_EQ(scratch::get("key"), "k3y");

	FILE *r = trelbts_par_get_path(ctx, TRELBTS_PAR_KEY, "r");
	ASSERT_NE(r, nullptr);
	// Zero-filled and larger than the content, so the three bytes read are followed by a
	// terminator for the string comparison.
	char buf[8] = {};
	EXPECT_EQ(std::fread(buf, 1, sizeof buf, r), 3u);
	EXPECT_STREQ(buf, "k3y");
	EXPECT_EQ(std::fclose(r), 0);
}

TEST_F(Talloc, MissingGpsFixIsReportedOnStderrAndReturnsTheOpenError)
{
	long v = 99;
	testing::internal::CaptureStderr();
	EXPECT_EQ(trelbts_par_get_gps_fix(ctx, &v), -ENOENT);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), open_failure(std::strerror(ENOENT)));
	EXPECT_EQ(v, 99);

	testing::internal::CaptureStderr();
	errno = 0;
	EXPECT_EQ(trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "r"), nullptr);
	// Checked before the captured text is fetched, since that does I/O of its own and could change
	// errno.
	EXPECT_EQ(errno, ENOENT);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		  open_failure("No such file or directory"));
}

// The message may fail to reach stderr; the caller still learns why the open failed.
TEST_F(Talloc, OpenErrorSurvivesAStderrThatCannotBeWritten)
{
	int saved = dup(STDERR_FILENO);
	// Every write to this device fails with ENOSPC, an error distinct from the ENOENT expected of
	// the opens.
	int full = open("/dev/full", O_WRONLY);
	ASSERT_GE(saved, 0);
	ASSERT_GE(full, 0);
	std::fflush(stderr);
	dup2(full, STDERR_FILENO);
	long v = 99;
	int get = trelbts_par_get_gps_fix(ctx, &v);
	// Without its directory the file cannot be created, so the setter's open fails with ENOENT
	// too.
	std::filesystem::remove(scratch::dir);
	int set = trelbts_par_set_gps_fix(ctx, 1);
	// The failed writes may have left the stream's error flag set. Stderr is restored before the
	// expectations so that their failures can be seen.
	std::clearerr(stderr);
	dup2(saved, STDERR_FILENO);
	close(saved);
	close(full);
	EXPECT_EQ(get, -ENOENT);
	EXPECT_EQ(set, -ENOENT);
	std::filesystem::create_directories(scratch::dir);
}

TEST_F(Talloc, GpsFixReadsTheLeadingLong)
{
	// Added as unsigned because LONG_MAX + 1 overflows a long. With a 64-bit long this is
	// 9223372036854775808; the negative case swaps the last digit for 9, giving
	// -9223372036854775809, one below LONG_MIN.
	const std::string past_max = std::to_string(static_cast<unsigned long>(LONG_MAX) + 1);
	// clang-format off
	struct {
		const char *what;
		std::string bytes;
		int rc;
		long value;
	} cases[] = {
		{"negative", "-300", 0, -300},
		{"white space and trailing text", " \n12 north", 0, 12},
		{"largest long", std::to_string(LONG_MAX), 0, LONG_MAX},
		{"smallest long", std::to_string(LONG_MIN), 0, LONG_MIN},
		{"one past the largest long", past_max, -EIO, 99},
		{"one past the smallest long", "-" + past_max.substr(0, past_max.size() - 1) + "9",
		 -EIO, 99},
		{"a letter", "N", -EIO, 99},
		{"empty", "", -EIO, 99},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::put("gps-fix", c.bytes);
		// Reset for each case, so a failing read shows that it left the caller's value alone.
		long v = 99;
		EXPECT_EQ(trelbts_par_get_gps_fix(ctx, &v), c.rc);
		EXPECT_EQ(v, c.value);
	}
}

TEST_F(Talloc, GpsFixWritesTheBareLong)
{
	for (long v : {-1L, 0L, 123456L, LONG_MAX, LONG_MIN}) {
		// At 25 characters this is longer than any long in decimal, so a write that did not
		// truncate would leave a visible tail.
		scratch::put("gps-fix", "previous contents, longer");
		EXPECT_EQ(trelbts_par_set_gps_fix(ctx, v), 0);
		EXPECT_EQ(scratch::get("gps-fix"), std::to_string(v));
		long back = 99;
		EXPECT_EQ(trelbts_par_get_gps_fix(ctx, &back), 0);
		EXPECT_EQ(back, v);
	}
}

TEST_F(Talloc, GpsFixWriteToAFullDeviceFails)
{
	// The open succeeds through the link, so the error has to come from writing the value.
	std::filesystem::create_symlink("/dev/full", scratch::path("gps-fix"));
	EXPECT_EQ(trelbts_par_set_gps_fix(ctx, 5), -ENOSPC);
}

} // namespace
