// Several processes write one parameter with --void-warranty while others read it. A
// read sees a whole value that some writer wrote, or (in the moment between a writer's
// truncation and its write) an empty file; nothing else, ever.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

class Stress : public scratch::Dir {};

TEST_F(Stress, ConcurrentWritersAndReadersSeeOnlyWholeValues)
{
	int seconds = 3;
	if (const char *s = std::getenv("TRELBTS_STRESS_SECONDS"))
		trelbts::parse_decimal(s, seconds);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	std::set<std::string> written = {"0"};
	for (const auto &w : writes)
		written.insert(w.begin(), w.end());
	scratch::put("serial-nr", "0");

	std::atomic<unsigned> ok_writes{0}, empty_writes{0}, ok_reads{0}, empty_reads{0}, rounds{0};
	std::vector<std::string> bad; // what went wrong, filled under the lock below
	std::mutex bad_lock;
	auto report = [&](const std::string &what, const result &r) {
		std::lock_guard<std::mutex> g(bad_lock);
		bad.push_back(what + ": status " + std::to_string(r.status) + ", stdout '" + r.out +
			      "', stderr '" + r.err + "'");
	};
	const result empty_window = {"", "Error -5\n", 1};

	std::vector<std::thread> workers;
	for (const auto &values : writes)
		workers.emplace_back([&, values] {
			for (size_t i = 0; std::chrono::steady_clock::now() < deadline; ++i, ++rounds) {
				const std::string &v = values[i % values.size()];
				result r = tool({"--void-warranty", "-w", v, "serial-nr"});
				const std::string warn = "Will void warranty on write.\n";
				if (r.status == 0 && r.out == warn + "Success setting serial-nr=" + v + "\n" &&
				    r.err.empty())
					++ok_writes;
				else if (r.status == 1 && r.out == warn && r.err == empty_window.err)
					++empty_writes; // its guard read met another writer's empty window
				else
					report("write " + v, r);
			}
		});
	for (int n = 0; n < 3; ++n)
		workers.emplace_back([&] {
			while (std::chrono::steady_clock::now() < deadline) {
				++rounds;
				result r = tool({"serial-nr"});
				if (r.status == 0 && !r.out.empty() && r.out.back() == '\n' &&
				    written.count(r.out.substr(0, r.out.size() - 1)) && r.err.empty())
					++ok_reads;
				else if (r.status == 1 && r.out.empty() && r.err == empty_window.err)
					++empty_reads;
				else
					report("read", r);
			}
		});
	for (auto &t : workers)
		t.join();

	for (const auto &b : bad)
		ADD_FAILURE() << b;
	const auto last = scratch::get("serial-nr");
	ASSERT_TRUE(last.has_value());
	EXPECT_TRUE(written.count(*last)) << "the file ends holding '" << *last << "'";
	EXPECT_GT(ok_writes.load(), 0u);
	EXPECT_GT(ok_reads.load(), 0u);
	std::printf("figures: stress: %u rounds in %d s; %u writes stored, %u writes stopped by an "
		    "empty file; %u reads of a whole value, %u reads hit the empty window\n",
		    rounds.load(), seconds, ok_writes.load(), empty_writes.load(), ok_reads.load(),
		    empty_reads.load());
}

} // namespace
