# SPDX-License-Identifier: MIT
# The tool's own sources; it takes the store's plain objects besides.
set(TRELBTS_TOOL_SOURCES
	${CMAKE_CURRENT_LIST_DIR}/main.cpp
	${CMAKE_CURRENT_LIST_DIR}/change_log.cpp
	${CMAKE_CURRENT_LIST_DIR}/provision.cpp)
