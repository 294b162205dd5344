# The manual pages vemo(1), vemo-sim(1) and vemo-3(1), made at build time from their templates in
# docs/man/ and from what the built programs print about themselves (docs/man/generate.sh), and
# installed with the programs.
set(VEMO_MAN_OUTPUT ${PROJECT_BINARY_DIR}/man)
set(_vemo_man_generator ${PROJECT_SOURCE_DIR}/docs/man/generate.sh)
set(_vemo_man_pages)

# PAGE: the program the page is about; the page is made by running vemo and vemo-sim.
function(vemo_man_page page component)
  set(out ${VEMO_MAN_OUTPUT}/${page}.1.gz)
  set(template ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.in)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEMO_MAN_OUTPUT}
    COMMAND ${_vemo_man_generator} ${template} ${out} ${PROJECT_VERSION} $<TARGET_FILE:vemo>
            $<TARGET_FILE:vemo-sim>
    DEPENDS ${template} ${_vemo_man_generator} vemo vemo-sim
    COMMENT "Manual page ${page}(1)"
    VERBATIM)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  list(APPEND _vemo_man_pages ${out})
  set(_vemo_man_pages ${_vemo_man_pages} PARENT_SCOPE)
endfunction()

vemo_man_page(vemo tools)
vemo_man_page(vemo-sim tools)
if(TARGET vemo-3)
  vemo_man_page(vemo-3 desktop)
endif()
add_custom_target(man ALL DEPENDS ${_vemo_man_pages})
