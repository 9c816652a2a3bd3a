// SPDX-License-Identifier: MIT
// The store's talloc-based entry points, kept apart so that callers of the plain
// operations (the tool among them) link no talloc.
#include "trelbts_par.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <talloc.h>

#include "par_file.h"
#include "store.h"

using namespace trelbts;

FILE *trelbts_par_get_path(void *ctx, unsigned int par, const char *mode)
{
	if (par >= TRELBTS_PAR_COUNT)
		return nullptr;
	char *path = talloc_asprintf(ctx, "%s/%s", par_dir, get_value_string(trelbts_par_names, par));
	if (!path) {
		errno = ENOMEM; // not every talloc failure says why
		return nullptr;
	}
	FILE *f = std::fopen(path, mode);
	// The caller wants the open's errno, not whatever writing the message left behind.
	int err = errno;
	if (!f)
		std::fprintf(stderr, "Failed to open %s due to '%s' error\n", path, std::strerror(err));
	talloc_free(path);
	if (!f)
		errno = err;
	return f;
}

int trelbts_par_get_gps_fix(void *ctx, long *val)
{
	file_ptr f(trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "r"));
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
	deadline d;
	for (;;) {
		// "a" creates a missing file without truncating one that is there; after the
		// truncation under the lock, appending writes from the start.
		file_ptr f(trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "a"));
		if (!f)
			return neg_errno();
		const int fd = fileno(f.get());
		int rc = lock_current(fd, p.text, d);
		if (rc < 0)
			return rc;
		if (rc == 1)
			continue; // replaced while we waited: write the file that readers see
		const number_text text = format_number(val);
		if (rc = replace_or_restore(fd, text.text, text.len, nullptr, 0); rc < 0)
			return rc;
		return close_written(f.release());
	}
}
