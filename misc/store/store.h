// SPDX-License-Identifier: MIT
// What the store's sources share: the stream owner and the parameter directory.
#pragma once

#include "stream.h"

#ifndef TRELBTS_PAR_DIR
#error "TRELBTS_PAR_DIR must name the parameter directory"
#endif

namespace trelbts {
inline constexpr char par_dir[] = TRELBTS_PAR_DIR;
}
