// SPDX-License-Identifier: MIT
// Every fixed text the tool prints, as printf formats: the tool and its tests take them from
// here. A text that users and scripts read changes only with its manual page. The metrics'
// texts are in metrics.h; the JSON objects of -J are built by json_out.h.
#pragma once

namespace trelbts::msg {

// Help and version, on stdout.
inline constexpr char usage[] = "trelbts-util [--void-warranty -r | -w value] param_name\n"
				"Possible param names:\n";
inline constexpr char help_name[] = " %s\n";
inline constexpr char version[] = "trelbts-util %s\nparameter directory: %s\n";

// Printed at every --void-warranty, whatever the action: on stdout, but on stderr with -J
// (but for -h) and --prometheus, whose stdout holds data alone.
inline constexpr char void_warranty[] = "Will void warranty on write.\n";

// Usage errors and problems of a provisioning file, on stderr: status 2.
inline constexpr char no_name[] = "You must specify the parameter name\n";
inline constexpr char not_a_parameter[] = "`%s' is not a valid parameter\n";
inline constexpr char not_a_value[] = "`%s' is not a valid value\n";
inline constexpr char takes_no_name[] = "%s takes no parameter name\n";
inline constexpr char file_problem[] = "%s:%llu: %s\n"; // FILE:LINE: what provision.h says
inline constexpr char file_error[] = "%s: %s\n";	// FILE: strerror
inline constexpr char nothing_to_check[] = "%s: no parameter to check\n";

// What file_problem says of a provisioning file's line (provision.h says which line gets
// which). A label of a quoted text is followed by what the line holds, between quote_begin
// and quote_end, with quote_cut before the end where more followed.
inline constexpr char line_too_long[] = "line too long";
inline constexpr char malformed_line[] = "malformed line";
inline constexpr char unknown_name[] = "unknown name"; // a label
inline constexpr char name_twice[] = "name given twice (first on line %llu)";
inline constexpr char bad_value[] = "bad value";	     // a label, but for a secret
inline constexpr char erased_value[] = "erased pattern";     // a label, but for a secret
inline constexpr char unfinished_line[] = "unfinished line"; // the last, cut before its end
inline constexpr char quote_begin[] = " `";
inline constexpr char quote_cut[] = "...";
inline constexpr char quote_end[] = "'";

// Failures and refusals, on stderr: status 1. A single -w keeps the short lines that
// scripts match byte for byte (the CR LF included); a run of several names each parameter
// on its line.
inline constexpr char error[] = "Error %d\n";
inline constexpr char error_named[] = "%s: Error %d\n";
inline constexpr char already_set[] = "Parameter is already set!\r\n";
inline constexpr char already_set_named[] = "%s: Parameter is already set!\n";
inline constexpr char same_file[] = "%s: same file as %s\n";
inline constexpr char stdout_failed[] = "Failed to write standard output: %s\n";

// A stored change whose record the system log did not take in time, on stderr; the status
// stays the run's.
inline constexpr char not_recorded[] = "%s: change not recorded in the system log\n";

// What a read finds, on stdout.
inline constexpr char value[] = "%d\n";
inline constexpr char name_value[] = "%s=%d\n";

// What a write or a check does or finds, on stdout (none with -q). The board-wide actions
// show a secret without its values.
inline constexpr char written[] = "Success setting %s=%d\n";
inline constexpr char would_write[] = "Would set %s=%d\n";
inline constexpr char unchanged[] = "Unchanged %s=%d\n";
inline constexpr char differs[] = "%s: want %d, have %d\n";
inline constexpr char written_secret[] = "Success setting %s\n";
inline constexpr char would_write_secret[] = "Would set %s\n";
inline constexpr char unchanged_secret[] = "Unchanged %s\n";
inline constexpr char differs_secret[] = "%s: differs\n";

} // namespace trelbts::msg
