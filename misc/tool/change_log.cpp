// SPDX-License-Identifier: MIT
#include "change_log.h"

#include <syslog.h>
#include <unistd.h>

namespace trelbts {

void change_log::stored(unsigned int par, const int_update &was, std::int32_t next, bool override)
{
	add({par, override ? LOG_WARNING : LOG_NOTICE, was.empty, was.value, next, 0});
}

void change_log::failed(unsigned int par, int rc) { add({par, LOG_ERR, false, 0, 0, rc}); }

void change_log::add(const entry &e)
{
	if (n_ < max)
		at_[n_++] = e;
}

void change_log::send() const
{
	if (n_ == 0)
		return;
	openlog("trelbts-util", LOG_PID, LOG_USER);
	const unsigned int uid = getuid();
	for (std::size_t i = 0; i < n_; ++i) {
		const entry &e = at_[i];
		const char *name = trelbts_par_names[e.par].name;
		const char *override = e.priority == LOG_WARNING ? ", override" : "";
		if (e.priority == LOG_ERR)
			syslog(e.priority, "%s: write failed, Error %d (uid %u)", name, e.rc, uid);
		else if (e.par == TRELBTS_PAR_KEY) // a secret's values never reach a log
			syslog(e.priority, "%s: changed%s (uid %u)", name, override, uid);
		else if (e.empty)
			syslog(e.priority, "%s: (empty) -> %d%s (uid %u)", name,
			       static_cast<int>(e.next), override, uid);
		else
			syslog(e.priority, "%s: %d -> %d%s (uid %u)", name, static_cast<int>(e.old),
			       static_cast<int>(e.next), override, uid);
	}
	closelog();
}

} // namespace trelbts
