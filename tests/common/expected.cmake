# SPDX-License-Identifier: MIT
# The directory of expected outputs (expected.h), a library that the test programs link: the
# files under tests/expected/, unless TRELBTS_EXPECTED_DIR names another directory at run time.
include_guard(GLOBAL)
add_library(trelbts_test_expected STATIC ${CMAKE_CURRENT_LIST_DIR}/expected.cpp)
target_include_directories(trelbts_test_expected PUBLIC ${CMAKE_CURRENT_LIST_DIR})
cmake_path(SET expected_dir NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../expected")
target_compile_definitions(trelbts_test_expected PRIVATE
	TRELBTS_EXPECTED_SOURCE_DIR="${expected_dir}")
target_link_libraries(trelbts_test_expected PUBLIC GTest::gtest)

# Links it into each of the programs named that this build makes.
function(trelbts_link_expected)
	foreach(t ${ARGN})
		if(TARGET ${t})
			target_link_libraries(${t} PRIVATE trelbts_test_expected)
		endif()
	endforeach()
endfunction()
