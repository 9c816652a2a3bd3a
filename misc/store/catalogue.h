// SPDX-License-Identifier: MIT
// What the store's own code asks of the catalogue, under hidden names of the store's own:
// a program or library that defines the exported lookups (get_value_string is a generic
// name) cannot redirect the store's files. What the tool asks of it (is_secret) is in
// trelbts_inner.h.
#pragma once

namespace trelbts {

// A parameter's name, which is also its file's name, for a number below TRELBTS_PAR_COUNT.
const char *par_name(unsigned int par);

} // namespace trelbts
