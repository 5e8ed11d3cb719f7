# Run as a script after a test program is built (vorla_add_test): lists the
# program's cases and writes OUT, which CTest reads, with one test per test
# suite: the suite's cases run in one process, so a few processes start
# instead of one per case. Each test runs its program with
# --gtest_filter=SUITE.*; its time limit is the cases' limit (CASE_TIMEOUT,
# which TestMain.cpp enforces per case) times their number, plus a margin for
# the process's start and end.
#
# Variables: PROGRAM (the test program), OUT, WORKING_DIRECTORY,
# CASE_TIMEOUT (seconds), ENVIRONMENT and LABELS (";"-separated, may be
# empty).
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: "Suite." lines, each followed by its cases indented by two
# spaces; typed and parameterised ones carry a "  # ..." comment.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

function(vorla_quote out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

vorla_quote(program "${PROGRAM}")
vorla_quote(directory "${WORKING_DIRECTORY}")
set(script "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "^DISABLED_" OR count_${suite} EQUAL 0)
    continue()
  endif()
  math(EXPR timeout "${count_${suite}} * ${CASE_TIMEOUT} + 60")
  vorla_quote(name "${suite}")
  vorla_quote(filter "--gtest_filter=${suite}.*")
  string(APPEND script "add_test(${name} ${program} ${filter})\n"
    "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${directory} TIMEOUT ${timeout}")
  if(ENVIRONMENT)
    vorla_quote(environment "${ENVIRONMENT}")
    string(APPEND script " ENVIRONMENT ${environment}")
  endif()
  if(LABELS)
    vorla_quote(labels "${LABELS}")
    string(APPEND script " LABELS ${labels}")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
