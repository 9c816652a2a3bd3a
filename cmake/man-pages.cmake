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

# What each parameter is and who writes it, by name: the page's text, which the catalogue
# does not hold. A catalogue row without one stops the configuration. Who writes it is one
# of the writers below.
set(trelbts_man_about
	"temp-supply-max|the highest temperature of the power supply|limit"
	"temp-soc-max|the highest temperature of the system on chip|limit"
	"temp-fpga-max|the highest temperature of the FPGA|limit"
	"temp-rmsdet-max|the highest temperature of the RMS detector|limit"
	"temp-ocxo-max|the highest temperature of the OCXO, the board's oven-controlled oscillator|limit"
	"temp-tx-max|the highest temperature of the transmitter|limit"
	"temp-pa-max|the highest temperature of the power amplifier|limit"
	"volt-supply-max|the highest supply voltage|limit"
	"pwr-supply-max|the highest power the board draws from its supply|limit"
	"pwr-pa-max|the highest output power of the power amplifier|limit"
	"vswr-max|the highest VSWR at the antenna port|limit"
	"gps-fix|the GPS fix that the board's programs keep|gps"
	"serial-nr|the board's serial number|factory"
	"hours-running|the hours the board has run|counter"
	"boot-count|the times the board has started|counter"
	"key|the board's key|key")

# Who writes a parameter, by writer, in OUT.
function(trelbts_man_writer writer out)
	if(writer STREQUAL "limit")
		string(CONCAT t "A limit: the factory writes it once\n.Pq Fl f ,\n"
			"in whatever unit the board's class uses (nothing on the board says which).\n")
	elseif(writer STREQUAL "factory")
		string(CONCAT t "The factory writes it once\n.Pq Fl f .\n")
	elseif(writer STREQUAL "counter")
		string(CONCAT t "The board's programs count it up with\n.Fn trelbts_par_add_int ;\n"
			"the factory may set where it starts while it holds an erased pattern.\n")
	elseif(writer STREQUAL "gps")
		string(CONCAT t "The board's programs write it with\n.Fn trelbts_par_set_gps_fix ;\n"
			"a fresh board holds an erased pattern.\n")
	elseif(writer STREQUAL "key")
		string(CONCAT t "The factory writes it once, with\n.Fl f\nfrom standard input (see\n"
			".Sx SECURITY ) .\n")
	else()
		message(FATAL_ERROR "The manual page does not say who writes a parameter of '${writer}'")
	endif()
	set(${out} "${t}" PARENT_SCOPE)
endfunction()

# What a parameter of KIND holds and how the tool reads it, in OUT.
function(trelbts_man_kind kind out)
	set(erased "erased: \\-1, 255 or 65535.\n")
	if(kind STREQUAL "integer")
		string(CONCAT t "An int32 in decimal text; " "${erased}")
	elseif(kind STREQUAL "gps_fix")
		string(CONCAT t "A\n.Vt long\nin decimal text, 32 bits on the board; " "${erased}"
			"The tool reads it as an int32, as it reads every parameter: on the board,\n"
			"where a\n.Vt long\nhas 32 bits too, that is every value; a value past the\n"
			"int32 range, which a 64\\-bit program may write, reads as\n.Dq Error \\-5 .\n"
			"Not listed by\n.Fl h .\n")
	elseif(kind STREQUAL "raw")
		string(CONCAT t "Bytes to the store, which moves them with\n.Fn trelbts_par_get_buf\n"
			"and\n.Fn trelbts_par_set_buf ;\n"
			"the tool reads and writes it as a decimal int32, as every parameter, so that\n"
			"one line of a provisioning file sets it; " "${erased}"
			"Bytes written by\n.Fn trelbts_par_set_buf\nthat are no decimal number read as\n"
			".Dq Error \\-5 :\nthe file holds no number\n.Pq Er EIO .\n"
			"Not listed by\n.Fl h .\n")
	else()
		message(FATAL_ERROR "The manual page does not say what a ${kind} parameter is")
	endif()
	set(${out} "${t}" PARENT_SCOPE)
endfunction()

# The item of parameter NAME, of KIND, in OUT: what it is, its kind and erased patterns, and
# who writes it.
function(trelbts_man_item name kind out)
	set(about "")
	foreach(a IN LISTS trelbts_man_about)
		if(a MATCHES "^${name}\\|([^|]+)\\|([a-z]+)$")
			set(about "${CMAKE_MATCH_1}")
			set(writer "${CMAKE_MATCH_2}")
		endif()
	endforeach()
	if(about STREQUAL "")
		message(FATAL_ERROR "The manual page does not say what '${name}' is: add it to trelbts_man_about")
	endif()
	string(SUBSTRING "${about}" 0 1 first)
	string(TOUPPER "${first}" first)
	string(SUBSTRING "${about}" 1 -1 rest)
	trelbts_man_kind(${kind} k)
	trelbts_man_writer(${writer} w)
	set(${out} ".It Cm ${name}\n${first}${rest}.\n${k}${w}" PARENT_SCOPE)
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
# catalogue in SOURCE: {{TRELBTS_PAR_..., "name"}, value_kind::KIND}.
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
		trelbts_man_item(${name} ${kind} item)
		string(APPEND items "${item}")
	endforeach()
	set(${out} ".Bl -tag -width ${width}\n${items}.El" PARENT_SCOPE)
endfunction()
