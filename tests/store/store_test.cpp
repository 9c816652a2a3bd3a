// SPDX-License-Identifier: MIT
// The catalogue and the plain file operations, against the scratch directory.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "par_file.h"
#include "run.h"
#include "scratch.h"
#include "tool_texts.h"
#include "trelbts_par.h"

namespace {

using scratch::Dir;

// The catalogue's literal names and numbers are pinned once, as the ABI, in abi_test.cpp;
// these cases take them from the header.
TEST(Catalogue, TableEndsWithTheTerminatorAfterEveryNumberInOrder)
{
	unsigned n = 0;
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p, ++n) {
		ASSERT_LT(n, unsigned{TRELBTS_PAR_COUNT});
		EXPECT_EQ(p->value, n);
	}
	EXPECT_EQ(n, unsigned{TRELBTS_PAR_COUNT});
	EXPECT_EQ(trelbts_par_names[TRELBTS_PAR_COUNT].value, 0u);
}

TEST(Catalogue, EveryNameAndNumberLooksUpTheOther)
{
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p) {
		EXPECT_EQ(get_string_value(trelbts_par_names, p->name), static_cast<int>(p->value));
		EXPECT_STREQ(get_value_string(trelbts_par_names, p->value), p->name);
	}
	EXPECT_EQ(get_value_string(trelbts_par_names, TRELBTS_PAR_COUNT), nullptr);
	EXPECT_EQ(get_value_string(trelbts_par_names, UINT_MAX), nullptr);
}

TEST(Catalogue, UnknownNamesAreNegative)
{
	for (const char *s : {"", "temp", "serial", "serial-nr ", " serial-nr", "Serial-Nr", "keys",
			      "serial-nr/../key", "12"})
		EXPECT_LT(get_string_value(trelbts_par_names, s), 0) << '"' << s << '"';
	EXPECT_LT(get_string_value(trelbts_par_names, nullptr), 0);
}

TEST(Catalogue, IntKindIsEveryParameterButGpsFixAndKey)
{
	struct {
		unsigned par;
		int is_int;
	} cases[] = {{TRELBTS_PAR_TEMP_SUPPLY_MAX, 1}, {TRELBTS_PAR_VSWR_MAX, 1},
		     {TRELBTS_PAR_GPS_FIX, 0},	       {TRELBTS_PAR_SERIAL_NR, 1},
		     {TRELBTS_PAR_BOOT_COUNT, 1},      {TRELBTS_PAR_KEY, 0},
		     {TRELBTS_PAR_COUNT, 0},	       {UINT_MAX, 0}};
	for (auto c : cases)
		EXPECT_EQ(trelbts_par_is_int(c.par), c.is_int) << c.par;
}

TEST(Catalogue, ErasedAreTheNeverWrittenWordsOf32And8And16Bits)
{
	struct {
		int32_t value;
		int erased;
	} cases[] = {{-1, 1},	{255, 1},    {65535, 1},     {0, 0},
		     {254, 0},	{256, 0},    {65534, 0},     {65536, 0},
		     {-255, 0}, {-65535, 0}, {INT32_MAX, 0}, {INT32_MIN, 0}};
	for (auto c : cases)
		EXPECT_EQ(trelbts_par_is_erased(c.value), c.erased) << c.value;
}

TEST_F(Dir, NumbersPastTheCatalogueTouchNoFile)
{
	for (unsigned par : {unsigned{TRELBTS_PAR_COUNT}, TRELBTS_PAR_COUNT + 1u, UINT_MAX}) {
		int32_t v = 5;
		char buf[4] = "abc";
		EXPECT_EQ(trelbts_par_get_int(par, &v), -ENODEV);
		EXPECT_EQ(v, 5);
		EXPECT_EQ(trelbts_par_set_int(par, 1), -ENODEV);
		EXPECT_EQ(trelbts_par_get_buf(par, buf, sizeof buf), -ENODEV);
		EXPECT_EQ(trelbts_par_set_buf(par, buf, sizeof buf), -ENODEV);
	}
	EXPECT_TRUE(scratch::empty_dir());
}

constexpr int32_t untouched = 12345;

struct get_int_case {
	const char *what;
	std::optional<std::string> bytes; // nothing: no file
	int rc;
	int32_t value;
};

