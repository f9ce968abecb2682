# Included by the window case scripts. rv_list_tests(<binary> <env> <out>) runs <binary> --gtest_list_tests
# (with the var=value list <env>) and sets <out> to its tests, "Suite.Name" each, and ROWS_OF_<Suite.Name>
# to the suite when the test is a row of a parameterised or typed suite: such rows may share what the
# suite sets up once (one window for every row), so they make one case.
function(rv_list_tests binary env out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${binary} --gtest_list_tests OUTPUT_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${binary} --gtest_list_tests failed (${rc}):\n${text}")
  endif()
  # A parameter printed with a semicolon or a bracket would split or join lines.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(tests "")
  foreach(line ${lines})
    # "Suite." (a typed suite: "Suite/0.  # TypeParam = ..."), then "  Name" for each of its tests (a
    # parameterised one: "  Name/Row  # GetParam() = ...").
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(suite ${CMAKE_MATCH_1})
      string(FIND "${line}" "  # TypeParam = " rows)
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
      set(test "${suite}.${CMAKE_MATCH_1}")
      list(APPEND tests "${test}")
      string(FIND "${line}" "  # GetParam() = " row)
      if(rows GREATER -1 OR row GREATER -1)
        set(ROWS_OF_${test} "${suite}" PARENT_SCOPE)
      endif()
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${binary} --gtest_list_tests: a line not understood: [${line}]")
    endif()
  endforeach()
  if(NOT tests)
    message(FATAL_ERROR "${binary} lists no tests:\n${text}")
  endif()
  set(${out} "${tests}" PARENT_SCOPE)
endfunction()
