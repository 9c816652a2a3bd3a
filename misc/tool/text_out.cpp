// SPDX-License-Identifier: MIT
#include "text_out.h"

#include <cstring>

#include "say.h"
#include "trelbts_inner.h"

namespace trelbts {

void text_out::put(char c)
{
	if (len_ == sizeof buf_)
		flush();
	buf_[len_++] = c;
}

void text_out::put(const char *s, std::size_t n)
{
	while (n > 0) {
		if (len_ == sizeof buf_)
			flush();
		const std::size_t part = n < sizeof buf_ - len_ ? n : sizeof buf_ - len_;
		std::memcpy(buf_ + len_, s, part);
		len_ += part;
		s += part;
		n -= part;
	}
}

void text_out::put(const char *s) { put(s, std::strlen(s)); }

// Formatted as the store formats the files' numbers: the tool's own code is optimised for
// size, and a division by 10 there would be a call that 32-bit ARM takes from libgcc_s.
void text_out::number(long v)
{
	const number_text t = format_number(v);
	put(t.text, t.len);
}

void text_out::flush()
{
	if (len_ > 0 && std::fwrite(buf_, 1, len_, to_) != len_)
		note_write_failure(to_);
	len_ = 0;
}

} // namespace trelbts
