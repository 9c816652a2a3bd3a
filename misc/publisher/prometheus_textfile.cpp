// SPDX-License-Identifier: MIT
// prometheus-textfile [FILE [NAME...]]: replaces FILE (by default
// /var/lib/prometheus/node-exporter/trelbts.prom) with what `trelbts-util --prometheus
// NAME...` prints, for a node exporter's textfile collector. It runs as root, in a
// directory whose parent another user may own: it opens the directory once, through no
// symbolic link at any step of its path, and refuses one that anybody else could write by
// its mode or its access ACL (an entry of theirs could lead elsewhere), then makes its
// temporary file there exclusively, sets its mode, writes and syncs it through its own
// descriptor and renames it over FILE relative to the directory, so that no path is
// followed twice. The file is replaced when the tool exits with 0 or 1 (a parameter that
// cannot be read is a metric too); after another status it stays, and that status is this
// program's.
// It needs the C library alone, as the tool does: no container, no exception.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char default_file[] = "/var/lib/prometheus/node-exporter/trelbts.prom";
constexpr char tool[] = TRELBTS_PUBLISHER_TOOL;
constexpr int status_failed = 1, status_usage = 2;

namespace msg {
constexpr char failed[] = "prometheus-textfile: %s: %s\n"; // what: strerror
constexpr char not_a_file[] = "prometheus-textfile: `%s' names no file\n";
constexpr char not_owned[] = "prometheus-textfile: %s: insecure directory, owned by uid %u "
			     "(not root or the running user): nothing published\n";
constexpr char a_link[] = "prometheus-textfile: %s: insecure directory, a symbolic link: "
			  "nothing published\n";
constexpr char others_write[] = "prometheus-textfile: %s: insecure directory, writable by "
				"others (mode %03o): nothing published\n";
} // namespace msg

class fd_owner {
public:
	explicit fd_owner(int fd) : fd_(fd) {}
	fd_owner(const fd_owner &) = delete;
	fd_owner &operator=(const fd_owner &) = delete;
	~fd_owner()
	{
		if (fd_ >= 0)
			close(fd_);
	}
	int get() const { return fd_; }

private:
	int fd_;
};

[[noreturn]] void fail(const char *what, int e)
{
	std::fprintf(stderr, msg::failed, what, std::strerror(e));
	std::exit(status_failed);
}

// Opens 0, 1 and 2 on /dev/null where they are closed, so that no file this program opens
// takes their place.
void reserve_std_fds()
{
	int fd;
	while ((fd = open("/dev/null", O_RDWR | O_CLOEXEC)) >= 0 && fd <= STDERR_FILENO)
		fcntl(fd, F_SETFD, 0);
	if (fd > STDERR_FILENO)
		close(fd);
}

