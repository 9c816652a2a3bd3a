// SPDX-License-Identifier: MIT
// What sits in place of a parameter file, and standard descriptors that are closed or
// cannot be written.
#include "tool_cases.h"
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tool_tests {
namespace {

// Whatever sits in place of a parameter file, nothing waits and nothing is reported as
// written: a FIFO, a socket and devices, in every way the tool reads and writes.
struct odd_file {
	const char *what;
	int code; // what every access gives
};
void PrintTo(const odd_file &k, std::ostream *os) { *os << k.what; }
class OddFile : public scratch::Dir, public testing::WithParamInterface<odd_file> {};

TEST_P(OddFile, NeverHangsOrPassesForEmpty)
{
	const odd_file &k = GetParam();
	const std::string in_dump = error_of("vswr-max", k.code);
	// clang-format off
	const tool_case cases[] = {
		{"read", {}, {"vswr-max"}, "", error(k.code), 1, {}},
		{"dump", {}, {"--all"}, dump({{"vswr-max", missing}}), in_dump, 1, {}},
		{"write", {}, {"-w", "5", "vswr-max"}, "", error(k.code), 1, {}},
		{"override", {}, {"--void-warranty", "-w", "5", "vswr-max"}, warns,
		 error(k.code), 1, {}},
		{"provisioning", {}, {"--void-warranty", "-f", batch}, warns, in_dump, 1, {}},
		{"check", {}, {"-c", batch}, "", in_dump, 1, {}},
	};
	// clang-format on
	for (const auto &c : cases) {
		SetUp();
		for (const auto &f : board({{"vswr-max", missing}}))
			if (f.bytes)
				scratch::put(f.name, *f.bytes);
		scratch::put("batch", "vswr-max=5\n");
		const std::string p = scratch::path("vswr-max");
		if (std::string_view(k.what) == "fifo") {
			ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
		} else if (std::string_view(k.what) == "socket") {
			sockaddr_un a{};
			a.sun_family = AF_UNIX;
			ASSERT_LT(p.size(), sizeof a.sun_path);
			std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
			const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
			ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
			close(fd);
		} else {
			std::filesystem::create_symlink(k.what, p);
		}
		SCOPED_TRACE(c.what);
		result r = tool(c.args, out::pipe, launcher(), nullptr, none, hang_ms);
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, c.status);
		struct stat st;
		EXPECT_EQ(lstat(p.c_str(), &st), 0);
		EXPECT_EQ(std::string_view(k.what) == "fifo", S_ISFIFO(st.st_mode));
	}
}
INSTANTIATE_TEST_SUITE_P(Kinds, OddFile,
			 testing::Values(odd_file{"fifo", -5}, odd_file{"socket", -6},
					 odd_file{"/dev/null", -5}, odd_file{"/dev/zero", -5},
					 odd_file{"/dev/full", -5}),
			 [](const testing::TestParamInfo<odd_file> &i) {
				 return test_name(i.param.what);
			 });

// With 0, 1 or 2 closed, the tool behaves as it does with them open, but for what it
// cannot print; and no byte it prints reaches a parameter file.
// clang-format off
const tool_case closed_cases[] = {
	{"refused write", {}, {"-w", "5", "serial-nr"}, "", set, 1, {}},
	{"refused dry run", {}, {"-n", "-w", "5", "serial-nr"}, "", set, 1, {}},
	{"write of a missing file", {}, {"-w", "5", "hours-running"}, "", error(-2), 1, {}},
	{"read error", {}, {"hours-running"}, "", error(-2), 1, {}},
	{"refused run", {}, {"-f", batch}, "",
	 refused_of("temp-supply-max") + refused_of("serial-nr"), 1, {}},
	{"refused run with a missing file", {}, {"--file=" + batch + "2"}, "",
	 error_of("hours-running", -2) + refused_of("boot-count"), 1, {}},
	{"dry run", {}, {"-n", "-f", batch + "3"},
	 would("temp-pa-max", 6) + unchanged("vswr-max", 7), "", 0, {}},
	{"dump with an unreadable value", {}, {"--all"}, dump({{"hours-running", missing}}, false),
	 error_of("hours-running", -2), 1, {}},
};
// clang-format on

class Closed : public scratch::Dir, public testing::WithParamInterface<tool_case> {};

TEST_P(Closed, StandardDescriptorsCostNoValue)
{
	// A checker in front of the tool takes descriptors of its own.
	if (std::getenv("TRELBTS_TOOL_WRAPPER"))
		GTEST_SKIP() << "the tool runs behind a checker";
	const tool_case &c = GetParam();
	for (unsigned closed = 1; closed <= 7; ++closed) {
		SCOPED_TRACE(std::string(c.what) + ", closed mask " + std::to_string(closed));
		SetUp();
		std::vector<file> files = board({{"hours-running", missing}});
		files.push_back({"batch", "temp-supply-max=1\nserial-nr=1\n"});
		files.push_back({"batch2", "hours-running=1\nboot-count=1\n"});
		files.push_back({"batch3", "temp-pa-max=6\nvswr-max=7\n"});
		for (const auto &f : files)
			if (f.bytes)
				scratch::put(f.name, *f.bytes);
		result r = tool(c.args, out::pipe, launcher(), nullptr, closed, hang_ms);
		std::string out = c.out, err = c.err;
		int status = c.status;
		if (closed & closed_out) {
			if (status == 0 && !out.empty()) {
				status = 1;
				err += stdout_failed(EBADF);
			}
			out = "";
		}
		if (closed & closed_err)
			err = "";
		EXPECT_EQ(r.out, out);
		EXPECT_EQ(r.err, err);
		EXPECT_EQ(r.status, status);
		for (const auto &f : files)
			EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
	}
}
INSTANTIATE_TEST_SUITE_P(Runs, Closed, testing::ValuesIn(closed_cases), case_name);

// Output that cannot be written turns a success into a failure; other statuses stand.
class Stdout : public scratch::Dir {};

TEST_F(Stdout, UnwritableOutputFailsARun)
{
	const std::string bad_fd = stdout_failed(EBADF);
	const std::string no_space = stdout_failed(ENOSPC);
	// A checker in front of the tool may take descriptor 1 for itself.
	if (!std::getenv("TRELBTS_TOOL_WRAPPER"))
		check({"read to a closed stdout",
		       {{"serial-nr", "42"}},
		       {"serial-nr"},
		       "",
		       bad_fd,
		       1,
		       {}},
		      out::closed);
	check({"read to a full device", {{"serial-nr", "42"}}, {"serial-nr"}, "", no_space, 1, {}},
	      out::full);
	check({"write to a full device",
	       {{"serial-nr", "-1"}},
	       {"-w", "3", "serial-nr"},
	       "",
	       no_space,
	       1,
	       {{"serial-nr", "3"}}},
	      out::full);
	check({"help to a full device", {}, {"-h"}, "", "", 2, {}}, out::full);
	check({"failed read to a full device", {}, {"boot-count"}, "", error(-2), 1, {}},
	      out::full);
}

// With both streams on one file, the override notice comes before the error it precedes.
TEST_F(Stdout, TheNoticeComesFirstOnASharedStream)
{
	std::vector<std::string> words = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
	for (auto &w : launcher())
		words.push_back(w);
	words.insert(words.end(), {TRELBTS_TOOL, "--void-warranty", "-w", "5", "serial-nr"});
	result r = spawn(words, nullptr);
	EXPECT_EQ(r.out, warns + error(-2));
	EXPECT_EQ(r.status, 1);
}

} // namespace
} // namespace tool_tests
