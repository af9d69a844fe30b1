# REDUDE_SANITIZE: every target of the tree built with these sanitizers, for
# example -DREDUDE_SANITIZE=address,undefined, into a build folder of its own
# (scripts/test.sh uses build-sanitize/). Included before any target exists.
set(REDUDE_SANITIZE "" CACHE STRING
    "Build everything with these sanitizers (for example address,undefined); empty for none")

if(REDUDE_SANITIZE)
  # -O1 builds much faster than -O2 and keeps the reports' frames exact; -g1
  # holds the line tables that the reports' stack traces need.
  add_compile_options(-fsanitize=${REDUDE_SANITIZE} -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${REDUDE_SANITIZE})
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
endif()
