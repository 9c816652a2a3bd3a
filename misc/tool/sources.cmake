# SPDX-License-Identifier: MIT
# The tool's own sources; it takes the store's plain objects besides.
set(TRELBTS_TOOL_SOURCES
	# the entry point and the command line
	${CMAKE_CURRENT_LIST_DIR}/main.cpp
	${CMAKE_CURRENT_LIST_DIR}/options.cpp
	# what it says on stderr and how a run ends; what it prints of what it finds
	${CMAKE_CURRENT_LIST_DIR}/say.cpp
	${CMAKE_CURRENT_LIST_DIR}/printer.cpp
	# the board as data: -J and --prometheus
	${CMAKE_CURRENT_LIST_DIR}/data_printers.cpp
	${CMAKE_CURRENT_LIST_DIR}/json_out.cpp
	${CMAKE_CURRENT_LIST_DIR}/metrics.cpp
	${CMAKE_CURRENT_LIST_DIR}/text_out.cpp
	# the actions
	${CMAKE_CURRENT_LIST_DIR}/read_actions.cpp
	${CMAKE_CURRENT_LIST_DIR}/write_run.cpp
	${CMAKE_CURRENT_LIST_DIR}/signal_window.cpp
	# the provisioning file and the system log's records
	${CMAKE_CURRENT_LIST_DIR}/provision.cpp
	${CMAKE_CURRENT_LIST_DIR}/change_log.cpp)
