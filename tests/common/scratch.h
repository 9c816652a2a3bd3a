// SPDX-License-Identifier: MIT
// The scratch parameter directory that the suite's own store and tool are built with: a
// relative one, so that each test program, which enters a working directory of its own
// before any test runs, has a store of its own, and the suite runs in parallel. What the
// program starts (the tool, store_op, copies of itself) works in the same directory.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include <gtest/gtest.h>

namespace scratch {

namespace fs = std::filesystem;

// Enters the program's own working directory, made under TRELBTS_TEST_WORK_ROOT and
// removed at exit by the process that made it; a copy of the program started by a test
// enters its parent's.
inline fs::path enter_own_dir()
{
	static constexpr char inherited[] = "TRELBTS_TEST_WORKDIR";
	struct remover {
		std::string path;
		pid_t owner = getpid();
		~remover()
		{
			std::error_code ec;
			if (getpid() == owner && !path.empty()) {
				fs::current_path(fs::path(path).parent_path(), ec);
				fs::remove_all(path, ec);
			}
		}
	};
	static remover made;
	std::string work;
	if (const char *w = std::getenv(inherited)) {
		work = w;
	} else {
		std::error_code ec;
		fs::create_directories(TRELBTS_TEST_WORK_ROOT, ec);
		work = std::string(TRELBTS_TEST_WORK_ROOT) + "/XXXXXX";
		if (!mkdtemp(work.data())) {
			std::perror(work.c_str());
			std::exit(1);
		}
		made.path = work;
		setenv(inherited, work.c_str(), 1);
	}
	if (chdir(work.c_str()) != 0) {
		std::perror(work.c_str());
		std::exit(1);
	}
	return fs::path(work) / TRELBTS_TEST_PAR_DIR;
}

inline const fs::path dir = enter_own_dir();

inline fs::path path(std::string_view name) { return dir / std::string(name); }

inline void put(std::string_view name, std::string_view bytes)
{
	std::FILE *f = std::fopen(path(name).c_str(), "wb");
	ASSERT_NE(f, nullptr) << path(name);
	ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
	ASSERT_EQ(std::fclose(f), 0);
}

// A file's exact bytes, or nothing when it cannot be read.
inline std::optional<std::string> read_file(const fs::path &p)
{
	std::FILE *f = std::fopen(p.c_str(), "rb");
	if (!f)
		return std::nullopt;
	std::string s;
	char buf[4096];
	for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
		s.append(buf, n);
	std::fclose(f);
	return s;
}

// The parameter file's exact bytes, or nothing when it does not exist.
inline std::optional<std::string> get(std::string_view name) { return read_file(path(name)); }

// A file of the given bytes outside the parameter directory (a provisioning file, say).
inline std::string temp_file(std::string_view stem, std::string_view bytes)
{
	const std::string p =
		testing::TempDir() + std::string(stem) + "." + std::to_string(getpid());
	std::FILE *f = std::fopen(p.c_str(), "wb");
	EXPECT_NE(f, nullptr) << p;
	if (f) {
		EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
		EXPECT_EQ(std::fclose(f), 0);
	}
	return p;
}

inline bool empty_dir() { return fs::is_empty(dir); }

// Each test starts with an empty parameter directory.
class Dir : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	void TearDown() override
	{
		std::error_code ec;
		fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
		fs::remove_all(dir, ec);
	}
};

} // namespace scratch