// clang-format off
const get_int_case get_int_cases[] = {
	{"plain number", "42", 0, 42},
	{"leading white space and trailing text", "  42 and more", 0, 42},
	{"all kinds of leading white space", "\n\t\v\f\r 5", 0, 5},
	{"negative", "-7", 0, -7},
	{"explicit plus", "+8", 0, 8},
	{"trailing letters ignored", "42abc", 0, 42},
	{"a second number ignored", "3 4", 0, 3},
	{"trailing newline ignored", "65535\n", 0, 65535},
	{"leading zeros", "0000000000000000000000042", 0, 42},
	{"negative zero", "-0", 0, 0},
	{"largest int", "2147483647", 0, INT32_MAX},
	{"smallest int", "-2147483648", 0, INT32_MIN},
	{"one past the largest", "2147483648", -EIO, untouched},
	{"one past the smallest", "-2147483649", -EIO, untouched},
	{"eleven digits", "99999999999", -EIO, untouched},
	{"thousands of digits", std::string(5000, '9'), -EIO, untouched},
	{"white space over many blocks", std::string(5000, ' ') + "42", 0, 42},
	{"a number across a block boundary", std::string(62, ' ') + "1234", 0, 1234},
	{"empty", "", -EIO, untouched},
	{"white space only", " \n\t", -EIO, untouched},
	{"a sign alone", "-", -EIO, untouched},
	{"two signs", "--5", -EIO, untouched},
	{"space after the sign", "- 5", -EIO, untouched},
	{"starts with a letter", "x42", -EIO, untouched},
	{"NUL before the digits", std::string("\0" "42", 3), -EIO, untouched},
	{"binary junk", "\xff\xfe\x01\x80", -EIO, untouched},
	{"no file", std::nullopt, -ENOENT, untouched},
};
// clang-format on

TEST_F(Dir, GetIntScansTheLeadingDecimalNumber)
{
	for (const auto &c : get_int_cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove(scratch::path("serial-nr"));
		if (c.bytes)
			scratch::put("serial-nr", *c.bytes);
		int32_t v = untouched;
		EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v), c.rc);
		EXPECT_EQ(v, c.value);
	}
	std::printf("figures: bad input: %zu parameter file contents scanned\n",
		    std::size(get_int_cases));
}

TEST_F(Dir, GetOfADirectoryIsAReadError)
{
	std::filesystem::create_directory(scratch::path("boot-count"));
	int32_t v = untouched;
	char buf[8];
	EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_BOOT_COUNT, &v), -EIO);
	EXPECT_EQ(v, untouched);
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_BOOT_COUNT, buf, sizeof buf), -EIO);
	EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 1, &v), -EIO);
	EXPECT_EQ(trelbts_par_set_int_if(
			  TRELBTS_PAR_BOOT_COUNT, 1, [](const int32_t *, void *) { return 1; },
			  nullptr),
		  -EIO);
}

TEST_F(Dir, GetThroughSymlinksThatLeadNowhere)
{
	std::filesystem::create_symlink("nowhere", scratch::path("key"));
	std::filesystem::create_symlink("hours-running", scratch::path("hours-running"));
	int32_t v = untouched;
	char buf[8];
	EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_KEY, &v), -ENOENT);
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf), -ENOENT);
	EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_HOURS_RUNNING, &v), -ELOOP);
	EXPECT_EQ(v, untouched);
}

// The permission cases run store_op as an unprivileged user (root passes every permission
// check), who may not be able to enter the build tree (a checkout under /root): they have a
// store of their own, which they run in a directory under /tmp that everyone can reach.
class OpenDir : public testing::Test {
protected:
	std::filesystem::path base, dir;
	void SetUp() override
	{
		std::string t = "/tmp/trelbts-open-XXXXXX";
		ASSERT_NE(mkdtemp(t.data()), nullptr);
		base = t;
		dir = base / TRELBTS_TEST_OPEN_DIR;
		std::filesystem::create_directory(dir);
		chmod(base.c_str(), 0755);
		chmod(dir.c_str(), 0755);
	}
	void TearDown() override { std::filesystem::remove_all(base); }
	void put(const char *name, const char *bytes, mode_t mode)
	{
		const auto p = dir / name;
		std::FILE *f = std::fopen(p.c_str(), "wb");
		ASSERT_NE(f, nullptr) << p;
		std::fputs(bytes, f);
		ASSERT_EQ(std::fclose(f), 0);
		chmod(p.c_str(), mode);
	}
	std::optional<std::string> get(const char *name) { return scratch::read_file(dir / name); }
};

