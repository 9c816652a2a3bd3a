// SPDX-License-Identifier: MIT
// What the tool, and the tests of the tool, may use of the store besides its C API
// (trelbts_par.h): the waits and their clock, the owners of a descriptor and a stream, the
// text of numbers, the update of one parameter, runs of several parameters under their
// locks, the catalogue's names and secret mark, and the parameter directory. The store
// implements it; its file layer (par_file.h), its paths and its catalogue stay private to
// the store and its tests, and the build gives the tool this directory alone of the store's.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#include "trelbts_par.h"

namespace trelbts {

// How long one access waits for its locks in all, and how much of that a reader waits at
// writers' marks (par_file.h says how).
#if !defined(TRELBTS_LOCK_WAIT_MS) || !defined(TRELBTS_MARK_WAIT_MS)
#error "the build gives the lock deadlines"
#endif
inline constexpr int lock_wait_ms = TRELBTS_LOCK_WAIT_MS;
inline constexpr int mark_wait_ms = TRELBTS_MARK_WAIT_MS;
static_assert(mark_wait_ms > 0 && mark_wait_ms <= lock_wait_ms,
	      "a mark is waited for within the deadline");

// The clock that every wait of the store and the tool runs by (CLOCK_MONOTONIC).
timespec wait_clock_now();

// The end of a wait of ms milliseconds (ms >= 0) from the clock's reading t.
inline timespec wait_end(const timespec &t, long ms)
{
	constexpr long ns_per_ms = 1000000L, ns_per_s = 1000 * ns_per_ms;
	timespec end = t;
	end.tv_sec += ms / 1000;
	end.tv_nsec += (ms % 1000) * ns_per_ms;
	if (end.tv_nsec >= ns_per_s) {
		end.tv_sec += 1;
		end.tv_nsec -= ns_per_s;
	}
	return end;
}

// Owns a descriptor. A write closes it itself to see the error; the destructor is the
// backstop for every other path.
class unique_fd {
public:
	unique_fd() = default;
	explicit unique_fd(int fd) : fd_(fd) {}
	unique_fd(const unique_fd &) = delete;
	unique_fd &operator=(const unique_fd &) = delete;
	unique_fd(unique_fd &&o) noexcept : fd_(o.release()) {}
	unique_fd &operator=(unique_fd &&o) noexcept
	{
		reset(o.release());
		return *this;
	}
	~unique_fd() { reset(); }

	int get() const { return fd_; }
	explicit operator bool() const { return fd_ >= 0; }
	int release()
	{
		int fd = fd_;
		fd_ = -1;
		return fd;
	}
	void reset(int fd = -1);

private:
	int fd_ = -1;
};

// The owner of a stream: closed on every path by construction.
struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Decimal scanning shared by the store (file contents) and the tool (value texts), so that
// the tool takes a value exactly as the store reads a file.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Scans one integer the way "%d" / "%ld" do: white space, an optional sign, the digits.
// Unlike scanf, a number outside T's range fails instead of being undefined. next() yields
// one character at a time or EOF; *stop receives the character after the number.
template <typename T, typename Next>
bool scan_decimal(Next &&next, T &out, int *stop = nullptr)
{
	int c;
	do
		c = next();
	while (is_space(c));

	// A sign and digits10 + 1 significant digits: anything longer is out of range.
	char text[std::numeric_limits<T>::digits10 + 2];
	std::size_t n = 0;
	if (c == '-' || c == '+') {
		if (c == '-')
			text[n++] = '-';
		c = next();
	}
	if (!is_digit(c))
		return false;
	while (c == '0')
		c = next();
	if (!is_digit(c))
		text[n++] = '0';
	bool too_long = false;
	for (; is_digit(c); c = next()) {
		if (n < sizeof text)
			text[n++] = static_cast<char>(c);
		else
			too_long = true;
	}
	if (stop)
		*stop = c;
	if (too_long)
		return false;
	T v;
	auto [end, ec] = std::from_chars(text, text + n, v);
	if (ec != std::errc() || end != text + n)
		return false;
	out = v;
	return true;
}

// Scans the text as a whole: a number as above and nothing after it.
template <typename T>
bool parse_decimal(std::string_view s, T &out)
{
	std::size_t i = 0;
	auto next = [&] { return i < s.size() ? static_cast<unsigned char>(s[i++]) : EOF; };
	int stop;
	T v;
	if (!scan_decimal(next, v, &stop) || stop != EOF)
		return false;
	out = v;
	return true;
}

// The decimal text of v, as the files hold it.
struct number_text {
	char text[24];
	std::size_t len;
};
// (long, not long long: a 32-bit target would need the compiler's 64-bit division.)
number_text format_number(long v);

// An int parameter opened for an update that depends on its value: open for reading and
// writing under the exclusive lock; or, when the file cannot be opened for writing, read
// under the shared lock, with write_rc saying why it cannot be written (a caller that
// would not write it anyway may still judge what it holds).
struct int_update {
	unique_fd fd;
	int write_rc = 0;
	bool empty = false; // a regular file of 0 bytes, as someone else may leave it
	std::int32_t value = 0;
	// Set by a write: the file now reads as the value written, even where the write then
	// failed (its sync, say), so that the caller records what the file holds.
	bool holds_next = false;
};

// Several parameters locked together, so that a run sees or changes the board at one
// moment: every lock is taken in catalogue order (two runs never wait for each other's
// second lock), all under one deadline, and held until the run closes its slots.

// One parameter of a run.
struct run_slot {
	unsigned int par = 0;
	int rc = 0;	  // < 0: not opened, locked or read; the file is as it was
	int same_as = -1; // an update: the earlier slot that names the same file
	int_update file;  // the descriptor under its lock and what the file holds
};

// Opens, locks and reads the parameter of each slot (numbers distinct and valid), each
// slot's own failure in its rc. A read run takes shared locks; a lock not got in time is
// read without it, as a reader does, and the value is read as trelbts_par_get_int reads it.
void lock_read_run(run_slot *slots, std::size_t n);

// The same for an update run: the exclusive lock where the file opens for writing, else
// the file read under the shared lock (int_update). Before any wait, two slots that name
// one file are found, and then nothing is locked: 1 (same_as says which), else 0.
int lock_update_run(run_slot *slots, std::size_t n);

// Writes next in place of the value the slot holds and synchronises it, keeping the lock:
// the file reads at every moment as its old value or next; when a step fails, the old
// value goes back, and the slot's holds_next says whether the file reads as next. 0 or
// the first failure.
int write_slot(run_slot &s, std::int32_t next);

// Closes a slot that was written, releasing its lock: 0 or the close's failure.
int close_slot(run_slot &s);

// A parameter's name, which is also its file's name, for a number below TRELBTS_PAR_COUNT:
// the one lookup of a name by its number, for the store and the tool alike. A hidden name,
// so that a program defining the exported lookups cannot redirect the store's files.
const char *par_name(unsigned int par);

// Whether the catalogue marks the parameter secret (a number below TRELBTS_PAR_COUNT):
// what shows a board's values never shows a secret's.
bool is_secret(unsigned int par);

// The parameter directory built in.
const char *par_directory();

} // namespace trelbts
