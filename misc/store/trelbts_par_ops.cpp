// SPDX-License-Identifier: MIT
// The store's plain entry points: each reads or writes one parameter's file.
#include "trelbts_par.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#include "par_file.h"
#include "par_path.h"
#include "trelbts_inner.h"

using namespace trelbts;

namespace {

// Opens path for a set under its exclusive lock: for reading too, so that a failed write can
// put back the bytes it read. A file that its writer may not read, and a FIFO, which must
// not become its own reader, are opened for writing alone, as before.
int open_for_set(const char *path, int create, deadline &d, unique_fd &fd)
{
	int rc = open_locked(path, O_RDWR | create, d, fd);
	struct stat st;
	if (rc == 0 && fstat(fd.get(), &st) != 0)
		return neg_errno();
	if (rc == 0 && !S_ISFIFO(st.st_mode))
		return 0;
	if (rc != 0 && rc != -EACCES)
		return rc;
	fd.reset();
	return open_locked(path, O_WRONLY | create, d, fd);
}

// Opens a parameter for a plain set under its exclusive lock; a missing file is created
// holding the bytes instead (created says so), whole or not at all.
int open_par_set(unsigned int par, const void *bytes, size_t len, unique_fd &fd, bool &created)
{
	path_buf p;
	build_path(par, p);
	deadline d;
	created = false;
	int rc = open_for_set(p.text, 0, d, fd);
	if (rc != -ENOENT)
		return rc;
	rc = create_whole(par_directory(), p.text, bytes, len);
	if (rc <= 0) {
		created = rc == 0;
		return rc;
	}
	return open_for_set(p.text, O_CREAT, d, fd);
}

// Opens a parameter for a read under its shared lock, or without it once the wait is over.
int open_par_get(unsigned int par, unique_fd &fd)
{
	path_buf p;
	build_path(par, p);
	return open_shared(p.text, fd);
}

} // namespace

int trelbts_par_get_int(unsigned int par, int32_t *val)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	unique_fd fd;
	if (int rc = open_par_get(par, fd); rc < 0)
		return rc;
	return read_value(fd.get(), *val);
}

int trelbts_par_set_int(unsigned int par, int32_t val)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	const number_text text = format_number(val);
	unique_fd fd;
	bool created;
	if (int rc = open_par_set(par, text.text, text.len, fd, created); rc < 0 || created)
		return rc;
	if (int rc = write_in_place(fd.get(), text.text, text.len, nullptr, 0); rc < 0)
		return rc;
	return close_written(std::move(fd));
}

int trelbts_par_set_int_if(unsigned int par, int32_t val, trelbts_par_test test, void *arg)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	if (!test)
		return -EINVAL;
	run_slot s;
	s.par = par;
	lock_update_run(&s, 1);
	if (s.rc < 0)
		return s.rc;
	const int verdict = test(s.file.empty ? nullptr : &s.file.value, arg);
	if (verdict <= 0)
		return verdict < 0 ? verdict : 1;
	if (int rc = write_slot(s, val); rc < 0)
		return rc;
	return close_slot(s);
}

int trelbts_par_add_int(unsigned int par, int32_t delta, int32_t *val)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	run_slot s;
	s.par = par;
	lock_update_run(&s, 1);
	if (s.rc < 0)
		return s.rc;
	if (s.file.write_rc < 0)
		return s.file.write_rc;
	if (s.file.empty)
		return -EIO; // a counter that lost its value is not restarted silently
	const int64_t sum = int64_t{s.file.value} + delta;
	if (sum < INT32_MIN || sum > INT32_MAX)
		return -ERANGE;
	if (int rc = write_slot(s, static_cast<int32_t>(sum)); rc < 0)
		return rc;
	if (int rc = close_slot(s); rc < 0)
		return rc;
	if (val)
		*val = static_cast<int32_t>(sum);
	return 0;
}

int trelbts_par_get_buf(unsigned int par, void *buf, size_t len)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	unique_fd fd;
	if (int rc = open_par_get(par, fd); rc < 0)
		return rc;
	// A read call wants a buffer even for no bytes; callers may pass NULL with 0.
	return len ? static_cast<int>(read_snapshot(fd.get(), buf, len)) : 0;
}

int trelbts_par_set_buf(unsigned int par, const void *buf, size_t len)
{
	if (par >= TRELBTS_PAR_COUNT)
		return -ENODEV;
	if (len > INT_MAX)
		return -EINVAL;
	unique_fd fd;
	bool created;
	if (int rc = open_par_set(par, buf, len, fd, created); rc < 0 || created)
		return rc < 0 ? rc : static_cast<int>(len);
	if (int rc = check_size_limit(fd.get(), static_cast<off_t>(len)); rc < 0)
		return rc;
	if (int rc = truncate_file(fd.get()); rc < 0)
		return rc;
	size_t n = 0;
	if (int rc = len ? write_all(fd.get(), buf, len, n) : 0; rc < 0)
		return rc;
	if (int rc = close_written(std::move(fd)); rc < 0)
		return rc;
	return static_cast<int>(n);
}
