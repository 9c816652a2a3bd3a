// SPDX-License-Identifier: MIT
#include "text_out.h"

#include "par_file.h"

namespace trelbts {

void text_out::put(char c)
{
	if (len_ == sizeof buf_)
		flush();
	buf_[len_++] = c;
}

void text_out::put(const char *s, std::size_t n)
{
	for (std::size_t i = 0; i < n; ++i)
		put(s[i]);
}

void text_out::put(const char *s)
{
	while (*s)
		put(*s++);
}

void text_out::number(long v)
{
	const number_text t = format_number(v); // as the files hold numbers
	put(t.text, t.len);
}

void text_out::flush()
{
	if (len_ > 0)
		std::fwrite(buf_, 1, len_, to_);
	len_ = 0;
}

} // namespace trelbts
