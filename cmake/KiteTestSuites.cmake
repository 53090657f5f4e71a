# Run after a test program links: lists its test suites and cases (their
# number, and their names for programs run a case per process) into
# SUITES_FILE, which the program's CTest include file reads. One CTest test per
# suite instead of per case: under the sanitizers a process's start and its
# leak check at exit cost more than most cases, and each case still prints its
# own result in the suite's output.
#   -D EXE=program -D SUITES_FILE=out.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(names "")
set(cases 0)
set(suite "")
foreach(line IN LISTS lines)
  # "Suite.  # TypeParam = ..." starts a suite; "  Case  # GetParam() = ..." is one of its cases.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$")
    # A failed MATCHES clears CMAKE_MATCH_1: keep the name before testing more.
    set(case "${CMAKE_MATCH_1}")
    if(NOT suite STREQUAL "" AND NOT suite MATCHES "^DISABLED_" AND NOT case MATCHES "^DISABLED_")
      math(EXPR cases "${cases} + 1")
      list(APPEND names "${suite}.${case}")
    endif()
  endif()
endforeach()
file(WRITE "${SUITES_FILE}.new"
  "set(KITE_SUITES [==[${suites}]==])\nset(KITE_CASE_NAMES [==[${names}]==])\nset(KITE_CASES ${cases})\n")
file(COPY_FILE "${SUITES_FILE}.new" "${SUITES_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${SUITES_FILE}.new")
