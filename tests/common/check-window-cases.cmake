# cmake -DBINARY=<test binary> -DSUITE=<suite> -DCASES=<a,b,...> -P check-window-cases.cmake
# Fails unless the binary's cases of the suite are exactly the ones that run each in a process of its own.
execute_process(COMMAND ${BINARY} --gtest_list_tests --gtest_filter=${SUITE}.* OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${rc}):\n${out}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(listed "")
foreach(line ${lines})
  # "  Name" under the "Suite." line; a parameterised name carries a "  # GetParam() = ..." comment.
  if(line MATCHES "^  ([A-Za-z0-9_/]+)")
    list(APPEND listed ${CMAKE_MATCH_1})
  endif()
endforeach()
string(REPLACE "," ";" cases "${CASES}")
set(missing ${listed})
list(REMOVE_ITEM missing ${cases})
set(extra ${cases})
list(REMOVE_ITEM extra ${listed})
if(missing OR extra)
  message(FATAL_ERROR "The ${SUITE} cases of the build and of ${BINARY} differ.\n"
                      "Not run on their own (written so that tests/CMakeLists.txt misses them): ${missing}\n"
                      "Run on their own but not in the binary: ${extra}")
endif()
list(LENGTH listed count)
message(STATUS "${count} ${SUITE} cases, each in its own process")
