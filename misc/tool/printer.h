// SPDX-License-Identifier: MIT
// How what an action finds reaches stdout. An action hands each finding to its printer in
// the order it finds them, then says when the run's locks are released (and its records
// not yet sent); the printer chooses the form. Another form of output is another printer:
// the actions stay as they are. Errors and refusals on stderr are the action's own (say.h),
// the same whatever the printer.
#pragma once

#include <cstdint>

#include "trelbts_inner.h"

namespace trelbts {

// What a run is, told before its first finding.
enum class run_of {
	read,  // one parameter by name
	dump,  // the board's parameters, --all
	check, // the board against a provisioning file
	write, // one parameter by name, -w
	file,  // the values of a provisioning file
};

// What a write run does with one of its values.
enum class change { written, would_write, unchanged };

// The board-wide actions never show a secret's values, which a caller who guesses one would
// learn and a factory log would keep; a read or a write that names it shows them.
inline bool secret(run_of what, unsigned int par)
{
	return is_secret(par) && (what == run_of::check || what == run_of::file);
}

// Every finding has a default that prints nothing, so that a form needs only what it shows.
// (No pure virtual and no virtual destructor: the tool takes nothing from libstdc++.)
class printer {
public:
	// Before any finding; dry_run for a write or file run that writes nothing.
	virtual void begin(run_of what, bool dry_run);
	// A value read.
	virtual void value(unsigned int par, std::int32_t v);
	// A parameter that could not be read (for a write run: opened, locked or read before
	// any write), with the code its error line gave.
	virtual void unreadable(unsigned int par, int rc);
	// A line of a check whose parameter holds another value.
	virtual void differs(unsigned int par, std::int32_t want, std::int32_t have);
	// A value of a write run: stored, to be stored in a dry run, or held already.
	virtual void changed(change c, unsigned int par, std::int32_t v);
	// A value of a write run that the guard refuses, with the value the parameter holds.
	virtual void refused(unsigned int par, std::int32_t want, std::int32_t have);
	// A write that failed, with its code, and whether the file holds the new value now.
	virtual void failed(unsigned int par, int rc, bool holds_new);
	// The run's locks are released; its records are not sent yet.
	virtual void end();
	// -V: the version and the parameter directory built in.
	virtual void version(const char *version, const char *dir);

protected:
	~printer() = default;
};

// The tool's lines, each out as soon as it is true. quiet (-q) leaves out the lines that
// say what a write or a check did or found; what a read prints stays.
class line_printer final : public printer {
public:
	explicit line_printer(bool quiet) : quiet_(quiet) {}
	void begin(run_of what, bool dry_run) override;
	void value(unsigned int par, std::int32_t v) override;
	void differs(unsigned int par, std::int32_t want, std::int32_t have) override;
	void changed(change c, unsigned int par, std::int32_t v) override;
	void version(const char *version, const char *dir) override;

private:
	bool quiet_;
	run_of what_ = run_of::read;
};

} // namespace trelbts
