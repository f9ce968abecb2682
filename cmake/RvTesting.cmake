# rv_add_test(<name> SOURCES ... LAYER <foundation|raster|scene> [LIBS ...] [LABELS ...] [ENV ...])
# One GoogleTest binary; every test in it runs as its own CTest test. The layer picks the test main
# (which library's modules it starts). Tests labelled 'reader' also run in the sanitizer build; the
# others are skipped there.
include(GoogleTest)
find_package(GTest REQUIRED)

function(rv_add_test name)
  cmake_parse_arguments(T "" "LAYER" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_SOURCES OR (RV_READER_TESTS_ONLY AND NOT "reader" IN_LIST T_LABELS))
    return()
  endif()
  if(NOT T_LAYER)
    set(T_LAYER foundation)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} rv_testmain_${T_LAYER} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set(props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;${T_ENV}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()