// What store_op printed as that user. A new program, not a forked copy of this one, so
// that a checker such as memcheck does not take this process's memory for the child's
// leaks; a copy under /tmp, which the user (and an emulator running as it) can read.
std::string as_nobody(const std::filesystem::path &cwd, std::vector<std::string> args)
{
	const std::string prog = testing::TempDir() + "store_op." + std::to_string(getpid());
	std::filesystem::copy_file(TRELBTS_STORE_OP_OPEN, prog,
				   std::filesystem::copy_options::overwrite_existing);
	chmod(prog.c_str(), 0755);
	std::vector<std::string> words;
	if (geteuid() == 0)
		words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
	for (const char *w : {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\""})
		words.push_back(w);
	words.push_back(cwd.string());
	for (auto &w : run::launcher())
		words.push_back(w);
	words.push_back(prog);
	words.insert(words.end(), args.begin(), args.end());
	run::result r = run::spawn(words, nullptr);
	std::filesystem::remove(prog);
	EXPECT_EQ(r.status, 0) << r.err;
	return r.out;
}

TEST_F(OpenDir, FilesWithoutPermissionGiveTheOpenError)
{
	put("hours-running", "5", 0644);
	put("serial-nr", "42", 0);
	put("key", "abc", 0444);
	EXPECT_EQ(as_nobody(base, {"get-int", "hours-running"}), "0 5\n")
		<< "the user reaches the files";
	EXPECT_EQ(as_nobody(base, {"get-int", "serial-nr"}), "-13\n");
	EXPECT_EQ(as_nobody(base, {"set-int", "key", "1"}), "-13\n");
	EXPECT_EQ(as_nobody(base, {"set-buf", "key", "x"}), "-13\n");
	EXPECT_EQ(get("key"), "abc");
	// A conditional write that may not write still judges what it reads.
	put("boot-count", "7", 0444);
	put("vswr-max", "-1", 0444);
	EXPECT_EQ(as_nobody(base, {"set-erased", "boot-count", "1"}), "1\n");
	EXPECT_EQ(as_nobody(base, {"set-erased", "vswr-max", "1"}), "-13\n");
	EXPECT_EQ(as_nobody(base, {"set-erased", "serial-nr", "1"}), "-13\n");
	EXPECT_EQ(as_nobody(base, {"add-int", "boot-count", "1"}), "-13\n");
	EXPECT_EQ(get("boot-count"), "7");
	EXPECT_EQ(get("vswr-max"), "-1");
}

// Written in place, over a longer file, a shorter one, an empty one or one of the same
// length: what is left is the number alone.
TEST_F(Dir, SetIntLeavesTheNumberAloneInTheFile)
{
	const std::string longer = "a much longer previous content";
	struct {
		std::string before;
		int32_t value;
		const char *bytes;
	} cases[] = {{longer, -1, "-1"},
		     {longer, 0, "0"},
		     {longer, 42, "42"},
		     {longer, INT32_MAX, "2147483647"},
		     {longer, INT32_MIN, "-2147483648"},
		     {"7", 123456, "123456"},
		     {"", 42, "42"},
		     {"-9", 10, "10"},
		     {"5\n", 6, "6"},
		     {"7 trailing spaces of a killed write   ", 8, "8"},
		     {std::string(200, ' ') + "5", 3, "3"}};
	for (const auto &c : cases) {
		SCOPED_TRACE("'" + c.before + "'");
		scratch::put("hours-running", c.before);
		EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_HOURS_RUNNING, c.value), 0);
		EXPECT_EQ(scratch::get("hours-running"), c.bytes);
		int32_t back = untouched;
		EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_HOURS_RUNNING, &back), 0);
		EXPECT_EQ(back, c.value);
	}
	EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_VSWR_MAX, 3), 0) << "a missing file is created";
	EXPECT_EQ(scratch::get("vswr-max"), "3");
}

