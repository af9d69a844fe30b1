# redude_asset_category(NAME category GENERATOR target [DEPENDS file...])
#
# One category of the program folder's data: the files assets/manifest/
# NAME.txt lists, made by running `GENERATOR NAME --out <program folder>
# --manifest <that file> --made <made list>`. The ALL target asset_NAME
# reruns the generator when it or the manifest changes; the made list goes
# to build/assets/made/NAME.txt for asset-check.
set(REDUDE_ASSET_MANIFEST_DIR ${CMAKE_CURRENT_LIST_DIR}/../manifest CACHE INTERNAL "")
set(REDUDE_ASSET_MADE_DIR ${CMAKE_BINARY_DIR}/assets/made CACHE INTERNAL "")

function(redude_asset_category)
  cmake_parse_arguments(ARG "" "NAME;GENERATOR" "DEPENDS" ${ARGN})
  get_filename_component(_manifest ${REDUDE_ASSET_MANIFEST_DIR}/${ARG_NAME}.txt ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_manifest})
  file(STRINGS ${_manifest} _lines)
  set(_outputs)
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    list(APPEND _outputs ${REDUDE_PROGRAM_DIR}/${_line})
  endforeach()
  set(_made ${REDUDE_ASSET_MADE_DIR}/${ARG_NAME}.txt)
  add_custom_command(
    OUTPUT ${_outputs} ${_made}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:${ARG_GENERATOR}> ${ARG_NAME}
            --out ${REDUDE_PROGRAM_DIR} --manifest ${_manifest} --made ${_made}
    DEPENDS ${ARG_GENERATOR} ${_manifest} ${ARG_DEPENDS}
    COMMENT "Generating the ${ARG_NAME} assets"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${ARG_NAME} _id)
  add_custom_target(asset_${_id} ALL DEPENDS ${_outputs} ${_made})
endfunction()
