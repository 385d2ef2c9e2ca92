# Run by ctest (a test include file of each test executable's folder, written
# by korvane_test): registers the executable's tests with ctest, one process
# per suite. A suite's tests then share one process and its fresh home folder,
# which saves the start and end of a process per test (a sanitizer process
# costs about 0.06 s). Tests that need a process of their own are registered
# one a process: those of an executable marked so (KV_EACH: it replaces the
# allocation functions), and those of the suites matching KV_OWN (the ones that
# start the program or a child under a real X server: run one at a time within
# a suite they would wait for each other).
#
# In: KV_EXE (the test executable), KV_DIR (working folder), KV_TIMEOUT
# (seconds, per registered test), KV_OWN (a regular expression of suite names),
# KV_EACH (true: every test in its own process), KV_LIST (where the list of
# tests is kept between runs), KV_SERIAL (a regular expression of the tests
# that run with no other test beside them).

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${KV_EXE}")
  # Not built yet: ctest reports the one test that cannot start.
  add_test("${KV_EXE}.missing" "${KV_EXE}")
  cmake_policy(POP)
  return()
endif()
if(NOT EXISTS "${KV_LIST}" OR "${KV_EXE}" IS_NEWER_THAN "${KV_LIST}")
  execute_process(COMMAND "${KV_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${KV_DIR}"
                  OUTPUT_VARIABLE listed
                  RESULT_VARIABLE rc
                  TIMEOUT 60)
  if(NOT rc EQUAL 0)
    add_test("${KV_EXE}.list" "${KV_EXE}" --gtest_list_tests)
    cmake_policy(POP)
    return()
  endif()
  file(WRITE "${KV_LIST}" "${listed}")
else()
  file(READ "${KV_LIST}" listed)
endif()

string(REPLACE ";" "\\;" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  # "Suite.  # TypeParam = ..." and "  Test  # GetParam() = ...": the comments go.
  string(REGEX REPLACE "[ ]+#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  (.+)$")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    if(KV_EACH OR (KV_OWN AND suite MATCHES "${KV_OWN}"))
      set(name "${suite}.${test}")
      add_test("${name}" "${KV_EXE}" "--gtest_filter=${name}")
      set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KV_DIR}" TIMEOUT ${KV_TIMEOUT}
                           SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test")
      if(KV_SERIAL AND name MATCHES "${KV_SERIAL}")
        set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
      endif()
    elseif(NOT suite IN_LIST suites)
      list(APPEND suites "${suite}")
    endif()
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  set(name "${suite}.*")
  add_test("${name}" "${KV_EXE}" "--gtest_filter=${name}")
  # A suite's time is the sum of its tests': the limit is the executable's per
  # test limit, twice.
  math(EXPR limit "${KV_TIMEOUT} * 2")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KV_DIR}" TIMEOUT ${limit})
endforeach()
cmake_policy(POP)
