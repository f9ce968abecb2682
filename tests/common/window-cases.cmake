# cmake -DSETUP=<file> -P window-cases.cmake, after each build of a window test binary. SETUP sets BINARY,
# LAUNCHER (the command that gives a run its own X server), ENV (var=value...), WORKDIR and OUT.
# Writes to OUT one ctest case for each test the binary lists, on a server of its own: the program's
# modules and settings are per process. The rows of a parameterised suite make one case: they may share
# what the suite sets up once (one window for every row).
cmake_minimum_required(VERSION 3.25)
include(${SETUP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENV} ${BINARY} --gtest_list_tests OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${rc}):\n${out}")
endif()
# A parameter printed with a semicolon or a bracket would split or join lines.
string(REPLACE ";" "," out "${out}")
string(REPLACE "[" "(" out "${out}")
string(REPLACE "]" ")" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(suite "")
set(cases "")
foreach(line ${lines})
  # "Suite." (a typed suite: "Suite/0.  # TypeParam = ..."), then "  Name" for each of its tests (a
  # parameterised one: "  Name/Row  # GetParam() = ...").
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite ${CMAKE_MATCH_1})
    string(FIND "${line}" "  # TypeParam = " rows)
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(name ${CMAKE_MATCH_1})
    string(FIND "${line}" "  # GetParam() = " row)
    if(rows GREATER -1 OR row GREATER -1)
      set(case "${suite}")
      set(filter "${suite}.*")
    else()
      set(case "${suite}.${name}")
      set(filter "${suite}.${name}")
    endif()
    if(NOT case IN_LIST cases)
      list(APPEND cases "${case}")
      set(filter_${case} "${filter}")
    endif()
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${BINARY} --gtest_list_tests: a line not understood: [${line}]")
  endif()
endforeach()
if(NOT cases)
  message(FATAL_ERROR "${BINARY} lists no tests:\n${out}")
endif()

set(script "# Made by window-cases.cmake from ${BINARY} --gtest_list_tests.\n")
foreach(case ${cases})
  set(command "")
  foreach(word ${LAUNCHER} ${BINARY} --gtest_filter=${filter_${case}})
    string(APPEND command " [==[${word}]==]")
  endforeach()
  string(APPEND script "add_test([==[${case}]==]${command})\n"
         "set_tests_properties([==[${case}]==] PROPERTIES LABELS xvfb ENVIRONMENT [==[${ENV}]==] "
         "WORKING_DIRECTORY [==[${WORKDIR}]==])\n")
endforeach()
file(WRITE ${OUT} "${script}")
