# rv_add_test(<name> SOURCES ... LAYER <foundation|raster|scene> [APPLICATION <source>] [LIBS ...] [LABELS ...]
#             [ENV ...])
# One GoogleTest binary; every test in it runs as its own CTest test, named after the binary
# (test_modelio.Suite.Test), so that ctest -R '^test_modelio\.' picks one binary's tests. The layer
# picks the test main (which library's modules it starts); APPLICATION the source of the binary's one set-up
# (common/TestBinary.h; none beyond the modules by default). Binaries labelled 'reader' are the only ones the
# sanitizer build makes (RV_READER_TESTS_ONLY); scripts/test runs them there whole.
# Each binary also runs whole and shuffled (label 'whole', see rv_add_whole_runs).
include(GoogleTest)
find_package(GTest REQUIRED)
# rv_test_compile_options(<target>...): how test code is compiled. The libraries under test keep the build
# type's flags; the test code itself (gtest's macros, Boost.Geometry and Qt references instantiated in
# every file) took three quarters of a cold build at -O2 -g and gets -Og with line tables only (-g1),
# which still gives file and line in sanitizer reports and backtraces. RV_TEST_FULL_DEBUG=ON keeps the
# build type's flags, for stepping through a test with its variables.
option(RV_TEST_FULL_DEBUG "Compile test code with the build type's optimisation and full debug info" OFF)
function(rv_test_compile_options)
  if(RV_TEST_FULL_DEBUG)
    return()
  endif()
  # The sanitizer build watches the libraries under test (and the tests' calls into them); the test code
  # itself, instrumented, took half of that build's time and is run unsanitized by the main build.
  if(RV_SANITIZE)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -fno-sanitize=all -O0 -g1)
      # The allocator is the sanitizer's all the same (tests/common/Sanitizer.h).
      target_compile_definitions(${target} PRIVATE RV_ADDRESS_SANITIZER=1)
    endforeach()
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og> $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endforeach()
endfunction()
# What every test process gets: no leak report (Mesa's driver keeps memory to the end), and one shader
# cache for the build, so that llvmpipe compiles a shader once rather than once a process (the sandbox
# each process makes itself has an empty cache folder of its own).
set(RV_TEST_ENV ASAN_OPTIONS=detect_leaks=0 MESA_SHADER_CACHE_DIR=${PROJECT_BINARY_DIR}/mesa-shader-cache)

# rv_add_whole_runs(<target> [<launcher>...]): the whole binary in one process, shuffled, so that a test
# that leans on what another left behind (module state, GL state, settings files, program folders)
# fails. One run (<target>.WholeShuffled) with a seed GoogleTest draws from the clock: each run tries a
# new order, where a fixed seed would try the same one every time. The seed is the first line of the
# run's output and, when the order fails, the last (the test main); --gtest_random_seed=<seed> or
# scripts/test-orders <seed> runs that order again.
function(rv_add_whole_runs target)
  add_test(NAME ${target}.WholeShuffled COMMAND ${ARGN} $<TARGET_FILE:${target}> --gtest_shuffle --gtest_random_seed=0)
  # The longest tests: a high cost lets ctest start them first instead of last.
  set_tests_properties(${target}.WholeShuffled PROPERTIES LABELS whole COST 1000)
endfunction()

function(rv_add_test name)
  cmake_parse_arguments(T "" "LAYER;APPLICATION" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_SOURCES OR (RV_READER_TESTS_ONLY AND NOT "reader" IN_LIST T_LABELS))
    return()
  endif()
  if(NOT T_LAYER)
    set(T_LAYER foundation)
  endif()
  if(NOT T_APPLICATION)
    set(T_APPLICATION ${PROJECT_SOURCE_DIR}/tests/common/NoApplication.cpp)
  endif()
  add_executable(${name} ${T_SOURCES} ${T_APPLICATION})
  rv_test_compile_options(${name})
  if("Qt6::Widgets" IN_LIST T_LIBS)
    rv_precompile(${name} TEST QT)
  else()
    rv_precompile(${name} TEST)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} rv_testmain_${T_LAYER} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # The environment goes through env(1) as the tests' launcher: list-valued test properties do not
  # survive test discovery. One label per test binary for the same reason.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;${RV_TEST_ENV};${T_ENV}")
  set(label "${T_LABELS}")
  if(NOT label)
    set(label "unit")
  endif()
  # NO_PRETTY_VALUES: test names carry the row name, not the parameter's bytes (which hold addresses
  # and change from build to build).
  gtest_discover_tests(${name} NO_PRETTY_VALUES TEST_PREFIX "${name}." PROPERTIES LABELS "${label}"
                       DISCOVERY_TIMEOUT 60)
  rv_add_whole_runs(${name} /usr/bin/env ${RV_TEST_ENV} ${T_ENV})
endfunction()
