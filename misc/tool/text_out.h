// SPDX-License-Identifier: MIT
// Text for one stream, gathered in a fixed buffer and handed over in few writes: what the
// data formats print costs no call of the stream per token.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace trelbts {

class text_out {
public:
	explicit text_out(std::FILE *to) : to_(to) {}
	text_out(const text_out &) = delete;
	text_out &operator=(const text_out &) = delete;
	// The backstop; a stream that fails keeps its error flag for whoever checks it.
	~text_out() { flush(); }

	void put(char c)
	{
		if (len_ == sizeof buf_)
			flush();
		buf_[len_++] = c;
	}
	void put(std::string_view s)
	{
		for (char c : s)
			put(c);
	}
	// (long, not long long: a 32-bit target would need the compiler's 64-bit division.)
	void number(long v)
	{
		char text[24];
		const auto r = std::to_chars(text, text + sizeof text, v);
		put(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
	}
	// Hands what was gathered to the stream.
	void flush()
	{
		if (len_ > 0)
			std::fwrite(buf_, 1, len_, to_);
		len_ = 0;
	}

private:
	std::FILE *to_;
	char buf_[512];
	std::size_t len_ = 0;
};

} // namespace trelbts