// A program run under a file size limit of limit bytes, its SIGXFSZ ignored or not, with its
// stdout and stderr in pipes (a file would meet the limit too); out ends with its status.
run::result under_size_limit(const char *limit, bool ignore_xfsz, std::vector<std::string> cmd)
{
	std::vector<std::string> words = {
		"sh", "-c",
		"limit=$1; shift; { { prlimit --fsize=\"$limit\" -- \"$@\"; "
		"echo \"status $?\" >&4; } 2>&1 >&3 | cat >&2; } 3>&1 4>&1 | cat",
		"sh", limit};
	if (ignore_xfsz)
		words.insert(words.end(), {"env", "--ignore-signal=XFSZ"});
	for (auto &w : run::launcher())
		words.push_back(w);
	words.insert(words.end(), cmd.begin(), cmd.end());
	return run::spawn(words, nullptr);
}

// A write that the file size limit would cut short fails with -EFBIG before it changes a
// byte, and the same whether SIGXFSZ is ignored or would end the process: the store never
// writes past the limit. Under the limit, a write goes ahead.
TEST_F(Dir, AWriteTheSizeLimitWouldCutChangesNothing)
{
	const std::string notice = tool_texts::msg::void_warranty;
	// clang-format off
	struct {
		const char *what;
		const char *name;
		std::optional<std::string> before;
		std::vector<std::string> cmd;
		const char *limit;
		std::string out, err;
		std::optional<std::string> after;
	} cases[] = {
		{"the tool over a value of the same length", "serial-nr", "1234567",
		 {TRELBTS_TOOL, "--void-warranty", "-w", "7654321", "serial-nr"}, "3",
		 notice + "status 1\n", tool_texts::text(tool_texts::msg::error, -EFBIG),
		 "1234567"},
		{"an addition that keeps the length", "boot-count", "1999999",
		 {TRELBTS_STORE_OP, "add-int", "boot-count", "1"}, "3",
		 "-27\nstatus 0\n", "", "1999999"},
		{"a set into an empty file", "hours-running", "",
		 {TRELBTS_STORE_OP, "set-int", "hours-running", "123"}, "2",
		 "-27\nstatus 0\n", "", ""},
		{"a shorter value over a file longer than the limit", "hours-running", "1234567",
		 {TRELBTS_STORE_OP, "set-int", "hours-running", "5"}, "3",
		 "-27\nstatus 0\n", "", "1234567"},
		{"a set that would create its file", "vswr-max", std::nullopt,
		 {TRELBTS_STORE_OP, "set-int", "vswr-max", "123"}, "2",
		 "-27\nstatus 0\n", "", std::nullopt},
		{"raw bytes", "key", "abc", {TRELBTS_STORE_OP, "set-buf", "key", "abcdef"}, "4",
		 "-27\nstatus 0\n", "", "abc"},
		{"the GPS fix", "gps-fix", "5",
		 {TRELBTS_STORE_OP, "set-gps", "gps-fix", "-300"}, "3",
		 "-27\nstatus 0\n", "", "5"},
		{"a write within the limit", "hours-running", "7",
		 {TRELBTS_STORE_OP, "set-int", "hours-running", "42"}, "2",
		 "0\nstatus 0\n", "", "42"},
	};
	// clang-format on
	for (const auto &c : cases) {
		for (bool ignored : {false, true}) {
			SCOPED_TRACE(std::string(c.what) + (ignored ? ", SIGXFSZ ignored" : ""));
			TearDown();
			SetUp();
			if (c.before)
				scratch::put(c.name, *c.before);
			const run::result r = under_size_limit(c.limit, ignored, c.cmd);
			EXPECT_EQ(r.out, c.out);
			EXPECT_EQ(r.err, c.err);
			EXPECT_EQ(scratch::get(c.name), c.after);
			if (!c.before) {
				EXPECT_TRUE(scratch::empty_dir());
			}
		}
	}
}

// A file longer than one call pads is left as it is: two calls would leave the new digits
// before old text between them.
TEST_F(Dir, AFileOverFourMiBIsNotWrittenInPlace)
{
	const std::string before = "-1" + std::string(4 << 20, ' ');
	scratch::put("boot-count", before);
	EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_BOOT_COUNT, 7), -EFBIG);
	EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 1, nullptr), -EFBIG);
	EXPECT_TRUE(scratch::get("boot-count") == before);
}

