# The API reference: Doxygen HTML made from the comments of driver/api.h and fincard/api.h, built
# by every build (target `docs`) and installed with the development files.  Any Doxygen warning
# (an export, parameter or return value without documentation among them) fails the build.
option(VEMO_BUILD_DOCS "Build the API reference (needs doxygen)" ON)
if(NOT VEMO_BUILD_DOCS)
  return()
endif()
find_program(VEMO_DOXYGEN doxygen)
if(NOT VEMO_DOXYGEN)
  message(FATAL_ERROR "doxygen not found: run scripts/install-deps, or configure with "
                      "-DVEMO_BUILD_DOCS=OFF to build without the API reference")
endif()

set(VEMO_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in ${VEMO_DOCS_OUTPUT}/Doxyfile @ONLY)
# A fresh html folder each time, so a page of a removed export cannot linger.
add_custom_command(
  OUTPUT ${VEMO_DOCS_OUTPUT}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VEMO_DOCS_OUTPUT}/html
  COMMAND ${VEMO_DOXYGEN} ${VEMO_DOCS_OUTPUT}/Doxyfile
  DEPENDS ${PROJECT_SOURCE_DIR}/driver/api.h ${PROJECT_SOURCE_DIR}/fincard/api.h
          ${VEMO_DOCS_OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${VEMO_DOCS_OUTPUT}
  COMMENT "API reference (doxygen)"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${VEMO_DOCS_OUTPUT}/html/index.html)

install(DIRECTORY ${VEMO_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libvemo-dev/html
        COMPONENT dev)
