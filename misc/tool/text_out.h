// SPDX-License-Identifier: MIT
// Text for one stream, gathered in a fixed buffer and handed over in few writes: what the
// data formats print costs no call of the stream per token.
#pragma once

#include <cstddef>
#include <cstdio>

namespace trelbts {

class text_out {
public:
	explicit text_out(std::FILE *to) : to_(to) {}
	text_out(const text_out &) = delete;
	text_out &operator=(const text_out &) = delete;
	// The backstop; a stream that fails keeps its error flag for whoever checks it.
	~text_out() { flush(); }

	void put(char c);
	void put(const char *s, std::size_t n);
	void put(const char *s); // up to its NUL
	void number(long v);
	// Hands what was gathered to the stream.
	void flush();

private:
	std::FILE *to_;
	char buf_[512];
	std::size_t len_ = 0;
};

} // namespace trelbts
