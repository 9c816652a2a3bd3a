// SPDX-License-Identifier: MIT
// Several processes write one parameter with --void-warranty while others read it: every
// read sees a whole value that some writer wrote, never an empty or mixed file. Then rounds
// of guarded writers race for an erased parameter: exactly one of them writes.
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "decimal.h"
#include "run.h"
#include "scratch.h"

namespace {

using namespace run;

// Numbers of different lengths, so that a mix of two writes would show.
const std::vector<std::vector<std::string>> writes = {
	{"1", "333", "55555"},
	{"22", "4444", "666666"},
	{"-7", "-8888", "1234567890"},
};
constexpr int readers = 3;

// What one worker saw.
struct tally {
	unsigned whole = 0;
	std::vector<std::string> bad;
};

const std::string warn = "Will void warranty on write.\n";

std::string describe(const std::string &what, const result &r)
{
	return what + ": status " + std::to_string(r.status) + ", stdout '" + r.out + "', stderr '" +
	       r.err + "'";
}

tally write_loop(const std::vector<std::string> &values, std::chrono::steady_clock::time_point end)
{
	tally t;
	for (size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
		const std::string &v = values[i % values.size()];
		result r = tool({"--void-warranty", "-w", v, "serial-nr"});
		if (r.status == 0 && r.out == warn + "Success setting serial-nr=" + v + "\n" && r.err.empty())
			++t.whole;
		else
			t.bad.push_back(describe("write " + v, r));
	}
	return t;
}

tally read_loop(const std::set<std::string> &written, std::chrono::steady_clock::time_point end)
{
	tally t;
	while (std::chrono::steady_clock::now() < end) {
		result r = tool({"serial-nr"});
		if (r.status == 0 && !r.out.empty() && r.out.back() == '\n' &&
		    written.count(r.out.substr(0, r.out.size() - 1)) && r.err.empty())
			++t.whole;
		else
			t.bad.push_back(describe("read", r));
	}
	return t;
}

// A worker's tally travels back on its stdout: the count, then what went wrong.
void print(const tally &t)
{
	std::printf("%u\n", t.whole);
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
		if (line == 0)
			trelbts::parse_decimal(l, t.whole);
		else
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

class Stress : public scratch::Dir {};

int stress_seconds()
{
	int seconds = 3;
	if (const char *s = std::getenv("TRELBTS_STRESS_SECONDS"))
		trelbts::parse_decimal(s, seconds);
	return seconds;
}

// Workers are this program started again with --worker N SECONDS: processes of their own,
// started the way the tool is (an emulator for another machine runs forked copies of a
// process unreliably).
TEST_F(Stress, ConcurrentWritersAndReadersSeeOnlyWholeValues)
{
	const int seconds = stress_seconds();
	const std::set<std::string> written = all_written();
	scratch::put("serial-nr", "0");

	const int workers = static_cast<int>(writes.size()) + readers;
	std::vector<started> children;
	for (int n = 0; n < workers; ++n) {
		std::vector<std::string> words = launcher();
		words.insert(words.end(), {TRELBTS_SELF, "--worker", std::to_string(n),
					   std::to_string(seconds)});
		children.push_back(start(words, nullptr));
	}
	tally w, r;
	for (int n = 0; n < workers; ++n) {
		tally t = parse(wait(children[n]));
		tally &sum = n < static_cast<int>(writes.size()) ? w : r;
		sum.whole += t.whole;
		for (const auto &b : t.bad)
			ADD_FAILURE() << b;
	}
	const auto last = scratch::get("serial-nr");
	ASSERT_TRUE(last.has_value());
	EXPECT_TRUE(written.count(*last)) << "the file ends holding '" << *last << "'";
	EXPECT_GT(w.whole, 0u);
	EXPECT_GT(r.whole, 0u);
	std::printf("figures: stress: %u runs in %d s; %u writes stored, %u reads of a whole value\n",
		    w.whole + r.whole, seconds, w.whole, r.whole);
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
			words.insert(words.end(), {TRELBTS_TOOL, "-w", std::to_string(n), "serial-nr"});
			children.push_back(start(words, nullptr));
		}
		int won = -1;
		for (int n = 0; n < writers; ++n) {
			result r = wait(children[n]);
			if (r.status == 0 && r.out == "Success setting serial-nr=" + std::to_string(n) + "\n" &&
			    r.err.empty()) {
				EXPECT_EQ(won, -1) << "round " << rounds << ": writers " << won << " and " << n
						   << " both reported success";
				won = n;
			} else if (!(r.status == 1 && r.out.empty() && r.err == "Parameter is already set!\r\n")) {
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
	if (argc == 4 && std::string_view(argv[1]) == "--worker") {
		int n = 0, seconds = 0;
		if (!trelbts::parse_decimal(argv[2], n) || !trelbts::parse_decimal(argv[3], seconds))
			return 2;
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		print(n < static_cast<int>(writes.size()) ? write_loop(writes[n], end)
							  : read_loop(all_written(), end));
		return 0;
	}
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
