# Shared build helpers: warnings, the program folder layout, tests.

# The self-contained program folder: executables, Engines/<name>/, data folders.
set(REDUDE_PROGRAM_DIR ${CMAKE_BINARY_DIR}/redude CACHE INTERNAL "")
file(MAKE_DIRECTORY ${REDUDE_PROGRAM_DIR})

set(REDUDE_WARNINGS -Wall -Wextra)

# redude_library(name SOURCES...): a library target with our warnings.
function(redude_warnings target)
  target_compile_options(${target} PRIVATE ${REDUDE_WARNINGS})
endfunction()

# redude_engine_speed(target [O2] [DIRECT_ADDRESSING]): the engines' search
# code is compiled with -O3 in the optimised configurations, or -O2 with O2
# (the 2008 engine is about 2 per cent faster so: -O3's larger code costs it
# more than it gains); the build stays portable (no -march).
# DIRECT_ADDRESSING (outside the sanitizer build) makes it position-dependent
# code, and every program that links it a position-dependent executable: the
# tables are then addressed directly instead of through a base register (5
# per cent fewer instructions in the 2008 engine's search, 7.5 in the 2006
# engine's).
function(redude_engine_speed target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "O2;DIRECT_ADDRESSING" "" "")
  if(ARG_O2)
    set(level -O2)
  else()
    set(level -O3)
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:${level}>)
  if(ARG_DIRECT_ADDRESSING AND NOT REDUDE_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-fno-pie>)
    target_link_options(${target} INTERFACE $<$<CONFIG:Release,RelWithDebInfo>:-no-pie>)
  endif()
endfunction()

# redude_program(target): place an executable in the program folder.
function(redude_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${REDUDE_PROGRAM_DIR})
  redude_warnings(${target})
endfunction()

# redude_engine(target name): place an engine as Engines/<name>/<name>.
function(redude_engine target name)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${REDUDE_PROGRAM_DIR}/Engines/${name})
  redude_warnings(${target})
endfunction()

# redude_bench(target): benchmarks land in build/bench/. Without
# REDUDE_BENCHMARKS a benchmark is built only when a test depends on it.
function(redude_bench target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT REDUDE_BENCHMARKS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  redude_warnings(${target})
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

# redude_gtest(name SOURCES a.cpp b.cpp LIBS x y [ENV "A=1;B=2"] [TIMEOUT s]
#              [PREFIX p] [RUN_UNDER command args])
# One test executable; each TEST becomes its own ctest case, discovered when
# ctest runs (so tests that need a display are listed under xvfb too). PREFIX
# goes before each case's name (a second build of the same tests). RUN_UNDER
# runs each case under a command of its own (xvfb-run: a display per case). A
# sanitizer build with its own list of test folders registers no tests of the
# others.
function(redude_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;PREFIX" "SOURCES;LIBS;ENV;RUN_UNDER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  redude_warnings(${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_compile_definitions(${name} PRIVATE
    REDUDE_PROGRAM_DIR="${REDUDE_PROGRAM_DIR}"
    REDUDE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    REDUDE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENV OR ARG_RUN_UNDER)
    # Through `cmake -E env`: a list in the ENVIRONMENT property passes only its
    # first variable through test discovery.
    set(_launcher ${CMAKE_COMMAND} -E env ${ARG_ENV} ${ARG_RUN_UNDER})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${_launcher}")
  endif()
  redude_sanitize_skips(${CMAKE_CURRENT_SOURCE_DIR} _left_out)
  if(_left_out)
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# redude_add_children([skip...]): add every direct sub-folder that has a
# CMakeLists.txt, except those named (added by hand, e.g. before the others).
# Lets several people own sub-folders of one component without editing a
# shared list.
macro(redude_add_children)
  set(_skip ${ARGN})
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    # A sub-folder that is a component of its own (game/designs) is added by
    # the top level, as are its tests/ and bench/ folders.
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${_child})
    string(REGEX REPLACE "^(tests|bench)/" "" _rel "${_rel}")
    if(_rel IN_LIST REDUDE_COMPONENTS)
      continue()
    endif()
    if(NOT _child IN_LIST _skip AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
