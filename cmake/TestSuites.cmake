# Registers a GoogleTest program with ctest one suite a test: each suite runs in a process of its
# own, its tests one after another in that process. A process of an instrumented test program costs
# seconds before its first test (the sanitizers' start and the leak scan at its end), so one process
# a test made the suite mostly start-up on a small machine. A suite's cost is its number of tests,
# so ctest starts the largest first.
#
#   nrv_add_test_suites(TARGET target [ENVIRONMENT "A=1;B=2"] [TIMEOUT seconds] [ISOLATED suite...])
#
# The tests of an ISOLATED suite each keep a process of their own, for tests that see what the
# process did before them (the real scheduler's workers, say).
#
# The suites are listed after each link of the program (as gtest_discover_tests does), so a new test
# needs no configure step.
set(NRV_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(nrv_add_test_suites)
  cmake_parse_arguments(S "" "TARGET;TIMEOUT" "ENVIRONMENT;ISOLATED" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 900)
  endif()
  list(JOIN S_ENVIRONMENT "<SEP>" environment)
  list(JOIN S_ISOLATED "<SEP>" isolated)
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${S_TARGET}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${S_TARGET}_suites_include.cmake")
  add_custom_command(TARGET ${S_TARGET} POST_BUILD
    BYPRODUCTS "${listing}"
    COMMAND "${CMAKE_COMMAND}"
      -D "PROGRAM=$<TARGET_FILE:${S_TARGET}>"
      -D "PREFIX=${S_TARGET}"
      -D "OUTPUT=${listing}"
      -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
      -D "ENVIRONMENT=${environment}"
      -D "TIMEOUT=${S_TIMEOUT}"
      -D "ISOLATED=${isolated}"
      -P "${NRV_TEST_SUITES_SCRIPT}"
    VERBATIM)
  file(WRITE "${include}"
    "if(EXISTS \"${listing}\")\n"
    "  include(\"${listing}\")\n"
    "else()\n"
    "  add_test(${S_TARGET}_NOT_BUILT ${S_TARGET}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
