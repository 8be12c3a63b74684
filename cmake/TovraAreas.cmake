# Helpers that keep the build description short: an area is a folder whose
# sources are picked up as they are added, so a new file needs no edit here.

# tovra_glob_sources(<var> <dir>...): the .cpp/.h files below the given folders.
function(tovra_glob_sources var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# tovra_add_test_area(<name> SOURCES <dir> [LIBS ...] [LABELS ...] [ENVIRONMENT ...])
# One test binary per area, registered with CTest under the area's name.
function(tovra_add_test_area name)
  cmake_parse_arguments(A "" "SOURCES" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT A_SOURCES)
    set(A_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  tovra_glob_sources(srcs ${A_SOURCES})
  if(NOT srcs)
    return()
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  set(target test_${name})
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${target})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOVRA_BIN_DIR=${TOVRA_BIN_DIR};${A_ENVIRONMENT}")
endfunction()
