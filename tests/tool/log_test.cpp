// SPDX-License-Identifier: MIT
// Receives the tool's system-log records. The test process enters a mount namespace of its
// own and lays a tmpfs over /dev there, so that it can listen at /dev/log without touching
// the machine's.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "run.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

std::string failed(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes the process's own /dev: a tmpfs holding binds of the real nodes that the tool and
// the test open, put in place whole. Returns why it cannot be made, or nothing.
std::string own_dev()
{
	if (unshare(CLONE_NEWNS) != 0)
		return failed("no mount namespace of its own, unshare");
	// Else the mounts below would reach the machine's namespace through shared ones.
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return failed("/ cannot be made private (a chroot?)");
	char stage[] = "/tmp/trelbts-log-dev.XXXXXX";
	if (!mkdtemp(stage))
		return failed("mkdtemp");
	std::string why;
	if (mount("tmpfs", stage, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") != 0) {
		why = failed("tmpfs");
	} else {
		for (const char *node : {"null", "full"}) {
			const std::string real = std::string("/dev/") + node;
			const std::string mine = std::string(stage) + "/" + node;
			const int fd = open(mine.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
			if (fd < 0 || close(fd) != 0 ||
			    mount(real.c_str(), mine.c_str(), nullptr, MS_BIND, nullptr) != 0) {
				why = failed(("bind " + real).c_str());
				break;
			}
		}
		if (why.empty() && mount(stage, "/dev", nullptr, MS_MOVE, nullptr) != 0)
			why = failed("move onto /dev");
		if (!why.empty())
			umount2(stage, MNT_DETACH);
	}
	rmdir(stage);
	return why;
}

const char log_path[] = "/dev/log";

// A datagram socket bound at /dev/log, or -1.
int bind_log()
{
	const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_un a{};
	a.sun_family = AF_UNIX;
	std::memcpy(a.sun_path, log_path, sizeof log_path);
	if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
		return fd;
	ADD_FAILURE() << failed("bind /dev/log");
	if (fd >= 0)
		close(fd);
	return -1;
}

// A log daemon's socket, removed with it.
class listener {
public:
	listener() : fd_(bind_log()) {}
	~listener()
	{
		if (fd_ >= 0)
			close(fd_);
		unlink(log_path);
	}
	listener(const listener &) = delete;
	listener &operator=(const listener &) = delete;

	// The next datagram; nothing when none comes within wait_ms.
	std::optional<std::string> next(int wait_ms) const
	{
		pollfd p{fd_, POLLIN, 0};
		if (poll(&p, 1, wait_ms) != 1)
			return std::nullopt;
		char buf[2048];
		const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
		if (n < 0)
			return std::nullopt;
		return std::string(buf, static_cast<size_t>(n));
	}

private:
	int fd_ = -1;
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
	const char *provision;	       // text of the file that stands for FILE in args
	std::vector<std::string> args;
	int status;
	std::vector<record> records;
	std::vector<std::string> hidden; // in no datagram
};

void PrintTo(const log_case &c, std::ostream *os) { *os << c.what; }

std::string case_name(const testing::TestParamInfo<log_case> &i)
{
	std::string s;
	for (const char *p = i.param.what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

// Whether s has form's shape: 'a' a letter, '9' a digit, '_' a digit or a space.
bool shaped(std::string_view s, std::string_view form)
{
	if (s.size() != form.size())
		return false;
	for (size_t i = 0; i < s.size(); ++i) {
		const unsigned char c = s[i];
		const bool ok = form[i] == 'a' ? std::isalpha(c) != 0
				: form[i] == '9' ? std::isdigit(c) != 0
				: form[i] == '_' ? std::isdigit(c) != 0 || c == ' '
						 : c == form[i];
		if (!ok)
			return false;
	}
	return true;
}

// One datagram as syslog(3) sends it: "<PRI>Mmm dd hh:mm:ss trelbts-util[PID]: TEXT".
struct datagram {
	int priority = -1;
	std::string stamp, pid, text;
	std::string without_pid; // the bytes, the pid taken out
};

std::optional<datagram> parse(std::string_view s)
{
	datagram d;
	const size_t close = s.find('>');
	if (s.empty() || s[0] != '<' || close == std::string_view::npos)
		return std::nullopt;
	const auto [end, ec] = std::from_chars(s.data() + 1, s.data() + close, d.priority);
	if (ec != std::errc() || end != s.data() + close || d.priority < 0 || d.priority > 191)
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
	d.text = s.substr(pid_end + 3);
	d.without_pid = std::string(s.substr(0, pid_at)).append(s.substr(pid_end));
	return d;
}

const char *severity_name(int s)
{
	switch (s) {
	case LOG_ERR:
		return "LOG_ERR";
	case LOG_WARNING:
		return "LOG_WARNING";
	case LOG_NOTICE:
		return "LOG_NOTICE";
	default:
		return "another severity";
	}
}

// The test's own /dev, made once for the process; each test starts with no /dev/log.
class Log : public scratch::Dir {
protected:
	void SetUp() override
	{
		static const std::string why = own_dev();
		if (!why.empty())
			GTEST_SKIP() << "no /dev of the test's own: " << why;
		unlink(log_path);
		scratch::Dir::SetUp();
	}

	// Lays out the row's files afresh and runs the tool on them.
	run::result run_case(const log_case &c)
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
		run::result r = run::tool(args);
		if (!file.empty())
			std::remove(file.c_str());
		return r;
	}
};

class Records : public Log, public testing::WithParamInterface<log_case> {};

TEST_P(Records, AreSentOncePerChange)
{
	const log_case &c = GetParam();
	listener log;
	const run::result r = run_case(c);
	EXPECT_EQ(r.status, c.status) << r.err;

	const std::string uid = " (uid " + std::to_string(getuid()) + ")";
	std::string pid;
	for (const record &want : c.records) {
		SCOPED_TRACE(want.text);
		// Queued before the tool exited: the wait only keeps a missing one from hanging.
		const std::optional<std::string> got = log.next(200);
		if (!got) {
			ADD_FAILURE() << "no record";
			break;
		}
		const std::optional<datagram> d = parse(*got);
		if (!d) {
			ADD_FAILURE() << "not a datagram of syslog(3): " << *got;
			continue;
		}
		EXPECT_EQ(d->priority & LOG_FACMASK, LOG_USER) << *got;
		EXPECT_STREQ(severity_name(LOG_PRI(d->priority)), severity_name(want.severity)) << *got;
		EXPECT_EQ(d->text, want.text + uid);
		EXPECT_TRUE(shaped(d->stamp, "aaa _9 99:99:99 ")) << *got;
		// The tool's own pid, the same for every record of the run.
		EXPECT_NE(d->pid, std::to_string(getpid()));
		if (pid.empty())
			pid = d->pid;
		EXPECT_EQ(d->pid, pid);
		for (const auto &h : c.hidden)
			EXPECT_EQ(d->without_pid.find(h), std::string::npos) << h << " in " << *got;
	}
	while (std::optional<std::string> extra = log.next(0))
		ADD_FAILURE() << "record not expected: " << *extra;
}

// A parameter whose write itself fails, past the truncation (/dev/full fails before it, at
// the read: zeros are no number). It is the tool's own OOM score, which refuses 5000 with
// -EINVAL; the tool puts the old score back.
const char *const refusing = "/proc/self/oom_score_adj";

const std::string board_file = "serial-nr=5\nboot-count=7\nvswr-max=30\n";

const log_case cases[] = {
	{"write over an erased value", {{"serial-nr", "-1"}}, {}, nullptr,
	 {"-w", "1234567", "serial-nr"}, 0, {{LOG_NOTICE, "serial-nr: -1 -> 1234567"}}, {}},
	{"override of a set value", {{"serial-nr", "42"}}, {}, nullptr,
	 {"--void-warranty", "-w", "43", "serial-nr"}, 0,
	 {{LOG_WARNING, "serial-nr: 42 -> 43, override"}}, {}},
	{"override given over an erased value is none", {{"serial-nr", "65535"}}, {}, nullptr,
	 {"--void-warranty", "-w", "7", "serial-nr"}, 0, {{LOG_NOTICE, "serial-nr: 65535 -> 7"}}, {}},
	{"empty file with override", {{"boot-count", ""}}, {}, nullptr,
	 {"--void-warranty", "-w", "9", "boot-count"}, 0, {{LOG_NOTICE, "boot-count: (empty) -> 9"}},
	 {}},
	{"file run in its order with no record for Unchanged",
	 {{"serial-nr", "-1"}, {"boot-count", "7"}, {"vswr-max", "255"}}, {}, board_file.c_str(),
	 {"--file", "FILE"}, 0,
	 {{LOG_NOTICE, "serial-nr: -1 -> 5"}, {LOG_NOTICE, "vswr-max: 255 -> 30"}}, {}},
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
	 {{LOG_NOTICE, "serial-nr: -1 -> 5"}, {LOG_ERR, "boot-count: write failed, Error -22"}}, {}},
	{"none for a failure before the write", {}, {{"serial-nr", "/dev/full"}}, nullptr,
	 {"--void-warranty", "-w", "5", "serial-nr"}, 1, {}, {}},
	{"none for a dry run", {{"serial-nr", "-1"}}, {}, nullptr, {"-n", "-w", "5", "serial-nr"}, 0,
	 {}, {}},
	{"none for a refusal", {{"serial-nr", "42"}}, {}, nullptr, {"-w", "5", "serial-nr"}, 1, {},
	 {}},
	{"none for a bad value", {{"serial-nr", "-1"}}, {}, nullptr, {"-w", "x", "serial-nr"}, 2, {},
	 {}},
	{"none for a read", {{"serial-nr", "42"}}, {}, nullptr, {"serial-nr"}, 0, {}, {}},
	{"none for all", {{"serial-nr", "42"}}, {}, nullptr, {"--all"}, 1, {}, {}},
	{"none for a check", {{"serial-nr", "5"}, {"boot-count", "7"}, {"vswr-max", "30"}}, {},
	 board_file.c_str(), {"--check", "FILE"}, 0, {}, {}},
};
INSTANTIATE_TEST_SUITE_P(Log, Records, testing::ValuesIn(cases), case_name);

// Where no daemon listens, at no socket or at one nobody reads, a run that would send
// records prints, returns and leaves the files as one that is heard.
TEST_F(Log, NoListenerChangesNothing)
{
	for (const log_case &c : cases) {
		if (c.records.empty())
			continue;
		SCOPED_TRACE(c.what);
		auto heard = [&] {
			listener log;
			return run_case(c);
		}();
		std::vector<std::optional<std::string>> files;
		for (const auto &f : c.before)
			files.push_back(scratch::get(f.name));
		for (const bool stale : {false, true}) {
			SCOPED_TRACE(stale ? "a socket nobody reads" : "no socket");
			if (stale)
				close(bind_log()); // the path stays, refusing every sender
			const run::result r = run_case(c);
			unlink(log_path);
			EXPECT_EQ(r.out, heard.out);
			EXPECT_EQ(r.err, heard.err);
			EXPECT_EQ(r.status, heard.status);
			for (size_t i = 0; i < files.size(); ++i)
				EXPECT_EQ(scratch::get(c.before[i].name), files[i]) << c.before[i].name;
		}
	}
}

} // namespace
