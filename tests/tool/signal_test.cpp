// SPDX-License-Identifier: MIT
// A run whose stdout reader has gone, or that signals reach after its first write: from its
// first write until its records are sent, every signal that can be held waits, so that every
// value it stores keeps its record; then the run ends by the signal, as a shell expects.
// Before its first write it ends at once.
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include "own_log.h"
#include "tool_cases.h"

namespace tool_tests {
namespace {

// Starts the tool with stdout the write end of a pipe (closed here once given), stderr a
// file, and SIGPIPE inherited as ignored or not.
started start_on_pipe(const std::vector<std::string> &args, int pipe_in, bool sigpipe_ignored)
{
	std::vector<std::string> words = launcher();
	words.push_back(TRELBTS_TOOL);
	words.insert(words.end(), args.begin(), args.end());
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	const std::string tmp = testing::TempDir() + "pipe." + std::to_string(getpid());
	started s{-1, tmp + ".none", tmp + ".err"}; // stdout is the caller's
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, pipe_in, 1);
	posix_spawn_file_actions_addopen(&fa, 2, s.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
					 0600);
	// The child inherits what the parent ignores, and gets the default for the rest.
	struct sigaction ign = {}, old;
	ign.sa_handler = sigpipe_ignored ? SIG_IGN : SIG_DFL;
	sigaction(SIGPIPE, &ign, &old);
	const int rc = posix_spawnp(&s.pid, argv[0], &fa, nullptr, argv.data(), environ);
	sigaction(SIGPIPE, &old, nullptr);
	posix_spawn_file_actions_destroy(&fa);
	close(pipe_in);
	if (rc != 0) {
		ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
		s.pid = -1;
	}
	return s;
}

// Runs the tool with stdout a pipe whose reader is gone before it starts.
result to_dead_pipe(const std::vector<std::string> &args, bool sigpipe_ignored)
{
	int p[2];
	if (pipe2(p, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe: " << std::strerror(errno);
		return {};
	}
	close(p[0]);
	return wait(start_on_pipe(args, p[1], sigpipe_ignored), hang_ms);
}

struct pipe_case {
	const char *what;
	std::vector<file> before;
	std::vector<std::string> args;
	bool sigpipe_ignored;
	std::string err;
	int status;
	std::vector<std::string> records;
	std::vector<file> after;
};

void PrintTo(const pipe_case &c, std::ostream *os) { *os << c.what; }

class DeadPipe : public own_log::Logged, public testing::WithParamInterface<pipe_case> {};

TEST_P(DeadPipe, StoresEveryValueWithItsRecord)
{
	const pipe_case &c = GetParam();
	for (const auto &f : c.before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	own_log::listener log;
	const result r = to_dead_pipe(c.args, c.sigpipe_ignored);
	EXPECT_EQ(r.err, c.err);
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(log.received(), c.records);
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

const int by_sigpipe = 128 + SIGPIPE;
const std::string three = "serial-nr=5\nboot-count=7\nvswr-max=30\n";
const std::vector<file> erased = {
	{"serial-nr", "-1"}, {"boot-count", "65535"}, {"vswr-max", "255"}};
const std::vector<file> stored = {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "30"}};
const std::vector<std::string> three_records = {
	"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7", "NOTICE vswr-max: 255 -> 30"};

// clang-format off
const pipe_case pipe_cases[] = {
	{"a run", files_and_batch(erased, three), {"-f", batch}, false, "", by_sigpipe,
	 three_records, stored},
	{"a single write", {{"serial-nr", "-1"}}, {"-w", "5", "serial-nr"}, false, "", by_sigpipe,
	 {"NOTICE serial-nr: -1 -> 5"}, {{"serial-nr", "5"}}},
	{"with SIGPIPE ignored, a failure of stdout", files_and_batch(erased, three),
	 {"-f", batch}, true, stdout_failed(EPIPE), 1, three_records, stored},
	{"a run whose notice the reader missed ends at it", files_and_batch(erased, three),
	 {"--void-warranty", "-f", batch}, false, "", by_sigpipe, {}, erased},
	{"a line before the first write ends the run there",
	 files_and_batch({{"serial-nr", "5"}, {"boot-count", "65535"}},
			 "serial-nr=5\nboot-count=7\n"),
	 {"-f", batch}, false, "", by_sigpipe, {}, {{"boot-count", "65535"}}},
	{"a dry run ends at its first line", files_and_batch(erased, three),
	 {"-n", "-f", batch}, false, "", by_sigpipe, {}, erased},
	// With -J, nothing reaches stdout before the object, which comes once every value is
	// stored: the run then ends at it, its records sent.
	{"-J: a run ends at its object", files_and_batch(erased, three),
	 {"-J", "-f", batch}, false, "", by_sigpipe, three_records, stored},
	{"-J: the notice goes to stderr, so the run goes on", files_and_batch(erased, three),
	 {"--void-warranty", "-J", "-f", batch}, false, warns, by_sigpipe,
	 {"NOTICE serial-nr: -1 -> 5", "NOTICE boot-count: 65535 -> 7",
	  "NOTICE vswr-max: 255 -> 30"}, stored},
	{"-J: a line left as it is prints nothing before the writes",
	 files_and_batch({{"serial-nr", "5"}, {"boot-count", "65535"}},
			 "serial-nr=5\nboot-count=7\n"),
	 {"-J", "-f", batch}, false, "", by_sigpipe, {"NOTICE boot-count: 65535 -> 7"},
	 {{"boot-count", "7"}}},
	{"-J with SIGPIPE ignored, a failure of stdout", files_and_batch(erased, three),
	 {"-J", "-f", batch}, true, stdout_failed(EPIPE), 1, three_records, stored},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Signal, DeadPipe, testing::ValuesIn(pipe_cases),
			 [](const testing::TestParamInfo<pipe_case> &i) {
				 return test_name(i.param.what);
			 });

// Runs the tool with stdout a pipe that is full, so that the line of its first stored value
// waits for the reader: once the file watched holds what the first write stores, the
// signals are sent, inside the run's window whatever the machine's speed, and stdout is
// then read to its end.
result signalled_after_first_write(const std::vector<std::string> &args, const file &first,
				   const std::vector<int> &signals)
{
	int p[2];
	if (pipe2(p, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe: " << std::strerror(errno);
		return {};
	}
	fcntl(p[1], F_SETFL, O_NONBLOCK);
	std::size_t filled = 0;
	for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
		const std::string bytes(chunk, 'f');
		while (write(p[1], bytes.data(), chunk) == static_cast<ssize_t>(chunk))
			filled += chunk;
	}
	fcntl(p[1], F_SETFL, 0); // the tool's write waits for room
	const started s = start_on_pipe(args, p[1], false);
	for (int waited = 0; s.pid > 0 && scratch::get(first.name) != first.bytes; ++waited) {
		if (waited >= hang_ms) {
			ADD_FAILURE() << first.name << " never held " << *first.bytes;
			break;
		}
		usleep(1000);
	}
	for (int sig : signals)
		if (s.pid > 0)
			kill(s.pid, sig);
	std::string out;
	char buf[4096];
	for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
		out.append(buf, static_cast<std::size_t>(n));
	close(p[0]);
	result r = wait(s, hang_ms);
	r.out = out.size() >= filled ? out.substr(filled) : out;
	return r;
}

// The emulator says on stderr that its guest ended by a signal that dumps core: a line of
// its own, not the tool's.
std::string tool_err(const std::string &err)
{
	const std::string report = "qemu: uncaught target signal ";
	if (launcher().empty() || err.rfind(report, 0) != 0 || err.back() != '\n' ||
	    err.find('\n') != err.size() - 1)
		return err;
	return "";
}

struct held_case {
	const char *what;
	std::vector<int> signals;
	int status;
};

void PrintTo(const held_case &c, std::ostream *os) { *os << c.what; }

class Held : public own_log::Logged, public testing::WithParamInterface<held_case> {};

// Sent after the first value is stored, each signal waits until every value is stored,
// printed and recorded; the run then ends by the first that ends a process.
TEST_P(Held, EndsTheRunOnceRecorded)
{
	const held_case &c = GetParam();
	// A signal that dumps core leaves no core file behind.
	rlimit core{};
	getrlimit(RLIMIT_CORE, &core);
	core.rlim_cur = 0;
	setrlimit(RLIMIT_CORE, &core);
	for (const auto &f : files_and_batch(erased, three))
		scratch::put(f.name, *f.bytes);
	own_log::listener log;
	const result r = signalled_after_first_write({"-f", batch}, stored[0], c.signals);
	EXPECT_EQ(r.out,
		  success("serial-nr", 5) + success("boot-count", 7) + success("vswr-max", 30));
	EXPECT_EQ(tool_err(r.err), "");
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(log.received(), three_records);
	for (const auto &f : stored)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

// clang-format off
const held_case held_cases[] = {
	{"SIGQUIT", {SIGQUIT}, 128 + SIGQUIT},
	{"SIGUSR1", {SIGUSR1}, 128 + SIGUSR1},
	{"SIGALRM", {SIGALRM}, 128 + SIGALRM},
	{"SIGXFSZ", {SIGXFSZ}, 128 + SIGXFSZ},
	{"SIGTERM", {SIGTERM}, 128 + SIGTERM},
	{"a real-time signal", {SIGRTMIN + 1}, 128 + SIGRTMIN + 1},
	{"SIGWINCH ends nothing", {SIGWINCH}, 0},
	{"of two that came together, the lower number", {SIGTERM, SIGUSR2}, 128 + SIGUSR2},
	{"SIGPIPE after another", {SIGPIPE, SIGTERM}, 128 + SIGTERM},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Signal, Held, testing::ValuesIn(held_cases),
			 [](const testing::TestParamInfo<held_case> &i) {
				 return test_name(i.param.what);
			 });

} // namespace
} // namespace tool_tests
