// SPDX-License-Identifier: MIT
// The store's talloc-based entry points, kept apart so that callers of the plain
// operations (the tool among them) link no talloc.
#include "trelbts_par.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <talloc.h>
#include <unistd.h>

#include "par_file.h"
#include "par_path.h"
#include "trelbts_inner.h"

using namespace trelbts;

namespace {

// fopen(path, mode), but the open never waits (for a FIFO's peer, say): the descriptor is
// opened without blocking, which is then turned off for the caller's stream.
FILE *open_stream(const char *path, const char *mode)
{
	int flags;
	switch (mode[0]) {
	case 'r':
		flags = 0;
		break;
	case 'w':
		flags = O_CREAT | O_TRUNC;
		break;
	case 'a':
		flags = O_CREAT | O_APPEND;
		break;
	default:
		errno = EINVAL;
		return nullptr;
	}
	bool plus = false;
	for (const char *m = mode + 1; *m && *m != ','; ++m) {
		if (*m == '+')
			plus = true;
		else if (*m == 'x')
			flags |= O_EXCL;
		else if (*m == 'e')
			flags |= O_CLOEXEC;
	}
	flags |= plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
	const int fd = open(path, flags | O_NONBLOCK, 0666);
	if (fd < 0)
		return nullptr;
	FILE *f = nullptr;
	const int fl = fcntl(fd, F_GETFL);
	if (fl != -1 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != -1)
		f = fdopen(fd, mode);
	if (!f) {
		const int err = errno;
		close(fd);
		errno = err;
	}
	return f;
}

// trelbts_par_get_path, by the name that the store's own calls use.
FILE *par_stream(void *ctx, unsigned int par, const char *mode)
{
	if (par >= TRELBTS_PAR_COUNT)
		return nullptr;
	char *path = talloc_asprintf(ctx, "%s/%s", par_directory(), par_name(par));
	if (!path) {
		errno = ENOMEM; // not every talloc failure says why
		return nullptr;
	}
	FILE *f = open_stream(path, mode);
	// The caller wants the open's errno, not whatever writing the message left behind.
	int err = errno;
	if (!f)
		std::fprintf(stderr, "Failed to open %s due to '%s' error\n", path,
			     std::strerror(err));
	talloc_free(path);
	if (!f)
		errno = err;
	return f;
}

} // namespace

FILE *trelbts_par_get_path(void *ctx, unsigned int par, const char *mode)
{
	return par_stream(ctx, par, mode);
}

int trelbts_par_get_gps_fix(void *ctx, long *val)
{
	file_ptr f(par_stream(ctx, TRELBTS_PAR_GPS_FIX, "r"));
	if (!f)
		return neg_errno();
	deadline d;
	lock_fd(fileno(f.get()), LOCK_SH, d); // past the wait, read as it stands
	return read_value(fileno(f.get()), *val);
}

int trelbts_par_set_gps_fix(void *ctx, long val)
{
	path_buf p;
	build_path(TRELBTS_PAR_GPS_FIX, p);
	const number_text text = format_number(val);
	struct stat st;
	if (stat(p.text, &st) != 0 && errno == ENOENT) {
		// Missing: created whole, or, where that cannot be, by the stream as before.
		if (int rc = create_whole(par_directory(), p.text, text.text, text.len); rc <= 0)
			return rc;
	}
	deadline d;
	for (;;) {
		// "a" creates a missing file without truncating one that is there; after the
		// truncation under the lock, appending writes from the start.
		file_ptr f(par_stream(ctx, TRELBTS_PAR_GPS_FIX, "a"));
		if (!f)
			return neg_errno();
		const int fd = fileno(f.get());
		int rc = lock_current(fd, p.text, d);
		if (rc < 0)
			return rc;
		if (rc == 1)
			continue; // replaced while we waited: write the file that readers see
		if (rc = replace_stream(fd, text.text, text.len, nullptr, 0); rc < 0)
			return rc;
		return close_written(f.release());
	}
}
