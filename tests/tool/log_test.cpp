// SPDX-License-Identifier: MIT
// Receives the tool's system-log records at the suite's socket in the program's own
// directory (own_log.h), where it listens as a log daemon listens at /dev/log.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "change_log.h"
#include "own_log.h"
#include "run.h"
#include "scratch.h"
#include "tool_texts.h"

namespace {

namespace fs = std::filesystem;

using own_log::failed;
using own_log::log_path;

// The two kinds of socket a log daemon listens at.
enum class kind { datagram, stream };
const kind kinds[] = {kind::datagram, kind::stream};

const char *kind_name(kind k) { return k == kind::datagram ? "datagram socket" : "stream socket"; }

sockaddr_un log_address()
{
	sockaddr_un a{};
	a.sun_family = AF_UNIX;
	std::memcpy(a.sun_path, log_path, sizeof log_path);
	return a;
}

// A socket of the kind bound at the log's path (not yet listening), read without waiting;
// or -1.
int bind_log(kind k)
{
	const int fd = socket(
		AF_UNIX,
		(k == kind::datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	const sockaddr_un a = log_address();
	if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
		return fd;
	ADD_FAILURE() << failed("bind the log's socket");
	if (fd >= 0)
		close(fd);
	return -1;
}

// A non-blocking client of the log's socket of the kind, which the test keeps; whether it
// connected.
bool client(kind k, std::vector<int> &fds)
{
	const int fd = socket(
		AF_UNIX,
		(k == kind::datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return false;
	fds.push_back(fd);
	const sockaddr_un a = log_address();
	return connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

// What reached the daemon once the tool has ended.
struct received {
	std::vector<std::string> records;
	int connections = 0; // of a stream socket
};

// A log daemon's socket, removed with it.
class listener {
public:
	explicit listener(kind k) : kind_(k), fd_(bind_log(k))
	{
		if (fd_ >= 0 && k == kind::stream && listen(fd_, 16) != 0)
			ADD_FAILURE() << failed("listen");
	}
	~listener()
	{
		for (int fd : clients_)
			close(fd);
		if (fd_ >= 0)
			close(fd_);
		unlink(log_path);
	}
	listener(const listener &) = delete;
	listener &operator=(const listener &) = delete;

	// Makes it a daemon that takes nothing more: senders of the test's own fill its queue of
	// datagrams, or its backlog of connections, until a new one is refused at once.
	void fill()
	{
		for (int senders = 0; senders < 64; ++senders) {
			const bool in = client(kind_, clients_);
			if (kind_ == kind::stream) {
				if (!in && errno == EAGAIN)
					return;
				if (!in)
					break;
				continue;
			}
			if (!in)
				break;
			if (send(clients_.back(), "x", 1, 0) != 1) {
				if (errno == EAGAIN)
					return;
				break;
			}
			while (send(clients_.back(), "x", 1, 0) == 1)
				continue;
		}
		ADD_FAILURE() << failed("the log still takes new senders");
	}

	// Everything queued, read without waiting: the tool has ended, its sends are in.
	received take() const { return kind_ == kind::datagram ? datagrams() : connections(); }

private:
	received datagrams() const
	{
		received r;
		char buf[2048];
		for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) >= 0;)
			r.records.emplace_back(buf, static_cast<size_t>(n));
		return r;
	}

	// The stream's records, each ended by a NUL byte; a piece left unended counts as one.
	received connections() const
	{
		received r;
		for (int c;
		     (c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
			++r.connections;
			std::string bytes;
			char buf[2048];
			for (ssize_t n; (n = recv(c, buf, sizeof buf, 0)) > 0;)
				bytes.append(buf, static_cast<size_t>(n));
			close(c);
			for (size_t at = 0, end; at < bytes.size(); at = end + 1) {
				end = bytes.find('\0', at);
				if (end == std::string::npos) {
					r.records.push_back(bytes.substr(at) +
							    " (no NUL at its end)");
					break;
				}
				r.records.push_back(bytes.substr(at, end - at));
			}
		}
		return r;
	}

	kind kind_;
	int fd_ = -1;
	std::vector<int> clients_;
};

// A record as a row expects it; the tool adds " (uid UID)" to the text.
struct record {
	int severity;
	std::string text;
};

struct log_case {
	const char *what;
	std::vector<run::file> before;
	std::vector<std::pair<const char *, const char *>> links; // parameter, target
	const char *provision; // text of the file that stands for FILE in args
	std::vector<std::string> args;
	int status;
	std::vector<record> records;
	std::vector<std::string> hidden; // in no record
};

void PrintTo(const log_case &c, std::ostream *os) { *os << c.what; }

std::string case_name(const testing::TestParamInfo<log_case> &i)
{
	std::string s;
	for (const char *p = i.param.what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

// One record as syslog(3) sends it: "<PRI>Mmm dd hh:mm:ss trelbts-util[PID]: TEXT".
struct datagram {
	std::string stamp, pid;
	std::string without_pid; // the bytes, the pid taken out
};

std::optional<datagram> parse(std::string_view s)
{
	datagram d;
	const size_t close = s.find('>');
	if (s.empty() || s[0] != '<' || close == std::string_view::npos)
		return std::nullopt;
	d.stamp = s.substr(close + 1, 16);
	const std::string_view tag = "trelbts-util[";
	const size_t pid_at = close + 1 + d.stamp.size() + tag.size();
	if (s.substr(close + 1 + d.stamp.size(), tag.size()) != tag)
		return std::nullopt;
	const size_t pid_end = s.find("]: ", pid_at);
	if (pid_end == std::string_view::npos || pid_end == pid_at)
		return std::nullopt;
	d.pid = s.substr(pid_at, pid_end - pid_at);
	for (char c : d.pid)
		if (!std::isdigit(static_cast<unsigned char>(c)))
			return std::nullopt;
	d.without_pid = std::string(s.substr(0, pid_at)).append(s.substr(pid_end));
	return d;
}

// Whether stamp is the local time of a second from..to as syslog(3) writes it.
bool stamped_within(const std::string &stamp, std::time_t from, std::time_t to)
{
	for (std::time_t t = from; t <= to; ++t) {
		std::tm tm{};
		char buf[32];
		if (localtime_r(&t, &tm) && std::strftime(buf, sizeof buf, "%h %e %T ", &tm) &&
		    stamp == buf)
			return true;
	}
	return false;
}

// The records of a run, byte for byte as the row expects them, from one process of the
// tool, stamped with a second of the run.
void expect_records(const std::vector<std::string> &got, const log_case &c, std::time_t from,
		    std::time_t to)
{
	const std::string uid = " (uid " + std::to_string(getuid()) + ")";
	std::string pid;
	for (size_t i = 0; i < c.records.size(); ++i) {
		const record &want = c.records[i];
		SCOPED_TRACE(want.text);
		if (i >= got.size()) {
			ADD_FAILURE() << "no record";
			break;
		}
		const std::optional<datagram> d = parse(got[i]);
		if (!d) {
			ADD_FAILURE() << "not a record of syslog(3): " << got[i];
			continue;
		}
		EXPECT_TRUE(stamped_within(d->stamp, from, to)) << got[i];
		EXPECT_NE(d->pid, std::to_string(getpid()));
		if (pid.empty())
			pid = d->pid;
		EXPECT_EQ(d->pid, pid);
		EXPECT_EQ(got[i], "<" + std::to_string(LOG_USER | want.severity) + ">" + d->stamp +
					  "trelbts-util[" + pid + "]: " + want.text + uid);
		for (const auto &h : c.hidden)
			EXPECT_EQ(d->without_pid.find(h), std::string::npos)
				<< h << " in " << got[i];
	}
	for (size_t i = c.records.size(); i < got.size(); ++i)
		ADD_FAILURE() << "record not expected: " << got[i];
}

// Each test starts with no log's socket.
class Log : public own_log::Logged {
protected:
	// Lays out the row's files afresh and runs the tool on them; one still running after
	// timeout_ms (when given) is killed.
	run::result run_case(const log_case &c, int timeout_ms = 0)
	{
		scratch::Dir::SetUp();
		for (const auto &f : c.before)
			if (f.bytes)
				scratch::put(f.name, *f.bytes);
		for (const auto &[name, target] : c.links)
			fs::create_symlink(target, scratch::path(name));
		std::string file;
		std::vector<std::string> args = c.args;
		if (c.provision) {
			file = scratch::temp_file("board", c.provision);
			for (auto &a : args)
				if (a == "FILE")
					a = file;
		}
		run::result r = run::tool(args, run::out::pipe, run::launcher(), nullptr, run::none,
					  timeout_ms);
		if (!file.empty())
			std::remove(file.c_str());
		return r;
	}
};

// The row's files as they are now.
std::vector<std::optional<std::string>> files_of(const log_case &c)
{
	std::vector<std::optional<std::string>> v;
	for (const auto &f : c.before)
		v.push_back(scratch::get(f.name));
	return v;
}

// What a run may take beyond the log's wait, as the lock deadlines allow: a machine five
// times slower under parallel jobs. A run still going at hang_ms is killed.
constexpr int margin_ms = 3000;
constexpr int hang_ms = 30000;

class Records : public Log, public testing::WithParamInterface<log_case> {};

// At either kind of socket; a stream's records all come through one connection.
TEST_P(Records, AreSentOncePerChange)
{
	const log_case &c = GetParam();
	for (const kind k : kinds) {
		SCOPED_TRACE(kind_name(k));
		listener log(k);
		const std::time_t from = std::time(nullptr);
		const run::result r = run_case(c);
		const std::time_t to = std::time(nullptr);
		EXPECT_EQ(r.status, c.status) << r.err;
		const received got = log.take();
		if (k == kind::stream) {
			EXPECT_EQ(got.connections, c.records.empty() ? 0 : 1);
		}
		expect_records(got.records, c, from, to);
	}
}

// A parameter whose write itself fails, past the truncation (/dev/full fails before it, at
// the read: zeros are no number). It is the tool's own OOM score, which refuses 5000 with
// -EINVAL; the tool puts the old score back.
const char *const refusing = "/proc/self/oom_score_adj";

const std::string board_file = "serial-nr=5\nboot-count=7\nvswr-max=30\n";

// clang-format off
const log_case cases[] = {
	{"write over an erased value", {{"serial-nr", "-1"}}, {}, nullptr,
	 {"-w", "1234567", "serial-nr"}, 0, {{LOG_NOTICE, "serial-nr: -1 -> 1234567"}}, {}},
	{"override of a set value", {{"serial-nr", "42"}}, {}, nullptr,
	 {"--void-warranty", "-w", "43", "serial-nr"}, 0,
	 {{LOG_WARNING, "serial-nr: 42 -> 43, override"}}, {}},
	{"override given over an erased value is none", {{"serial-nr", "65535"}}, {}, nullptr,
	 {"--void-warranty", "-w", "7", "serial-nr"}, 0,
	 {{LOG_NOTICE, "serial-nr: 65535 -> 7"}}, {}},
	{"empty file with override", {{"boot-count", ""}}, {}, nullptr,
	 {"--void-warranty", "-w", "9", "boot-count"}, 0,
	 {{LOG_NOTICE, "boot-count: (empty) -> 9"}}, {}},
	{"file run in its order with no record for Unchanged",
	 {{"serial-nr", "-1"}, {"boot-count", "7"}, {"vswr-max", "255"}}, {}, board_file.c_str(),
	 {"--file", "FILE"}, 0,
	 {{LOG_NOTICE, "serial-nr: -1 -> 5"}, {LOG_NOTICE, "vswr-max: 255 -> 30"}}, {}},
	{"an erasing line of a file run with the override is an override",
	 {{"serial-nr", "1234567"}, {"vswr-max", "-1"}}, {}, "serial-nr=-1\nvswr-max=+255\n",
	 {"--void-warranty", "--file", "FILE"}, 0,
	 {{LOG_WARNING, "serial-nr: 1234567 -> -1, override"},
	  {LOG_NOTICE, "vswr-max: -1 -> 255"}}, {}},
	{"key values never sent", {{"key", "65535"}}, {}, nullptr, {"-w", "73105", "key"}, 0,
	 {{LOG_NOTICE, "key: changed"}}, {"73105", "65535"}},
	{"key override values never sent", {{"key", "48213"}}, {}, nullptr,
	 {"--void-warranty", "-w", "73105", "key"}, 0, {{LOG_WARNING, "key: changed, override"}},
	 {"73105", "48213"}},
	{"failed write", {}, {{"serial-nr", refusing}}, nullptr,
	 {"--void-warranty", "-w", "5000", "serial-nr"}, 1,
	 {{LOG_ERR, "serial-nr: write failed, Error -22"}}, {}},
	{"failed write stops a file run", {{"serial-nr", "-1"}, {"vswr-max", "255"}},
	 {{"boot-count", refusing}}, "serial-nr=5\nboot-count=5000\nvswr-max=30\n",
	 {"--void-warranty", "--file", "FILE"}, 1,
	 {{LOG_NOTICE, "serial-nr: -1 -> 5"},
	  {LOG_ERR, "boot-count: write failed, Error -22"}}, {}},
	{"none for a failure before the write", {}, {{"serial-nr", "/dev/full"}}, nullptr,
	 {"--void-warranty", "-w", "5", "serial-nr"}, 1, {}, {}},
	{"none for a file run that changes nothing",
	 {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "30"}}, {}, board_file.c_str(),
	 {"--file", "FILE"}, 0, {}, {}},
	{"none for a dry run", {{"serial-nr", "-1"}}, {}, nullptr,
	 {"-n", "-w", "5", "serial-nr"}, 0, {}, {}},
	{"none for a refusal", {{"serial-nr", "42"}}, {}, nullptr, {"-w", "5", "serial-nr"}, 1, {},
	 {}},
	{"none for a bad value", {{"serial-nr", "-1"}}, {}, nullptr,
	 {"-w", "x", "serial-nr"}, 2, {}, {}},
	{"none for a read", {{"serial-nr", "42"}}, {}, nullptr, {"serial-nr"}, 0, {}, {}},
	{"none for all", {{"serial-nr", "42"}}, {}, nullptr, {"--all"}, 1, {}, {}},
	{"none for a check", {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "30"}}, {},
	 board_file.c_str(), {"--check", "FILE"}, 0, {}, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Log, Records, testing::ValuesIn(cases), case_name);

// The records' time is local time as TZ gives it, here 13:30 east of UTC, which is no
// machine's own zone: a tool that took the machine's zone would stamp another hour.
TEST_F(Log, TheTimeFollowsTZ)
{
	struct zone {
		std::optional<std::string> was;
		explicit zone(const char *tz)
		{
			if (const char *w = std::getenv("TZ"))
				was = w;
			setenv("TZ", tz, 1);
			tzset();
		}
		~zone()
		{
			if (was)
				setenv("TZ", was->c_str(), 1);
			else
				unsetenv("TZ");
			tzset();
		}
	} far("XYZ-13:30");
	const log_case &c = cases[0];
	listener log(kind::datagram);
	const std::time_t from = std::time(nullptr);
	const run::result r = run_case(c);
	const std::time_t to = std::time(nullptr);
	EXPECT_EQ(r.status, c.status) << r.err;
	expect_records(log.take().records, c, from, to);
}

std::vector<log_case> with_records()
{
	std::vector<log_case> v;
	for (const log_case &c : cases)
		if (!c.records.empty())
			v.push_back(c);
	return v;
}

// The log's path where no daemon listens.
struct nobody {
	const char *what;
	std::optional<kind> bound;
	bool closed;
};
// clang-format off
const nobody nobodies[] = {
	{"no socket", std::nullopt, false},
	{"a datagram socket closed, its path left", kind::datagram, true},
	{"a stream socket that does not listen", kind::stream, false},
};
// clang-format on

// Where no daemon listens, a run that would send records prints, returns and leaves the
// files as one that is heard.
TEST_F(Log, NoListenerChangesNothing)
{
	for (const log_case &c : with_records()) {
		SCOPED_TRACE(c.what);
		auto heard = [&] {
			listener log(kind::datagram);
			return run_case(c);
		}();
		const std::vector<std::optional<std::string>> files = files_of(c);
		for (const nobody &n : nobodies) {
			SCOPED_TRACE(n.what);
			int fd = n.bound ? bind_log(*n.bound) : -1;
			if (n.closed) {
				close(fd); // the path stays, refusing every sender
				fd = -1;
			}
			const run::result r = run_case(c);
			if (fd >= 0)
				close(fd);
			unlink(log_path);
			EXPECT_EQ(r.out, heard.out);
			EXPECT_EQ(r.err, heard.err);
			EXPECT_EQ(r.status, heard.status);
			EXPECT_EQ(files_of(c), files);
		}
	}
}

// A daemon that listens but takes nothing, its queue of datagrams or its backlog of
// connections full: the run waits for it at most log_wait_ms, then ends as one that is
// heard, naming each change whose record was dropped (a failed write was named already).
class Unheard : public Log, public testing::WithParamInterface<log_case> {};

TEST_P(Unheard, ChangesAreNamedAfterTheWait)
{
	const log_case &c = GetParam();
	auto heard = [&] {
		listener log(kind::datagram);
		return run_case(c);
	}();
	const std::vector<std::optional<std::string>> files = files_of(c);
	std::string unrecorded;
	for (const record &r : c.records)
		if (r.severity != LOG_ERR)
			unrecorded += tool_texts::text(trelbts::msg::not_recorded,
						       r.text.substr(0, r.text.find(':')).c_str());
	for (const kind k : kinds) {
		SCOPED_TRACE(kind_name(k));
		listener log(k);
		log.fill();
		const auto begin = std::chrono::steady_clock::now();
		const run::result r = run_case(c, hang_ms);
		const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
			std::chrono::steady_clock::now() - begin);
		EXPECT_EQ(r.out, heard.out);
		EXPECT_EQ(r.err, heard.err + unrecorded);
		EXPECT_EQ(r.status, heard.status);
		EXPECT_EQ(files_of(c), files);
		EXPECT_LT(took.count(), trelbts::log_wait_ms + margin_ms) << took.count() << " ms";
	}
}
INSTANTIATE_TEST_SUITE_P(Log, Unheard, testing::ValuesIn(with_records()), case_name);

} // namespace