TEST_F(Dir, SetsFailWithoutTheDirectoryAndCreateNoDirectory)
{
	std::filesystem::remove(scratch::dir);
	int32_t v = untouched;
	char buf[4];
	EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, 1), -ENOENT);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, "ab", 2), -ENOENT);
	EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v), -ENOENT);
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf), -ENOENT);
	EXPECT_FALSE(std::filesystem::exists(scratch::dir));
}

// A write whose data never reaches the device is a failure; a device that cannot be
// synchronised (fsync gives EINVAL) loses nothing.
TEST_F(Dir, SetsReportTheFlushOfAFullDeviceButNotAnUnsyncableOne)
{
	std::filesystem::create_symlink("/dev/full", scratch::path("serial-nr"));
	std::filesystem::create_symlink("/dev/full", scratch::path("key"));
	EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, 42), -ENOSPC);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, "abc", 3), -ENOSPC);
	const std::string large(70000, 'k'); // more than any buffer takes in one piece
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, large.data(), large.size()), -ENOSPC);

	std::filesystem::remove(scratch::path("serial-nr"));
	std::filesystem::remove(scratch::path("key"));
	std::filesystem::create_symlink("/dev/null", scratch::path("serial-nr"));
	std::filesystem::create_symlink("/dev/null", scratch::path("key"));
	EXPECT_EQ(trelbts_par_set_int(TRELBTS_PAR_SERIAL_NR, 42), 0);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, "abc", 3), 3);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, large.data(), large.size()), 70000);
}

TEST_F(Dir, BufferOperationsMoveTheBytesAsTheyAre)
{
	const std::string junk("\0\xff\n-1\0", 6);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, junk.data(), junk.size()), 6);
	EXPECT_EQ(scratch::get("key"), junk);

	char buf[100];
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf), 6);
	EXPECT_EQ(std::string(buf, 6), junk);
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, 2), 2) << "the length limits the read";

	scratch::put("key", "abc");
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf), 3);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, nullptr, 0), 0);
	EXPECT_EQ(scratch::get("key"), "");
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, sizeof buf), 0);
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, nullptr, 0), 0);

	// Any number works, whatever its kind: here the integer operations read the bytes.
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_GPS_FIX, "17", 2), 2);
	int32_t v = untouched;
	EXPECT_EQ(trelbts_par_get_int(TRELBTS_PAR_GPS_FIX, &v), 0);
	EXPECT_EQ(v, 17);
}

TEST_F(Dir, BufferLengthsAnIntCannotCountAreRefused)
{
	char buf[1];
	EXPECT_EQ(trelbts_par_get_buf(TRELBTS_PAR_KEY, buf, size_t(INT_MAX) + 1), -EINVAL);
	EXPECT_EQ(trelbts_par_set_buf(TRELBTS_PAR_KEY, buf, size_t(INT_MAX) + 1), -EINVAL);
	EXPECT_TRUE(scratch::empty_dir());
}

// The test of a conditional write: records what it was shown, answers as told.
struct judge {
	int answer;
	bool asked = false;
	std::optional<int32_t> shown;
};

int ask(const int32_t *cur, void *arg)
{
	auto *j = static_cast<judge *>(arg);
	j->asked = true;
	if (cur)
		j->shown = *cur;
	return j->answer;
}

