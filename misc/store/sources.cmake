# SPDX-License-Identifier: MIT
# The store's sources, from the top layer down: the plain operations, and those that take
# talloc contexts.
set(TRELBTS_STORE_SOURCES
	${CMAKE_CURRENT_LIST_DIR}/trelbts_par_ops.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_run.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_lock.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_wait.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_write.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_read.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_file.cpp
	${CMAKE_CURRENT_LIST_DIR}/par_path.cpp
	${CMAKE_CURRENT_LIST_DIR}/trelbts_par.cpp
	${CMAKE_CURRENT_LIST_DIR}/get_value_string.cpp
	${CMAKE_CURRENT_LIST_DIR}/get_string_value.cpp)
set(TRELBTS_STORE_TALLOC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/trelbts_par_talloc.cpp)
