# REDUDE_SANITIZE: every target of the tree built with these sanitizers, for
# example -DREDUDE_SANITIZE=address,undefined, into a build folder of its own
# (scripts/test.sh uses build-sanitize/). Included before any target exists.
set(REDUDE_SANITIZE "" CACHE STRING
    "Build everything with these sanitizers (for example address,undefined); empty for none")
# The test folders (below tests/, a folder takes its sub-folders) whose tests
# the sanitizer build builds and runs; empty for all of them.
set(REDUDE_SANITIZE_TESTS "" CACHE STRING
    "Test folders below tests/ that the sanitizer build builds and runs (semicolon list); empty for all")

if(REDUDE_SANITIZE)
  # -O1 builds much faster than -O2 and keeps the reports' frames exact; -g1
  # holds the line tables that the reports' stack traces need.
  add_compile_options(-fsanitize=${REDUDE_SANITIZE} -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${REDUDE_SANITIZE})
  # The sanitizers' descriptors of every global and check are pointers, each
  # a relative relocation in the executable (54 MB of 153 in the largest test
  # program); packed, they take a few kilobytes.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" REDUDE_HAS_PACKED_RELOCS)
  if(REDUDE_HAS_PACKED_RELOCS)
    add_link_options("LINKER:-z,pack-relative-relocs")
  endif()
  # Every executable keeps the libraries it loads (see keep_modules.c).
  set(_keep ${CMAKE_BINARY_DIR}/keep_modules.o)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -c -fPIC -O1 ${CMAKE_CURRENT_LIST_DIR}/keep_modules.c -o ${_keep}
                  RESULT_VARIABLE _keep_result)
  if(NOT _keep_result EQUAL 0)
    message(FATAL_ERROR "cannot compile ${CMAKE_CURRENT_LIST_DIR}/keep_modules.c")
  endif()
  set(_is_exe "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  add_link_options("$<${_is_exe}:${_keep}>" "$<${_is_exe}:LINKER:--export-dynamic-symbol=dlclose>")
  message(STATUS "Sanitizers: ${REDUDE_SANITIZE}")
  if(REDUDE_SANITIZE_TESTS)
    message(STATUS "Sanitizer build's test folders: ${REDUDE_SANITIZE_TESTS}")
  endif()
endif()

# redude_sanitize_skips(dir result): result is true when dir holds tests that
# this build leaves out (a sanitizer build with its own list of test folders).
function(redude_sanitize_skips dir result)
  set(${result} OFF PARENT_SCOPE)
  if(NOT REDUDE_SANITIZE OR NOT REDUDE_SANITIZE_TESTS)
    return()
  endif()
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  if(_rel MATCHES "^\\.\\.")
    return()
  endif()
  foreach(_chosen IN LISTS REDUDE_SANITIZE_TESTS)
    if(_rel STREQUAL _chosen OR _rel MATCHES "^${_chosen}/")
      return()
    endif()
  endforeach()
  set(${result} ON PARENT_SCOPE)
endfunction()

# redude_sanitize_keeps_component(comp result): result is true when a chosen
# test folder lies in the component, or the component inside a chosen folder.
function(redude_sanitize_keeps_component comp result)
  set(${result} OFF PARENT_SCOPE)
  foreach(_chosen IN LISTS REDUDE_SANITIZE_TESTS)
    if(_chosen STREQUAL comp OR _chosen MATCHES "^${comp}/" OR comp MATCHES "^${_chosen}/")
      set(${result} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Once every folder is configured: the targets of the test folders left out,
# and of the components none of whose tests is chosen (the asset generators),
# are built only where something chosen needs them.
function(redude_sanitize_leave_out dir)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${dir})
  set(_skip OFF)
  if(_rel MATCHES "^tests/")
    redude_sanitize_skips(${dir} _skip)
  elseif(_rel AND NOT _rel MATCHES "^bench/")
    set(_comp "")
    foreach(_c IN LISTS REDUDE_COMPONENTS)
      if(_rel STREQUAL _c OR _rel MATCHES "^${_c}/")
        string(LENGTH "${_c}" _n)
        string(LENGTH "${_comp}" _m)
        if(_n GREATER _m)
          set(_comp ${_c})
        endif()
      endif()
    endforeach()
    if(_comp)
      redude_sanitize_keeps_component(${_comp} _keep)
      if(NOT _keep)
        set(_skip ON)
      endif()
    endif()
  endif()
  if(_skip)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        set_target_properties(${_t} PROPERTIES EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endif()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    redude_sanitize_leave_out(${_d})
  endforeach()
endfunction()
if(REDUDE_SANITIZE AND REDUDE_SANITIZE_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL redude_sanitize_leave_out ${CMAKE_SOURCE_DIR})
endif()
