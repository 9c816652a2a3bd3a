# SPDX-License-Identifier: MIT
# What the manual pages take from the build when it is configured: its waits in words and
# the list of parameters, read from the catalogue in the store's source, so that a page
# writes neither by hand.

# A wait of MS milliseconds as the pages write it, in OUT: whole seconds in seconds, the
# number and its unit kept on one line.
function(trelbts_man_duration ms out)
	math(EXPR s "${ms} / 1000")
	math(EXPR rest "${ms} % 1000")
	if(rest)
		set(text "${ms}\\~ms")
	elseif(s EQUAL 1)
		set(text "1\\~second")
	else()
		set(text "${s}\\~seconds")
	endif()
	set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The catalogue's rows in SOURCE, in its order, each "NAME|KIND", in ROWS_OUT.
function(trelbts_catalogue_rows source rows_out)
	file(READ "${source}" text)
	string(REGEX MATCH "catalogue\\[\\] = {[^;]*};" table "${text}")
	string(REGEX MATCHALL "TRELBTS_PAR_[A-Z0-9_]+, *\"[^\"]+\"}, *value_kind::[a-z_]+"
		rows "${table}")
	if(NOT rows)
		message(FATAL_ERROR "No catalogue rows found in ${source}: has the table's form changed?")
	endif()
	set(out "")
	foreach(r IN LISTS rows)
		string(REGEX REPLACE ".*\"([^\"]+)\".*::([a-z_]+)$" "\\1|\\2" row "${r}")
		list(APPEND out "${row}")
	endforeach()
	set(${rows_out} "${out}" PARENT_SCOPE)
endfunction()

# How many of the catalogue's rows in SOURCE are integers, in OUT: what the texts count.
function(trelbts_catalogue_int_count source out)
	trelbts_catalogue_rows("${source}" rows)
	list(FILTER rows INCLUDE REGEX "[|]integer$")
	list(LENGTH rows n)
	set(${out} ${n} PARENT_SCOPE)
endfunction()

# The mdoc list of every parameter, in catalogue order, in OUT, from the rows of the
# catalogue in SOURCE: {{TRELBTS_PAR_..., "name"}, value_kind::KIND}. The integers are
# what -h lists; the others say what they are.
function(trelbts_man_parameters source out)
	trelbts_catalogue_rows("${source}" rows)
	set(width "")
	set(items "")
	foreach(r IN LISTS rows)
		string(REPLACE "|" ";" row "${r}")
		list(GET row 0 name)
		list(GET row 1 kind)
		string(LENGTH "${name}" n)
		string(LENGTH "${width}" w)
		if(n GREATER w)
			set(width "${name}")
		endif()
		string(APPEND items ".It Cm ${name}\n")
		if(kind STREQUAL "gps_fix")
			string(APPEND items "the GPS fix, a\n.Vt long\nto the store; not listed by\n.Fl h\n")
		elseif(kind STREQUAL "raw")
			string(APPEND items "raw bytes to the store; not listed by\n.Fl h\n")
		elseif(NOT kind STREQUAL "integer")
			message(FATAL_ERROR "The manual page does not say what a ${kind} parameter is")
		endif()
	endforeach()
	set(${out} ".Bl -tag -width ${width} -compact\n${items}.El" PARENT_SCOPE)
endfunction()
