// SPDX-License-Identifier: MIT
#include "text_out.h"

#include <charconv>
#include <cstring>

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

// (long, not long long: a 32-bit target would need the compiler's 64-bit division.)
void text_out::number(long v)
{
	char text[24];
	const auto r = std::to_chars(text, text + sizeof text, v);
	put(text, static_cast<std::size_t>(r.ptr - text));
}

void text_out::flush()
{
	if (len_ > 0)
		std::fwrite(buf_, 1, len_, to_);
	len_ = 0;
}

} // namespace trelbts
