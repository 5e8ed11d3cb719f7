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

# vorla_add_test(NAME SOURCES... LIBS ...): one GoogleTest executable whose
# cases CTest discovers. Tests run on Qt's offscreen platform with a private
# settings file and data folder, so they never touch the user's.
function(vorla_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vorla_test_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORLA_TEST=1" ${T_PROPERTIES})
endfunction()
