// SPDX-License-Identifier: MIT
// The tool's texts as its tests expect them: the formats of misc/tool/messages.h with their
// values filled in. A test that expects one in its own code takes it from here; the outputs
// kept as files under tests/expected/ (tests/tool/texts_test.cpp pins each text there, as a
// script that reads the tool would) are blessed. A new wording changes messages.h, the
// manual page and the reviewed diff of the files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "messages.h"

namespace tool_texts {

namespace msg = trelbts::msg;

// A message with its values, as the tool prints it.
template <typename... Args>
std::string text(const char *format, Args... args)
{
	const int n = std::snprintf(nullptr, 0, format, args...);
	std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
	std::snprintf(s.data(), s.size() + 1, format, args...);
	return s;
}

} // namespace tool_texts
