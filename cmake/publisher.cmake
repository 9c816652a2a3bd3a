# SPDX-License-Identifier: MIT
# The metrics publisher, prometheus-textfile (it runs trelbts-util --prometheus and replaces
# a node exporter's textfile), and the systemd service and timer that run it every minute
# with their settings file. Built with the tool; the units are installed with
# TRELBTS_INSTALL_SYSTEMD, on by default where pkg-config knows systemd's unit directory.
if(NOT TRELBTS_BUILD_TOOL)
	return()
endif()

set(TRELBTS_PUBLISHER_TOOL "${CMAKE_INSTALL_FULL_BINDIR}/trelbts-util" CACHE STRING
	"The trelbts-util that prometheus-textfile runs")
if(NOT IS_ABSOLUTE "${TRELBTS_PUBLISHER_TOOL}" OR TRELBTS_PUBLISHER_TOOL MATCHES "[\"\\\\\n]")
	message(FATAL_ERROR "TRELBTS_PUBLISHER_TOOL must be an absolute path without a quote, "
		"a backslash or a newline, not '${TRELBTS_PUBLISHER_TOOL}'")
endif()

set(publisher_dir ${CMAKE_CURRENT_LIST_DIR}/../misc/publisher)
# A publisher TARGET that runs the trelbts-util at TOOL (the suite builds its own).
function(trelbts_add_publisher target tool)
	add_executable(${target} ${publisher_dir}/prometheus_textfile.cpp)
	target_compile_definitions(${target} PRIVATE TRELBTS_PUBLISHER_TOOL="${tool}")
	target_compile_options(${target} PRIVATE ${TRELBTS_CODE_OPTIONS})
	# Like the tool, it loads no library but libc.
	target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
trelbts_add_publisher(trelbts_prometheus_textfile "${TRELBTS_PUBLISHER_TOOL}")
set_target_properties(trelbts_prometheus_textfile PROPERTIES OUTPUT_NAME prometheus-textfile)

# The units name the publisher and the settings file where this build installs them.
set(publisher_libexec ${CMAKE_INSTALL_LIBEXECDIR}/trelbts-util)
set(TRELBTS_PUBLISHER_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/trelbts-util/prometheus-textfile)
set(TRELBTS_PUBLISHER_DEFAULTS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/trelbts-util-prometheus)
configure_file(${publisher_dir}/trelbts-util-prometheus.service.in trelbts-util-prometheus.service @ONLY)

pkg_get_variable(systemd_unit_dir systemd systemdsystemunitdir)
set(install_units OFF)
if(systemd_unit_dir)
	set(install_units ON)
endif()
option(TRELBTS_INSTALL_SYSTEMD "Install the metrics service, timer and settings file" ${install_units})
# systemd's own directory belongs to the prefix /usr; another prefix keeps the units under
# itself (systemd reads /usr/local/lib/systemd/system too), so that an install and its
# removal never touch the system's units.
set(TRELBTS_SYSTEMD_UNIT_DIR "" CACHE PATH
	"Where the units go (empty: systemd's own for the prefix /usr, else PREFIX/lib/systemd/system)")
set(unit_dir ${TRELBTS_SYSTEMD_UNIT_DIR})
if(NOT unit_dir AND CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND systemd_unit_dir)
	set(unit_dir ${systemd_unit_dir})
elseif(NOT unit_dir)
	set(unit_dir ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()

if(NOT TRELBTS_INSTALL)
	return()
endif()
# The publisher and the units name the paths of the prefix configured here: an install under
# another prefix (cmake --install --prefix) leaves them out and says so, so that no unit
# starts a program that is not there.
set(publisher_install [=[
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "@CMAKE_INSTALL_PREFIX@")
	message(STATUS "Left out: the metrics publisher and its units, built for the prefix "
		"@CMAKE_INSTALL_PREFIX@ (configure with -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX} for them)")
else()
	file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@publisher_libexec@" TYPE EXECUTABLE
		FILES "$<TARGET_FILE:trelbts_prometheus_textfile>")
	if(CMAKE_INSTALL_DO_STRIP)
		execute_process(COMMAND "@CMAKE_STRIP@"
			"$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@publisher_libexec@/prometheus-textfile")
	endif()
@units_install@endif()
]=])
set(units_install "")
if(TRELBTS_INSTALL_SYSTEMD)
	string(CONFIGURE [=[
	file(INSTALL DESTINATION "@unit_dir@" TYPE FILE FILES
		"@CMAKE_CURRENT_BINARY_DIR@/trelbts-util-prometheus.service"
		"@publisher_dir@/trelbts-util-prometheus.timer")
	file(INSTALL DESTINATION "@CMAKE_INSTALL_FULL_SYSCONFDIR@/default" TYPE FILE
		RENAME trelbts-util-prometheus FILES "@publisher_dir@/trelbts-util-prometheus.default")
]=] units_install @ONLY)
endif()
string(CONFIGURE "${publisher_install}" publisher_install @ONLY)
install(CODE "${publisher_install}")
