// SPDX-License-Identifier: MIT
// The printers of the board as data: with -J, one JSON object, printed when the run's locks
// are released; with --prometheus, the metrics. Both print nothing until then.
#pragma once

#include <cstddef>

#include "printer.h"
#include "results.h"

namespace trelbts {

class json_printer final : public printer {
public:
	void begin(run_of what, bool dry_run) override;
	void value(unsigned int par, std::int32_t v) override;
	void unreadable(unsigned int par, int rc) override;
	void differs(unsigned int par, std::int32_t want, std::int32_t have) override;
	void changed(change c, unsigned int par, std::int32_t v) override;
	void refused(unsigned int par, std::int32_t want, std::int32_t have) override;
	void failed(unsigned int par, int rc, bool holds_new) override;
	void end() override;
	void version(const char *version, const char *dir) override;

private:
	run_of what_ = run_of::read;
	bool dry_run_ = false;
	// A read run's findings, or a check's (its differences and its unreadable ones), or a
	// write run's.
	reading read_[TRELBTS_PAR_COUNT];
	comparison checked_[TRELBTS_PAR_COUNT];
	std::size_t n_ = 0;
	changes changes_;
};

class metrics_printer final : public printer {
public:
	void value(unsigned int par, std::int32_t v) override;
	void unreadable(unsigned int par, int rc) override;
	void end() override;

private:
	reading read_[TRELBTS_PAR_COUNT];
	std::size_t n_ = 0;
};

} // namespace trelbts
