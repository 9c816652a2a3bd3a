// SPDX-License-Identifier: MIT
// The parameters as metrics, in the Prometheus text exposition format, for a textfile
// collector: each metric's HELP and TYPE lines before its first sample, one sample a line
// (the texts are in messages.h).
#pragma once

#include <cstddef>
#include <cstdio>

#include "results.h"

namespace trelbts::metrics {

// trelbts_parameter{name="NAME"} VALUE for each reading that has a value, then
// trelbts_parameter_read_error{name="NAME"} CODE for each that could not be read, both
// gauges in the readings' order. A metric without a sample is left out; a secret never
// gets a sample, whatever the readings hold.
void print(std::FILE *to, const reading *r, std::size_t n);

} // namespace trelbts::metrics
