// The store's talloc-based entry points, kept apart so that callers of the plain
// operations (the tool among them) link no talloc.
#include "trelbts_par.h"

#include <cerrno>
#include <cstring>
#include <talloc.h>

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
	return scan_stream(f.get(), *val);
}

int trelbts_par_set_gps_fix(void *ctx, long val)
{
	file_ptr f(trelbts_par_get_path(ctx, TRELBTS_PAR_GPS_FIX, "w"));
	if (!f)
		return neg_errno();
	if (int rc = lock_for_write(f.get()); rc < 0)
		return rc;
	if (std::fprintf(f.get(), "%ld", val) < 0)
		return -EIO;
	return close_written(std::move(f));
}