TEST_F(Dir, SetIntIfWritesOnlyWhatItsTestAllows)
{
	// clang-format off
	struct {
		const char *what;
		std::optional<std::string> before;
		int answer;
		int rc;
		bool asked;
		std::optional<int32_t> shown;
		std::optional<std::string> after;
	} cases[] = {
		{"allowed", "-1", 1, 0, true, -1, "42"},
		{"refused", "7", 0, 1, true, 7, "7"},
		{"the test's own code", "7", -EPERM, -EPERM, true, 7, "7"},
		{"an empty file is shown as no value", "", 1, 0, true, std::nullopt, "42"},
		{"an empty file refused", "", 0, 1, true, std::nullopt, ""},
		{"no number: the test is not asked", "x1", 1, -EIO, false, std::nullopt, "x1"},
		{"white space only is no number", "  ", 1, -EIO, false, std::nullopt, "  "},
		{"a missing file is not created", std::nullopt, 1, -ENOENT, false, std::nullopt,
		 std::nullopt},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove(scratch::path("serial-nr"));
		if (c.before)
			scratch::put("serial-nr", *c.before);
		judge j{c.answer, false, std::nullopt};
		EXPECT_EQ(trelbts_par_set_int_if(TRELBTS_PAR_SERIAL_NR, 42, ask, &j), c.rc);
		EXPECT_EQ(j.asked, c.asked);
		EXPECT_EQ(j.shown, c.shown);
		EXPECT_EQ(scratch::get("serial-nr"), c.after);
	}
	// Only a regular file is left empty by a failed write: a device that reads nothing
	// holds no number, and the updates never take it for an empty file.
	std::filesystem::remove(scratch::path("serial-nr"));
	std::filesystem::create_symlink("/dev/null", scratch::path("serial-nr"));
	judge dev{1, false, std::nullopt};
	EXPECT_EQ(trelbts_par_set_int_if(TRELBTS_PAR_SERIAL_NR, 42, ask, &dev), -EIO);
	EXPECT_FALSE(dev.asked);
	EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_SERIAL_NR, 1, nullptr), -EIO);

	judge j{1, false, std::nullopt};
	EXPECT_EQ(trelbts_par_set_int_if(TRELBTS_PAR_COUNT, 1, ask, &j), -ENODEV);
	EXPECT_EQ(trelbts_par_set_int_if(TRELBTS_PAR_SERIAL_NR, 1, nullptr, nullptr), -EINVAL);
}

TEST_F(Dir, AddIntCountsWithinInt32)
{
	// clang-format off
	struct {
		const char *what;
		std::optional<std::string> before;
		int32_t delta;
		int rc;
		int32_t result;
		std::optional<std::string> after;
	} cases[] = {
		{"one more", "41", 1, 0, 42, "42"},
		{"a negative delta", "5", -7, 0, -2, "-2"},
		{"to a shorter number", "-10", 1, 0, -9, "-9"},
		{"what follows the number goes", "41\n", 1, 0, 42, "42"},
		{"trailing spaces of a killed write go", "9    ", 1, 0, 10, "10"},
		{"to the largest int", "2147483646", 1, 0, INT32_MAX, "2147483647"},
		{"past the largest int", "2147483647", 1, -ERANGE, untouched, "2147483647"},
		{"past the smallest int", "-2147483648", -1, -ERANGE, untouched, "-2147483648"},
		{"an empty file", "", 1, -EIO, untouched, ""},
		{"no number", "abc", 1, -EIO, untouched, "abc"},
		{"a missing file is not created", std::nullopt, 1, -ENOENT, untouched,
		 std::nullopt},
	};
	// clang-format on
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove(scratch::path("hours-running"));
		if (c.before)
			scratch::put("hours-running", *c.before);
		int32_t v = untouched;
		EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_HOURS_RUNNING, c.delta, &v), c.rc);
		EXPECT_EQ(v, c.result);
		EXPECT_EQ(scratch::get("hours-running"), c.after);
	}
	scratch::put("boot-count", "1");
	EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_BOOT_COUNT, 1, nullptr), 0) << "no result wanted";
	EXPECT_EQ(scratch::get("boot-count"), "2");
	EXPECT_EQ(trelbts_par_add_int(TRELBTS_PAR_COUNT, 1, nullptr), -ENODEV);
}

} // namespace

namespace {

// A device holds nothing to cut; a regular file that the descriptor cannot write is a
// failure, not a device.
TEST_F(Dir, TruncationExemptsDevicesOnly)
{
	scratch::put("serial-nr", "42");
	trelbts::unique_fd file(open(scratch::path("serial-nr").c_str(), O_RDONLY));
	trelbts::unique_fd dev(open("/dev/null", O_RDONLY));
	ASSERT_TRUE(file && dev);
	EXPECT_EQ(trelbts::truncate_file(file.get()), -EINVAL);
	EXPECT_EQ(scratch::get("serial-nr"), "42");
	EXPECT_EQ(trelbts::truncate_file(dev.get()), 0);
}

} // namespace
