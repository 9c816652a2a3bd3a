/* SPDX-License-Identifier: MIT */
/* What the store's library exports: everything else stays hidden inside it. */
#ifndef TRELBTS_API_H
#define TRELBTS_API_H

#if defined(__GNUC__)
#define TRELBTS_API __attribute__((visibility("default")))
#else
#define TRELBTS_API
#endif

#endif
