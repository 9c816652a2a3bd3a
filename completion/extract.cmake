# SPDX-License-Identifier: MIT
# Writes the bash completion from its template with the tool's options and the catalogue's
# names as they stand in the sources, so that there is no second list to keep up to date.
#   cmake -DPAR_SRC=... -DUTIL_SRC=... -DTEMPLATE=... -DOUTPUT=... -P extract.cmake
file(READ "${PAR_SRC}" par)
file(READ "${UTIL_SRC}" util)

# Catalogue rows: {{TRELBTS_PAR_..., "name"}, kind}
string(REGEX MATCHALL "{{TRELBTS_PAR_[A-Z0-9_]+, *\"[^\"]+\"}" rows "${par}")
set(names "")
foreach(r IN LISTS rows)
	string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" n "${r}")
	list(APPEND names "${n}")
endforeach()

# The long options: rows {"name", has_arg, ...} of the long_options table.
string(REGEX MATCH "long_options\\[\\] = {[^;]*};" table "${util}")
string(REGEX MATCHALL "{\"[^\"]+\", *[a-z_]+_argument" rows "${table}")
set(long "")
set(long_arg "")
foreach(r IN LISTS rows)
	string(REGEX REPLACE "{\"([^\"]+)\".*" "\\1" n "${r}")
	# A one-letter row only settles an abbreviation (--v): nothing to offer.
	if(n MATCHES "^.$")
		continue()
	endif()
	list(APPEND long "--${n}")
	if(r MATCHES "required_argument$")
		list(APPEND long_arg "--${n}")
	endif()
endforeach()

# The short options: getopt_long's option string, a letter with ':' taking an argument.
string(REGEX MATCH "getopt_long\\([^,]+,[^,]+, *\"([^\"]*)\"" m "${util}")
set(optstring "${CMAKE_MATCH_1}")
set(short "")
set(short_arg "")
string(LENGTH "${optstring}" len)
set(i 0)
while(i LESS len)
	string(SUBSTRING "${optstring}" ${i} 1 c)
	math(EXPR i "${i} + 1")
	if(c STREQUAL ":")
		continue()
	endif()
	list(APPEND short "-${c}")
	string(SUBSTRING "${optstring}:" ${i} 2 next)
	if(next MATCHES "^:[^:]")
		list(APPEND short_arg "-${c}")
	endif()
endwhile()

foreach(v names long short)
	if(NOT ${v})
		message(FATAL_ERROR "No ${v} found in the sources: has the table's form changed?")
	endif()
endforeach()

list(JOIN names " " TRELBTS_NAMES)
list(JOIN long " " TRELBTS_LONG)
list(JOIN long_arg " " TRELBTS_LONG_ARG)
list(JOIN short " " TRELBTS_SHORT)
list(JOIN short_arg " " TRELBTS_SHORT_ARG)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