// DIR opened for reading, with no symbolic link followed anywhere in its path, so that no
// spelling (`nel//', `nel/.', `x/..') leads through one: openat2's own rule where the
// kernel has it, else one component at a time. -1 and errno, ELOOP where a link was met.
int open_without_links(const char *dir)
{
#ifdef SYS_openat2
	open_how how{};
	how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
	how.resolve = RESOLVE_NO_SYMLINKS;
	const long got = syscall(SYS_openat2, AT_FDCWD, dir, &how, sizeof how);
	if (got >= 0 || errno != ENOSYS)
		return static_cast<int>(got);
#endif
	char *path = strdup(dir);
	if (!path)
		fail("memory", ENOMEM);
	int at = *dir == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
	char *rest = path;
	for (const char *c; at != -1 && (c = strsep(&rest, "/"));) {
		if (!*c)
			continue;
		const int next = openat(at, c, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		int e = errno;
		struct stat st;
		// A link gives ENOTDIR here, as a file does.
		if (next < 0 && e == ENOTDIR && fstatat(at, c, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
		    S_ISLNK(st.st_mode))
			e = ELOOP;
		if (at != AT_FDCWD)
			close(at);
		at = next;
		errno = e;
	}
	std::free(path);
	if (at == -1)
		return -1;
	const int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	const int e = errno;
	if (at != AT_FDCWD)
		close(at);
	errno = e;
	return fd;
}

// Whether the directory's access ACL lets write anybody but root and the running user,
// beyond what its mode says of others, as the kernel grants it: a named user or group, or
// the owning group, each only through the mask (the mode's group bits, when there is one).
// The xattr is read as the kernel gives it: a little-endian version 2, then entries of
// tag, permissions and id. Without an ACL, the mode's group bits are the owning group's.
bool acl_lets_others_write(int fd, const struct stat &st, const char *dir)
{
	constexpr char name[] = "system.posix_acl_access";
	constexpr unsigned user_obj = 0x01, user = 0x02, group_obj = 0x04, group = 0x08,
			   mask = 0x10, other = 0x20, may_write = 2;
	const bool group_writes = (st.st_mode & S_IWGRP) && st.st_gid != 0;
	ssize_t n = fgetxattr(fd, name, nullptr, 0);
	unsigned char *acl = nullptr;
	while (n > 0) {
		unsigned char *grown = static_cast<unsigned char *>(
			std::realloc(acl, static_cast<std::size_t>(n)));
		if (!grown)
			fail("memory", ENOMEM);
		acl = grown;
		const ssize_t got = fgetxattr(fd, name, acl, static_cast<std::size_t>(n));
		if (got >= 0 || errno != ERANGE) {
			n = got;
			break;
		}
		n = fgetxattr(fd, name, nullptr, 0);
	}
	if (n < 0 && errno != ENODATA && errno != ENOTSUP)
		fail(dir, errno);
	if (n <= 0) {
		std::free(acl);
		return group_writes;
	}
	const auto le = [acl](std::size_t at, int bytes) {
		unsigned long v = 0;
		for (int i = bytes - 1; i >= 0; --i)
			v = v << 8 | acl[at + static_cast<std::size_t>(i)];
		return v;
	};
	const std::size_t len = static_cast<std::size_t>(n);
	// An ACL that cannot be read as the kernel writes one cannot be shown safe.
	bool others = len < 4 || (len - 4) % 8 != 0 || le(0, 4) != 2;
	unsigned long class_mask = 7;
	for (std::size_t at = 4; !others && at < len; at += 8)
		if (le(at, 2) == mask)
			class_mask = le(at + 2, 2);
	for (std::size_t at = 4; !others && at < len; at += 8) {
		const unsigned long tag = le(at, 2), id = le(at + 4, 4);
		const bool writes = le(at + 2, 2) & class_mask & may_write;
		if (tag == user)
			others = writes && id != 0 && id != geteuid();
		else if (tag == group)
			others = writes && id != 0;
		else if (tag == group_obj)
			others = writes && st.st_gid != 0;
		else
			others = tag != user_obj && tag != mask && tag != other;
	}
	std::free(acl);
	return others;
}

// The directory, opened once without following a link, if nobody but root and the running
// user can write it (its group may, when that is root's); else the program ends.
int open_directory(const char *dir)
{
	const int fd = open_without_links(dir);
	if (fd < 0 && errno == ELOOP) {
		std::fprintf(stderr, msg::a_link, dir);
		std::exit(status_failed);
	}
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0)
		fail(dir, errno);
	if (st.st_uid != 0 && st.st_uid != geteuid()) {
		std::fprintf(stderr, msg::not_owned, dir, static_cast<unsigned>(st.st_uid));
		std::exit(status_failed);
	}
	if ((st.st_mode & S_IWOTH) || acl_lets_others_write(fd, st, dir)) {
		std::fprintf(stderr, msg::others_write, dir,
			     static_cast<unsigned>(st.st_mode & 07777));
		std::exit(status_failed);
	}
	return fd;
}

// What the tool printed, whole.
struct text {
	char *bytes = nullptr;
	std::size_t len = 0, cap = 0;
	text() = default;
	text(const text &) = delete;
	text &operator=(const text &) = delete;
	~text() { std::free(bytes); }

	void append(const char *b, std::size_t n)
	{
		if (len + n > cap) {
			cap = (len + n) * 2;
			bytes = static_cast<char *>(std::realloc(bytes, cap));
			if (!bytes)
				fail("memory", ENOMEM);
		}
		std::memcpy(bytes + len, b, n);
		len += n;
	}
};

// Runs the tool with its stdout into TEXT; its exit status, or 128 and the signal that
// ended it, as a shell gives it.
int run_tool(char **names, int n, text &out)
{
	// The names follow `--', so that none is taken for an option.
	char **argv =
		static_cast<char **>(std::malloc((static_cast<std::size_t>(n) + 4) * sizeof *argv));
	if (!argv)
		fail("memory", ENOMEM);
	argv[0] = const_cast<char *>("trelbts-util");
	argv[1] = const_cast<char *>("--prometheus");
	argv[2] = const_cast<char *>("--");
	std::memcpy(argv + 3, names, static_cast<std::size_t>(n) * sizeof *argv);
	argv[3 + n] = nullptr;
	int p[2];
	if (pipe2(p, O_CLOEXEC) != 0)
		fail("pipe", errno);
	const pid_t pid = fork();
	if (pid < 0)
		fail("fork", errno);
	if (pid == 0) {
		if (dup2(p[1], STDOUT_FILENO) >= 0)
			execv(tool, argv);
		std::fprintf(stderr, msg::failed, tool, std::strerror(errno));
		_exit(127);
	}
	close(p[1]);
	std::free(argv);
	char buf[4096];
	ssize_t got;
	while ((got = read(p[0], buf, sizeof buf)) != 0) {
		if (got > 0)
			out.append(buf, static_cast<std::size_t>(got));
		else if (errno != EINTR)
			fail("pipe", errno);
	}
	close(p[0]);
	int st;
	while (waitpid(pid, &st, 0) < 0)
		if (errno != EINTR)
			fail("waitpid", errno);
	return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// A new file BASE.XXXXXX of DIR, made by this call (never an entry that was there), open for
// writing, its name in NAME (room for BASE and 8 bytes more); or -1 and errno.
int create_temporary(int dir, const char *base, char *name)
{
	constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
	const std::size_t at = std::strlen(base);
	std::memcpy(name, base, at);
	name[at] = '.';
	for (int tries = 0; tries < 100; ++tries) {
		unsigned char r[6];
		if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
			return -1;
		for (std::size_t i = 0; i < sizeof r; ++i)
			name[at + 1 + i] = letters[r[i] % (sizeof letters - 1)];
		name[at + 1 + sizeof r] = '\0';
		const int fd = openat(dir, name,
				      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	errno = EEXIST;
	return -1;
}

int write_all(int fd, const text &t)
{
	for (std::size_t done = 0; done < t.len;) {
		const ssize_t n = write(fd, t.bytes + done, t.len - done);
		if (n < 0 && errno != EINTR)
			return errno;
		if (n > 0)
			done += static_cast<std::size_t>(n);
	}
	return 0;
}

// TEXT as BASE of DIR, readable by all, synced; 0, or an errno value with nothing left
// behind but the old file.
int publish(int dir, const char *base, const text &t)
{
	char *tmp = static_cast<char *>(std::malloc(std::strlen(base) + 8));
	if (!tmp)
		return ENOMEM;
	const int fd = create_temporary(dir, base, tmp);
	if (fd < 0) {
		const int e = errno;
		std::free(tmp);
		return e;
	}
	int e = write_all(fd, t);
	if (!e && fchmod(fd, 0644) != 0)
		e = errno;
	if (!e && fsync(fd) != 0)
		e = errno;
	if (close(fd) != 0 && !e)
		e = errno;
	if (!e && renameat(dir, tmp, dir, base) != 0)
		e = errno;
	if (e)
		unlinkat(dir, tmp, 0);
	std::free(tmp);
	if (!e && fsync(dir) != 0)
		e = errno;
	return e;
}

} // namespace

int main(int argc, char **argv)
{
	reserve_std_fds();
	// FILE's directory and name: the directory's copy is cut at the last slash.
	const char *file = argc > 1 ? argv[1] : default_file;
	const char *slash = std::strrchr(file, '/');
	const char *base = slash ? slash + 1 : file;
	if (!*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
		std::fprintf(stderr, msg::not_a_file, file);
		return status_usage;
	}
	const std::size_t dir_len = !slash	    ? 1
				    : slash == file ? 1
						    : static_cast<std::size_t>(slash - file);
	char *dir = strndup(slash ? file : ".", dir_len);
	if (!dir)
		fail("memory", ENOMEM);
	const fd_owner d(open_directory(dir));
	std::free(dir);
	text out;
	const int st = run_tool(argv + (argc > 1 ? 2 : 1), argc > 2 ? argc - 2 : 0, out);
	if (st > 1)
		return st;
	// Held from the temporary file's creation until it is renamed or removed: a signal
	// then acts, and leaves no stray file. Every signal, through the kernel's own call: the
	// C library's sigprocmask leaves out the two it keeps for itself (32 and 33), which
	// still end this program. The kernel's set is _NSIG - 1 bits.
	constexpr std::size_t kernel_set = (_NSIG - 1) / 8;
	sigset_t all, old;
	std::memset(&all, 0xff, sizeof all);
	std::memset(&old, 0, sizeof old);
	syscall(SYS_rt_sigprocmask, SIG_BLOCK, &all, &old, kernel_set);
	const int e = publish(d.get(), base, out);
	syscall(SYS_rt_sigprocmask, SIG_SETMASK, &old, nullptr, kernel_set);
	if (e) {
		std::fprintf(stderr, msg::failed, file, std::strerror(e));
		return status_failed;
	}
	return 0;
}
