// SPDX-License-Identifier: MIT
// The parameters as metrics, in the Prometheus text exposition format, for a textfile
// collector: each metric's HELP and TYPE lines before its first sample, one sample a line
// (the texts are in messages.h).
#pragma once

#include <cstddef>
#include <cstdio>

#include "results.h"

namespace trelbts::metrics {

// The families, each over the readings in their order, a family without a sample left
// out: trelbts_parameter (the value as read) and trelbts_parameter_read_error (the code of
// a failed read), then trelbts_parameter_erased (1 or 0 for each value read),
// trelbts_board_info (the serial number as a label), the counters trelbts_boots_total and
// trelbts_running_seconds_total (hours times 3600), and trelbts_limit (each "*-max"
// parameter). An erased value gives no sample to the info and limit families, a negative
// one none to the counters. A secret parameter gives no sample at all, whatever the
// readings hold.
void print(std::FILE *to, const reading *r, std::size_t n);

} // namespace trelbts::metrics
