// SPDX-License-Identifier: MIT
// The parameters as metrics, in the Prometheus text exposition format, for a textfile
// collector: each metric's HELP and TYPE lines before its first sample, one sample a line.
// Each family is one quantity, so that a sum or an average over its labels means something;
// its texts are here, the page's METRICS lists them.
#pragma once

#include <cstddef>
#include <cstdio>

#include "results.h"

namespace trelbts::metrics {

// The families' heads and samples; in a sample, %s is the name (or the version), %d or %lld
// the value. A name is letters, digits and '-': no label escapes it.
inline constexpr char value_metric[] =
	"# HELP trelbts_parameter Value of a parameter of the board.\n"
	"# TYPE trelbts_parameter gauge\n";
inline constexpr char value_sample[] = "trelbts_parameter{name=\"%s\"} %d\n";
inline constexpr char error_metric[] =
	"# HELP trelbts_parameter_read_error 1 where a parameter could not be read, with the code "
	"of its error (a negated errno) as the label code, else 0.\n"
	"# TYPE trelbts_parameter_read_error gauge\n";
inline constexpr char read_sample[] = "trelbts_parameter_read_error{name=\"%s\"} 0\n";
inline constexpr char error_sample[] = "trelbts_parameter_read_error{name=\"%s\",code=\"%d\"} 1\n";
inline constexpr char erased_metric[] =
	"# HELP trelbts_parameter_erased 1 where a parameter holds an erased pattern (-1, 255 or "
	"65535, as never written), else 0.\n"
	"# TYPE trelbts_parameter_erased gauge\n";
inline constexpr char erased_sample[] = "trelbts_parameter_erased{name=\"%s\"} %d\n";
inline constexpr char info_metric[] =
	"# HELP trelbts_board_info The board's identity: its serial number as the label serial_nr, "
	"the value always 1.\n"
	"# TYPE trelbts_board_info gauge\n";
inline constexpr char info_sample[] = "trelbts_board_info{serial_nr=\"%d\"} 1\n";
inline constexpr char boots_metric[] = "# HELP trelbts_boots_total Times the board has booted.\n"
				       "# TYPE trelbts_boots_total counter\n";
inline constexpr char boots_sample[] = "trelbts_boots_total %d\n";
inline constexpr char running_metric[] =
	"# HELP trelbts_running_seconds_total Time the board has run, counted in whole hours.\n"
	"# TYPE trelbts_running_seconds_total counter\n";
inline constexpr char running_sample[] = "trelbts_running_seconds_total %lld\n";
inline constexpr char temperature_metric[] =
	"# HELP trelbts_temperature_limit Temperature limit of the board, in the unit of its "
	"class.\n"
	"# TYPE trelbts_temperature_limit gauge\n";
inline constexpr char temperature_sample[] = "trelbts_temperature_limit{name=\"%s\"} %d\n";
inline constexpr char voltage_metric[] =
	"# HELP trelbts_supply_voltage_limit Supply voltage limit of the board, in the unit of its "
	"class.\n"
	"# TYPE trelbts_supply_voltage_limit gauge\n";
inline constexpr char voltage_sample[] = "trelbts_supply_voltage_limit{name=\"%s\"} %d\n";
inline constexpr char power_metric[] =
	"# HELP trelbts_power_limit Power limit of the board, in the unit of its class.\n"
	"# TYPE trelbts_power_limit gauge\n";
inline constexpr char power_sample[] = "trelbts_power_limit{name=\"%s\"} %d\n";
inline constexpr char vswr_metric[] =
	"# HELP trelbts_vswr_limit VSWR limit of the board, in the unit of its class.\n"
	"# TYPE trelbts_vswr_limit gauge\n";
inline constexpr char vswr_sample[] = "trelbts_vswr_limit{name=\"%s\"} %d\n";
inline constexpr char build_metric[] =
	"# HELP trelbts_util_build_info The version of trelbts-util that read the board as the "
	"label version, the value always 1.\n"
	"# TYPE trelbts_util_build_info gauge\n";
inline constexpr char build_sample[] = "trelbts_util_build_info{version=\"%s\"} 1\n";

// The families, each over the readings in their order, a family without a sample left
// out: trelbts_parameter (the value as read, the raw view) and trelbts_parameter_read_error
// (1 with the code of a failed read, 0 for a value read), then trelbts_parameter_erased (1
// or 0 for each value read), trelbts_board_info (the serial number as a label), the counters
// trelbts_boots_total and trelbts_running_seconds_total (hours times 3600), the limits (the
// "*-max" parameters), one family per quantity, and last trelbts_util_build_info with
// VERSION, whatever the readings. An erased value gives no sample to the info and limit
// families, a negative one none to the counters. A secret parameter gives no sample at all,
// whatever the readings hold.
void print(std::FILE *to, const reading *r, std::size_t n, const char *version);

} // namespace trelbts::metrics
