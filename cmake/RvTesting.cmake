# rv_add_test(<name> SOURCES ... LAYER <foundation|raster|scene> [LIBS ...] [LABELS ...] [ENV ...])
# One GoogleTest binary; every test in it runs as its own CTest test. The layer picks the test main
# (which library's modules it starts). Tests labelled 'reader' also run in the sanitizer build; the
# others are skipped there.
# Each binary also runs whole and shuffled (label 'whole') with the seed RV_SHUFFLE_SEED.
include(GoogleTest)
find_package(GTest REQUIRED)
set(RV_SHUFFLE_SEED 2026 CACHE STRING "Seed of the shuffled whole-binary test runs")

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
  # Committed fixtures are found by absolute path: __FILE__ is relative under the compiler cache's base
  # folder, and tests run in a sandbox folder.
  target_compile_definitions(${name} PRIVATE RV_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # The environment goes through env(1) as the tests' launcher: list-valued test properties do not
  # survive test discovery. One label per test binary for the same reason.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;ASAN_OPTIONS=detect_leaks=0;${T_ENV}")
  set(label "${T_LABELS}")
  if(NOT label)
    set(label "unit")
  endif()
  # NO_PRETTY_VALUES: test names carry the row name, not the parameter's bytes (which hold addresses
  # and change from build to build).
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS "${label}" DISCOVERY_TIMEOUT 60)
  # The whole binary once more in one process, shuffled: a test that leans on what another left behind
  # (module state, GL names, settings files) fails here. The seed is fixed so that a failure repeats;
  # GoogleTest prints it.
  add_test(NAME ${name}.WholeShuffled
           COMMAND /usr/bin/env ASAN_OPTIONS=detect_leaks=0 ${T_ENV} $<TARGET_FILE:${name}>
                   --gtest_shuffle --gtest_random_seed=${RV_SHUFFLE_SEED})
  set_tests_properties(${name}.WholeShuffled PROPERTIES LABELS whole)
endfunction()
