// SPDX-License-Identifier: MIT
// Several processes write one parameter with --void-warranty while others read it, with the
// tool and through the store in tight loops: every read sees a whole value that some writer
// wrote, never an empty or mixed file, and no write gives up for the readers (-EAGAIN).
// Then rounds of guarded writers race for an erased parameter: exactly one of them writes.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "run.h"
#include "scratch.h"
#include "tool_texts.h"
#include "trelbts_inner.h"
#include "trelbts_par.h"

namespace {

using namespace run;
namespace msg = trelbts::msg;
using tool_texts::text;

// Numbers of different lengths, so that a mix of two writes would show.
const std::vector<std::vector<std::string>> writes = {
	{"1", "333", "55555"},
	{"22", "4444", "666666"},
	{"-7", "-8888", "1234567890"},
};
constexpr int readers = 3;
// Enough overlapping readers to keep the shared lock held for a writer's whole wait, were
// new readers not held back while it waits.
constexpr int store_readers = 16;
constexpr size_t max_bad = 10; // a tight loop reports its first faults only

// What one worker saw.
struct tally {
	unsigned whole = 0;
	unsigned again = 0; // writes that gave -EAGAIN
	std::vector<std::string> bad;
};

const std::string warn = msg::void_warranty;

std::string describe(const std::string &what, const result &r)
{
	return what + ": status " + std::to_string(r.status) + ", stdout '" + r.out +
	       "', stderr '" + r.err + "'";
}

// When a worker stops: a writer at the end of its seconds, a reader once the stop file is
// there (the last writer is done), so that a writer kept out by readers would wait in full.
struct until {
	std::chrono::steady_clock::time_point end;
	std::string stop_file; // empty for a writer
	bool reached() const
	{
		return std::chrono::steady_clock::now() >= end ||
		       (!stop_file.empty() && access(stop_file.c_str(), F_OK) == 0);
	}
};

tally write_loop(const std::vector<std::string> &values, const until &u)
{
	tally t;
	for (size_t i = 0; !u.reached(); ++i) {
		const std::string &v = values[i % values.size()];
		result r = tool({"--void-warranty", "-w", v, "serial-nr"});
		if (r.status == 0 &&
		    r.out == warn + text(msg::written, "serial-nr", std::atoi(v.c_str())) &&
		    r.err.empty())
			++t.whole;
		else if (r.err == text(msg::error, -EAGAIN))
			++t.again;
		else
			t.bad.push_back(describe("write " + v, r));
	}
	return t;
}

tally read_loop(const std::set<std::string> &written, const until &u)
{
	tally t;
	while (!u.reached()) {
		result r = tool({"serial-nr"});
		if (r.status == 0 && !r.out.empty() && r.out.back() == '\n' &&
		    written.count(r.out.substr(0, r.out.size() - 1)) && r.err.empty())
			++t.whole;
		else
			t.bad.push_back(describe("read", r));
	}
	return t;
}

tally store_read_loop(const std::set<std::string> &written, const until &u)
{
	tally t;
	for (unsigned i = 0; i % 16 != 0 || !u.reached(); ++i) {
		int32_t v = 0;
		const int rc = trelbts_par_get_int(TRELBTS_PAR_SERIAL_NR, &v);
		if (rc == 0 && written.count(std::to_string(v)))
			++t.whole;
		else if (t.bad.size() < max_bad)
			t.bad.push_back("store read: " + std::to_string(rc) + " " +
					std::to_string(v));
	}
	return t;
}

// A worker's tally travels back on its stdout: the counts, then what went wrong.
void print(const tally &t)
{
	std::printf("%u %u\n", t.whole, t.again);
	for (const auto &b : t.bad)
		std::printf("%s\n", b.c_str());
}

tally parse(const result &r)
{
	tally t;
	size_t line = 0;
	for (size_t at = 0; at < r.out.size(); ++line) {
		size_t nl = r.out.find('\n', at);
		const std::string l = r.out.substr(at, nl - at);
		at = nl == std::string::npos ? r.out.size() : nl + 1;
		if (line == 0) {
			const size_t gap = l.find(' ');
			if (gap == std::string::npos ||
			    !trelbts::parse_decimal(l.substr(0, gap), t.whole) ||
			    !trelbts::parse_decimal(l.substr(gap + 1), t.again))
				t.bad.push_back("worker's counts: '" + l + "'");
		} else
			t.bad.push_back(l);
	}
	if (line < 1 || r.status != 0)
		t.bad.push_back(describe("worker", r));
	return t;
}

std::set<std::string> all_written()
{
	std::set<std::string> written = {"0"};
	for (const auto &w : writes)
		written.insert(w.begin(), w.end());
	return written;
}

// Workers 0.. write, then come the tool's readers, then the store's: 0, 1 or 2.
int worker_kind(int n)
{
	const int writers = static_cast<int>(writes.size());
	return n < writers ? 0 : n < writers + readers ? 1 : 2;
}

class Stress : public scratch::Dir {};

int stress_seconds()
{
	int seconds = 3;
	if (const char *s = std::getenv("TRELBTS_STRESS_SECONDS"))
		trelbts::parse_decimal(s, seconds);
	return seconds;
}

// Workers are this program started again with --worker N SECONDS STOP: processes of their own,
// started the way the tool is (an emulator for another machine runs forked copies of a
// process unreliably).
TEST_F(Stress, ConcurrentWritersAndReadersSeeOnlyWholeValues)
{
	const int seconds = stress_seconds();
	const std::set<std::string> written = all_written();
	scratch::put("serial-nr", "0");
	const std::string stop = testing::TempDir() + "stress-stop." + std::to_string(getpid());
	std::remove(stop.c_str());

	const int workers = static_cast<int>(writes.size()) + readers + store_readers;
	std::vector<started> children;
	for (int n = 0; n < workers; ++n) {
		std::vector<std::string> words = launcher();
		words.insert(words.end(), {TRELBTS_SELF, "--worker", std::to_string(n),
					   std::to_string(seconds), stop});
		children.push_back(start(words, nullptr));
	}
	tally w, r, s;
	for (int n = 0; n < workers; ++n) {
		if (n == static_cast<int>(writes.size())) {
			std::FILE *f = std::fopen(stop.c_str(), "w");
			ASSERT_NE(f, nullptr) << stop;
			std::fclose(f);
		}
		tally t = parse(wait(children[n]));
		const int kind = worker_kind(n);
		tally &sum = kind == 0 ? w : kind == 1 ? r : s;
		sum.whole += t.whole;
		sum.again += t.again;
		for (const auto &b : t.bad)
			ADD_FAILURE() << b;
	}
	EXPECT_EQ(w.again, 0u) << "writes that gave -EAGAIN, of " << w.whole + w.again;
	std::remove(stop.c_str());
	const auto last = scratch::get("serial-nr");
	ASSERT_TRUE(last.has_value());
	EXPECT_TRUE(written.count(*last)) << "the file ends holding '" << *last << "'";
	EXPECT_GT(w.whole, 0u);
	EXPECT_GT(r.whole, 0u);
	EXPECT_GT(s.whole, 0u);
	std::printf("figures: stress: %u runs in %d s; %u writes stored, %u reads of a whole value;"
		    " %u store reads by %d readers in tight loops\n",
		    w.whole + r.whole, seconds, w.whole, r.whole, s.whole, store_readers);
}

// Writers without --void-warranty start together on an erased parameter, round after round.
TEST_F(Stress, OfGuardedWritersRacingForAnErasedValueExactlyOneWrites)
{
	const int writers = 4;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(stress_seconds());
	unsigned rounds = 0;
	while (std::chrono::steady_clock::now() < end) {
		scratch::put("serial-nr", "-1");
		std::vector<started> children;
		for (int n = 0; n < writers; ++n) {
			std::vector<std::string> words = launcher();
			words.insert(words.end(),
				     {TRELBTS_TOOL, "-w", std::to_string(n), "serial-nr"});
			children.push_back(start(words, nullptr));
		}
		int won = -1;
		for (int n = 0; n < writers; ++n) {
			result r = wait(children[n]);
			if (r.status == 0 && r.out == text(msg::written, "serial-nr", n) &&
			    r.err.empty()) {
				EXPECT_EQ(won, -1) << "round " << rounds << ": writers " << won
						   << " and " << n << " both reported success";
				won = n;
			} else if (!(r.status == 1 && r.out.empty() && r.err == msg::already_set)) {
				ADD_FAILURE() << describe("round " + std::to_string(rounds), r);
			}
		}
		ASSERT_NE(won, -1) << "round " << rounds << ": nobody wrote";
		ASSERT_EQ(scratch::get("serial-nr"), std::to_string(won)) << "round " << rounds;
		++rounds;
	}
	std::printf("figures: stress: %u rounds of %d guarded writers, one success each\n", rounds,
		    writers);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 5 && std::string_view(argv[1]) == "--worker") {
		int n = 0, seconds = 0;
		if (!trelbts::parse_decimal(argv[2], n) ||
		    !trelbts::parse_decimal(argv[3], seconds))
			return 2;
		const auto now = std::chrono::steady_clock::now();
		const int kind = worker_kind(n);
		// A reader stops at the stop file, or a minute late should the test have died.
		const until u = kind == 0
					? until{now + std::chrono::seconds(seconds), ""}
					: until{now + std::chrono::seconds(seconds + 60), argv[4]};
		switch (kind) {
		case 0:
			print(write_loop(writes[n], u));
			break;
		case 1:
			print(read_loop(all_written(), u));
			break;
		default:
			print(store_read_loop(all_written(), u));
		}
		return 0;
	}
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
