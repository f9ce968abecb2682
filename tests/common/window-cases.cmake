# cmake -DSETUP=<file> -P window-cases.cmake, after each build of a window test binary. SETUP sets BINARY,
# LAUNCHER (the command that gives a run its own X server), ENV (var=value...), WORKDIR, OUT and PREFIX
# (the binary's name and a dot, which starts every case's name).
# Writes to OUT one ctest case for each test the binary lists, on a server of its own: the program's
# modules and settings are per process. The rows of a parameterised suite make one case: they may share
# what the suite sets up once (one window for every row).
cmake_minimum_required(VERSION 3.25)
include(${SETUP})
include(${CMAKE_CURRENT_LIST_DIR}/list-tests.cmake)
rv_list_tests(${BINARY} "${ENV}" tests)
set(cases "")
foreach(test ${tests})
  if(DEFINED ROWS_OF_${test})
    set(case "${ROWS_OF_${test}}")
    set(filter "${case}.*")
  else()
    set(case "${test}")
    set(filter "${test}")
  endif()
  if(NOT case IN_LIST cases)
    list(APPEND cases "${case}")
    set(filter_${case} "${filter}")
  endif()
endforeach()

set(script "# Made by window-cases.cmake from ${BINARY} --gtest_list_tests.\n")
foreach(case ${cases})
  set(command "")
  foreach(word ${LAUNCHER} ${BINARY} --gtest_filter=${filter_${case}})
    string(APPEND command " [==[${word}]==]")
  endforeach()
  string(APPEND script "add_test([==[${PREFIX}${case}]==]${command})\n"
         "set_tests_properties([==[${PREFIX}${case}]==] PROPERTIES LABELS xvfb ENVIRONMENT [==[${ENV}]==] "
         "WORKING_DIRECTORY [==[${WORKDIR}]==])\n")
endforeach()
file(WRITE ${OUT} "${script}")
