// What the store's sources share: the stream holder and the write-back step.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>

namespace trelbts {

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// errno as a result code; never 0, so a failure cannot turn into success.
inline int neg_errno() { return errno > 0 ? -errno : -EIO; }

// Serialises writers of one file: takes an exclusive lock on a stream just opened with "w"
// and empties the file again, since another writer may have written it between our open's
// truncation and our lock. Without this, two writers of numbers of different lengths could
// leave a mix of both. The lock goes with the close.
int lock_for_write(std::FILE *f);

// Flushes, syncs and closes a stream that was written, returning the first failure.
int close_written(file_ptr f);

// Reads one decimal number from a stream that nothing has read yet, as scan_decimal does;
// -EIO when there is none or the file cannot be read.
template <typename T>
int scan_stream(std::FILE *f, T &out);

} // namespace trelbts

#ifndef TRELBTS_PAR_DIR
#error "TRELBTS_PAR_DIR must name the parameter directory"
#endif

namespace trelbts {
inline constexpr char par_dir[] = TRELBTS_PAR_DIR;
}
