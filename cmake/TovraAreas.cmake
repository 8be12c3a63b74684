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

# tovra_unity_build(<target>): the target's own .cpp files compile in batches
# of TOVRA_UNITY_BATCH_SIZE (a unity build), each batch one compiler run that
# reads the headers its files share once; -DCMAKE_UNITY_BUILD=OFF compiles
# every file alone, as each must still allow. Files generated in the build
# tree (moc, QML compiled to C++, type registrations) and files added after
# the call compile alone, as does a file named in TOVRA_COMPILED_ALONE (paths
# from the source root): it defines a file-local name that another file of
# its target defines too. So does a file with compile settings of its own
# (definitions, options, include folders, SKIP_UNITY_BUILD_INCLUSION): in a
# batch they would not reach it. Such settings must be made before the call;
# one made later in the same folder stops the configuration (see
# tovra_unity_check_alone).
# A batch's files are included by a generated file, so none is the file the
# compiler was given: GCC then warns of every class of a file whose member or
# base is a type of that file's anonymous namespace (a test fixture holding a
# file-local helper), which alone it does not; that one warning is off there.
# The batch files are our own rather than CMake's: they name their files by a
# path relative to the batch, so a batch reads the same in every checkout and
# the compiler cache serves clones in other folders too (CMake's name them by
# absolute path).
set(TOVRA_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")
function(tovra_unity_build target)
  if(DEFINED CMAKE_UNITY_BUILD AND NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  set(batches ${bin}/${target}_batches)
  set(count 0)
  foreach(source ${sources})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
    string(FIND "${source}" "${CMAKE_BINARY_DIR}/" generated)
    if(NOT path MATCHES "\\.cpp$" OR path MATCHES "^\\.\\./" OR path IN_LIST TOVRA_COMPILED_ALONE
       OR generated EQUAL 0)
      continue()
    endif()
    tovra_unity_own_settings(own ${target} ${source})
    if(own)
      continue()
    endif()
    math(EXPR batch "${count} / ${TOVRA_UNITY_BATCH_SIZE}")
    file(RELATIVE_PATH from_batch ${batches} ${source})
    string(APPEND batch_${batch} "#include \"${from_batch}\"\n")
    # Still the target's (its moc file is made), compiled only in its batch.
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    set_property(TARGET ${target} APPEND PROPERTY TOVRA_UNITY_BATCHED ${source})
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    return()
  endif()
  # At the end of the folder, once its settings are all made.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tovra_unity_check_alone [[${target}]])")
  math(EXPR last "(${count} - 1) / ${TOVRA_UNITY_BATCH_SIZE}")
  foreach(batch RANGE ${last})
    set(file ${batches}/batch_${batch}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one compiler run for these files.\n${batch_${batch}}" @ONLY)
    target_sources(${target} PRIVATE ${file})
    set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
  endforeach()
endfunction()

# tovra_unity_own_settings(<var> <target> <source>): the first of the source's
# own compile settings that a batch would not pass on to it, or empty.
function(tovra_unity_own_settings var target source)
  set(found)
  foreach(setting COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${setting})
    if(value)
      set(found ${setting})
      break()
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# tovra_unity_check_alone(<target>): stops the configuration when a file put
# in a batch got compile settings of its own after the batches were made.
function(tovra_unity_check_alone target)
  get_target_property(batched ${target} TOVRA_UNITY_BATCHED)
  foreach(source ${batched})
    tovra_unity_own_settings(own ${target} ${source})
    if(own)
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
      message(FATAL_ERROR "${path} has its own ${own}, set after ${target}'s unity batches were made: "
        "set it before the target is declared, so that the file compiles alone")
    endif()
  endforeach()
endfunction()

# tovra_add_test_area(<name> SOURCES <dir> [ONLY <regex>] [EXCLUDE <regex>]
#                     [LIBS ...] [LABELS ...] [ENVIRONMENT ...] [SHARDS <n>])
# One test binary per area, registered with CTest under the area's name; an
# area named in TOVRA_UNITY_TEST_AREAS is built as a unity build
# (tovra_unity_build).
# SHARDS registers a long area as n tests, <name>.1 .. <name>.n, each running
# its share of the binary's tests (Google Test's sharding), so CTest runs them
# side by side and no share comes near the time limit on a loaded machine or
# under the sanitizers.
# ONLY keeps the .cpp files whose path matches, EXCLUDE drops those that do
# (headers are kept either way), so two binaries can share one folder.
function(tovra_add_test_area name)
  cmake_parse_arguments(A "" "SOURCES;ONLY;EXCLUDE;SHARDS" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT A_SOURCES)
    set(A_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  tovra_glob_sources(srcs ${A_SOURCES})
  if(A_ONLY)
    list(FILTER srcs EXCLUDE REGEX "\\.cpp$")
    tovra_glob_sources(all ${A_SOURCES})
    list(FILTER all INCLUDE REGEX "${A_ONLY}")
    list(APPEND srcs ${all})
  endif()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  set(target test_${name})
  add_executable(${target} ${srcs})
  if(name IN_LIST TOVRA_UNITY_TEST_AREAS)
    tovra_unity_build(${target})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if("unit" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY TOVRA_UNIT_TEST_TARGETS ${target})
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TOVRA_BIN_DIR=${TOVRA_BIN_DIR};${A_ENVIRONMENT}")
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT 300 ENVIRONMENT "${environment}")
    return()
  endif()
  foreach(shard RANGE 1 ${A_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}.${shard} COMMAND ${target})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS "${A_LABELS}" TIMEOUT 300
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# tovra_area(<target> [DIR <folder>] [AS <include path>] [SEES <area>...]
#            [LIBS <library>...] [HIDES <header>...] [HEADERS_ONLY] [EXISTING])
# One area of the client's floors: a static library of the folder's sources
# (an interface library with HEADERS_ONLY; with EXISTING, a library the caller
# has made already, such as a QML module); an area named in TOVRA_UNITY_AREAS
# is built as a unity build (tovra_unity_build). The area compiles against an
# include folder of its own, <build>/floors/<target>, that holds links to its
# own folder and to the folders of the areas it sees (and of those they see),
# under their include paths ("common", "platform/process"), and nothing else:
# an include of an area above it, or beside it and not seen, is not found.
# An area may only see areas declared before it, so the floors stay acyclic.
# HIDES names headers of a seen area ("providers/global_state.h", directly in
# the seen area's folder) that the area does not see although it sees the
# rest of that area: its include folder links that area's entries one by one,
# all but those.
# DIR (relative to the calling CMakeLists.txt) defaults to the target name,
# AS to DIR as given.
function(tovra_area target)
  cmake_parse_arguments(A "HEADERS_ONLY;EXISTING" "DIR;AS" "SEES;LIBS;HIDES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${target})
  endif()
  if(NOT A_AS)
    set(A_AS ${A_DIR})
  endif()
  get_filename_component(A_DIR ${A_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(views "${A_AS}=${A_DIR}")
  foreach(seen ${A_SEES})
    get_property(seen_views GLOBAL PROPERTY TOVRA_AREA_VIEWS_${seen})
    if(NOT seen_views)
      message(FATAL_ERROR "Area ${target} sees ${seen}, which is not an area declared before it")
    endif()
    list(APPEND views ${seen_views})
  endforeach()
  list(REMOVE_DUPLICATES views)
  set_property(GLOBAL PROPERTY TOVRA_AREA_VIEWS_${target} "${views}")
  set_property(GLOBAL APPEND PROPERTY TOVRA_AREAS ${target})
  set_property(GLOBAL PROPERTY TOVRA_AREA_HIDES_${target} "${A_HIDES}")

  set(root ${CMAKE_BINARY_DIR}/floors/${target})
  file(REMOVE_RECURSE ${root})
  foreach(view ${views})
    string(REPLACE "=" ";" pair "${view}")
    list(GET pair 0 path)
    list(GET pair 1 dir)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(hidden_here)
    foreach(hidden ${A_HIDES})
      get_filename_component(hidden_folder ${hidden} DIRECTORY)
      if(hidden_folder STREQUAL path)
        get_filename_component(hidden_name ${hidden} NAME)
        list(APPEND hidden_here ${hidden_name})
      endif()
    endforeach()
    if(hidden_here)
      file(MAKE_DIRECTORY ${root}/${path})
      file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
      foreach(entry ${entries})
        if(NOT entry IN_LIST hidden_here)
          file(CREATE_LINK ${dir}/${entry} ${root}/${path}/${entry} SYMBOLIC)
        endif()
      endforeach()
    else()
      file(CREATE_LINK ${dir} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()

  if(A_HEADERS_ONLY)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_SEES} ${A_LIBS})
    return()
  endif()
  if(NOT A_EXISTING)
    tovra_glob_sources(sources ${A_DIR})
    add_library(${target} STATIC ${sources})
  endif()
  if(target IN_LIST TOVRA_UNITY_AREAS)
    tovra_unity_build(${target})
  endif()
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PUBLIC ${A_SEES} ${A_LIBS})
endfunction()

# tovra_write_floor_rules(<file>): what each declared area may include (and,
# when it is a QML module, import), as a CMake script for
# tests/floors/check_includes.cmake. The include folders
# already refuse what an area may not see, but only in files the area
# compiles; the check reads every file, headers no file of the area includes
# among them.
function(tovra_write_floor_rules file)
  get_property(areas GLOBAL PROPERTY TOVRA_AREAS)
  set(text "# Generated by tovra_write_floor_rules.\n")
  set(all_paths)
  foreach(area ${areas})
    get_property(views GLOBAL PROPERTY TOVRA_AREA_VIEWS_${area})
    set(paths)
    foreach(view ${views})
      string(REPLACE "=" ";" pair "${view}")
      list(GET pair 0 path)
      list(APPEND paths ${path})
    endforeach()
    list(GET views 0 own)
    string(REPLACE "=" ";" own "${own}")
    list(GET own 0 own_path)
    list(GET own 1 own_dir)
    list(APPEND all_paths ${own_path})
    string(APPEND text "set(TOVRA_FLOOR_${area}_DIR \"${own_dir}\")\n")
    string(APPEND text "set(TOVRA_FLOOR_${area}_SEES \"${paths}\")\n")
    get_property(hides GLOBAL PROPERTY TOVRA_AREA_HIDES_${area})
    string(APPEND text "set(TOVRA_FLOOR_${area}_HIDES \"${hides}\")\n")
    get_property(uri GLOBAL PROPERTY TOVRA_AREA_QML_URI_${area})
    string(APPEND text "set(TOVRA_FLOOR_${area}_URI \"${uri}\")\n")
    get_property(singletons GLOBAL PROPERTY TOVRA_AREA_QML_SINGLETONS_${area})
    string(APPEND text "set(TOVRA_FLOOR_${area}_SINGLETONS \"${singletons}\")\n")
  endforeach()
  string(APPEND text "set(TOVRA_FLOOR_AREAS \"${areas}\")\n")
  string(APPEND text "set(TOVRA_FLOOR_PATHS \"${all_paths}\")\n")
  file(WRITE ${file} "${text}")
endfunction()

# tovra_area_probe(<name> AREA <target> INCLUDE <header> [BUILDS])
# A CTest test (label unit) that compiles a one-line file including <header>
# as a file of the area <target> does, and passes when the header is not
# found there; with BUILDS, when it compiles. The test runs the compiler on
# that one file itself, with the flags of the object library <name> (no part
# of the normal build), so probes need no build of their own and run side by
# side.
function(tovra_area_probe name)
  cmake_parse_arguments(A "BUILDS" "AREA;INCLUDE" "" ${ARGN})
  # The header must exist, so that "not found" means "not visible".
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/client/${A_INCLUDE} AND NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${A_INCLUDE})
    message(FATAL_ERROR "Probe ${name}: there is no header ${A_INCLUDE}")
  endif()
  set(source ${CMAKE_BINARY_DIR}/floor_probes/${name}.cpp)
  file(WRITE ${source} "// ${A_AREA} includes ${A_INCLUDE}\n#include \"${A_INCLUDE}\"\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/floors/${A_AREA})
  target_link_libraries(${name} PRIVATE tovra_client_base Qt6::Gui Qt6::Qml Qt6::Quick)
  # The same command line the build gives the library's object: the
  # definitions and include folders with those its libraries bring along.
  # The compiler's own folders stay its own: given with -I, they would come
  # before its C++ headers' next-in-line lookups.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  set(implicit)
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" dir "${dir}")
    list(APPEND implicit "${dir}")
  endforeach()
  list(JOIN implicit "|" implicit)
  set(includes "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>")
  set(includes "$<REMOVE_DUPLICATES:$<FILTER:${includes},EXCLUDE,^(${implicit})/?$>>")
  add_test(NAME floors.${name}
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION} -fPIC
      "-D$<JOIN:$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>>,;-D>"
      "-I$<JOIN:${includes},;-I>"
      "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${name},COMPILE_OPTIONS>>"
      -c ${source} -o ${CMAKE_BINARY_DIR}/floor_probes/${name}.o
    COMMAND_EXPAND_LISTS)
  if(A_BUILDS)
    set(verdict WILL_FAIL FALSE)
  else()
    string(REPLACE "." "\\." pattern "${A_INCLUDE}")
    set(verdict PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory")
  endif()
  set_tests_properties(floors.${name} PROPERTIES LABELS unit ${verdict})
endfunction()
