# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order,
# but the ones named after EXCLUDE. Targets may link to targets of folders
# added later: CMake resolves them at generate time.
function(vorla_add_subdirectories dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(path ${CMAKE_SOURCE_DIR}/${dir}/${child})
    if(child IN_LIST A_EXCLUDE)
      continue()
    endif()
    if(IS_DIRECTORY ${path} AND EXISTS ${path}/CMakeLists.txt)
      add_subdirectory(${path} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# Test targets and benchmarks are named after their folder: below tests/ or
# bench/, with "/" as "_", then an optional word or two, then "_tests" or
# "_bench" (tests/platform/photos: platform_photos_tests,
# platform_photos_scan_tests; bench/sorting: sorting_bench). Stops the
# configuration with the rule when NAME (of the folder DIR, by default the
# current one) breaks it.
function(vorla_check_target_name name kind)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(dir ${ARGV2})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/${kind} ${dir})
  string(REPLACE "/" "_" prefix "${folder}")
  if(kind STREQUAL "tests")
    set(suffix tests)
  else()
    set(suffix bench)
  endif()
  if(NOT name MATCHES "^${prefix}(_[a-z0-9]+)*_${suffix}$")
    message(FATAL_ERROR "${kind}/${folder}: the target ${name} must be named "
      "${prefix}_${suffix} or ${prefix}_WHAT_${suffix} (lower case, see cmake/VorlaHelpers.cmake)")
  endif()
endfunction()

# In the sanitizer build of the tests the test and benchmark programs' own
# sources compile without optimisation: they are the scaffolding around the
# code under test, which keeps -O1, and unoptimised they compile in about
# half the time.
function(vorla_compile_unoptimised target)
  if(VORLA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# How long one test case may run before CTest stops it (the ThreadSanitizer
# build, several times slower, raises it).
set(VORLA_TEST_TIMEOUT 120 CACHE STRING "Seconds one test case may run")

# The test programs of the code that runs on several threads. The
# ThreadSanitizer build (scripts/check-threads.sh) builds only these, through
# the target vorla_threaded_tests, and runs their cases (the CTest label
# "threads").
set(VORLA_THREADED_TESTS
  platform_dispatch_tests
  features_mobilenet_tests
  library_tests
  platform_photos_tests
  platform_imagemanager_tests
  platform_imagemanager_cache_tests
  model_record_tests
  model_delegate_tests
  library_save_tests
  mapscreen_controller_tests
  mapview_cache_tests
  mapview_view_tests
  platform_ui_library_tests
  platform_ui_picker_tests
  grid_search_tests
  grid_export_tests
  viewer_export_tests)

# vorla_add_test(NAME SOURCES... LIBS ... [TIMEOUT SECONDS] [EACH_CASE]):
# one GoogleTest executable. CTest runs each of its test suites as one test
# (named after the suite; a parameterised suite by its name generator) in a
# process of its own, since starting a sanitizer build of a program that links
# Qt costs about a second; TIMEOUT limits every case (TestMain.cpp stops the
# process and names the case that ran too long). With
# -DVORLA_TEST_EACH_CASE=ON, CTest runs every case as a test of its own
# instead (ctest -R Suite.Case); EACH_CASE does so for one program whose cases
# need a process each (state read once per process). Tests run on Qt's offscreen platform with a
# private settings file and data folder, so they never touch the user's
# (TestMain.cpp).
option(VORLA_TEST_EACH_CASE "One CTest test per test case instead of per test suite" OFF)
function(vorla_add_test name)
  cmake_parse_arguments(T "EACH_CASE" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  vorla_check_target_name(${name} tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${VORLA_TEST_TIMEOUT})
  elseif(T_TIMEOUT LESS VORLA_TEST_TIMEOUT)
    set(T_TIMEOUT ${VORLA_TEST_TIMEOUT})
  endif()
  set(labels "")
  if(name IN_LIST VORLA_THREADED_TESTS)
    set(labels threads)
  endif()
  add_executable(${name} ${T_SOURCES})
  vorla_compile_unoptimised(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vorla_test_main)
  set(environment QT_QPA_PLATFORM=offscreen VORLA_TEST_CASE_TIMEOUT=${T_TIMEOUT})
  if(VORLA_TEST_EACH_CASE OR T_EACH_CASE)
    if(labels)
      set(labels LABELS ${labels})
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen ${labels})
    return()
  endif()
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS \"${suites}\")\n"
    "  include(\"${suites}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
            -D PROGRAM=$<TARGET_FILE:${name}>
            -D OUT=${suites}
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -D CASE_TIMEOUT=${T_TIMEOUT}
            "-D ENVIRONMENT=${environment}"
            -D LABELS=${labels}
            -P ${CMAKE_SOURCE_DIR}/cmake/VorlaTestSuites.cmake
    BYPRODUCTS ${suites}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# vorla_add_benchmark(NAME SOURCES... LIBS ...): one benchmark program (Google
# Benchmark or a program that prints its figures).
function(vorla_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  vorla_check_target_name(${name} bench)
  add_executable(${name} ${B_SOURCES})
  vorla_compile_unoptimised(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  # What every benchmark shares: its closing lines of goals, its frames.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
endfunction()

# vorla_add_tree_check(NAME SCRIPT CHECKER [ARGS...]): the test NAME runs
# scripts/SCRIPT on the source tree (--source, then ARGS), and NAME.checker
# runs CHECKER, the folder's test of that script on made-up trees; each within
# two minutes.
function(vorla_add_tree_check name script checker)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME ${name}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/${script}
            --source ${CMAKE_SOURCE_DIR} ${ARGN})
  add_test(NAME ${name}.checker
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${checker})
  set_tests_properties(${name} ${name}.checker PROPERTIES TIMEOUT 120)
endfunction()

# The target vorla_threaded_tests, which builds the programs of
# VORLA_THREADED_TESTS; stops the configuration when one of them is gone
# (renamed or removed without its line in the list). Called once every folder
# has been added.
function(vorla_add_threaded_tests_target)
  if(NOT VORLA_BUILD_TESTS)
    return()
  endif()
  foreach(name IN LISTS VORLA_THREADED_TESTS)
    if(NOT TARGET ${name})
      message(FATAL_ERROR "VORLA_THREADED_TESTS (cmake/VorlaHelpers.cmake) names ${name}, "
        "which is no test program")
    endif()
  endforeach()
  add_custom_target(vorla_threaded_tests DEPENDS ${VORLA_THREADED_TESTS})
endfunction()

# The naming rule for every program of tests/ and bench/, also those made
# with add_executable directly. Called once every folder has been added.
function(vorla_check_program_names)
  vorla_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
    if(type STREQUAL "EXECUTABLE" AND relative MATCHES "^(tests|bench)/")
      vorla_check_target_name(${target} ${CMAKE_MATCH_1} ${dir})
    endif()
  endforeach()
endfunction()

# vorla_add_launcher(NAME PROGRAM [TIME_VARIABLE VARIABLE]): the executable
# NAME that sets the huge-page heap's tunable and execs the target PROGRAM,
# which must lie beside it (src/app/Launcher.c); building NAME builds
# PROGRAM. With TIME_VARIABLE it hands the moment of its own start to PROGRAM
# in that environment variable (for a benchmark that times a start).
function(vorla_add_launcher name program)
  cmake_parse_arguments(L "" "TIME_VARIABLE" "" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/src/app/Launcher.c)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set(definitions "VORLA_LAUNCHED_PROGRAM=\"$<TARGET_FILE_NAME:${program}>\"")
  if(L_TIME_VARIABLE)
    list(APPEND definitions "VORLA_LAUNCH_TIME_VARIABLE=\"${L_TIME_VARIABLE}\"")
  endif()
  target_compile_definitions(${name} PRIVATE ${definitions})
  add_dependencies(${name} ${program})
endfunction()
