# Debian packages through CPack: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr gives one package per install component.  scripts/check-packages
# builds them and runs lintian on them.
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VENDOR "Vemo")
set(CPACK_PACKAGE_CONTACT "Vemo developers <dev@vemo.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vemo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' own libraries come from the library packages (component dependencies);
# dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Packaged programs and libraries carry no debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL)

# The files every package carries in /usr/share/doc/PACKAGE: its copyright and the project's
# changelog (compressed as Debian wants it).  Only the packages install them, not `cmake
# --install`.
set(_vemo_debian ${PROJECT_SOURCE_DIR}/packaging/debian)
set(_vemo_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
file(STRINGS ${_vemo_debian}/changelog _vemo_changelog_head LIMIT_COUNT 1)
if(NOT _vemo_changelog_head MATCHES "^vemo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: its first entry is not version "
                      "${PROJECT_VERSION} (${_vemo_changelog_head})")
endif()
add_custom_command(
  OUTPUT ${_vemo_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${_vemo_debian}/changelog ${_vemo_changelog}
  DEPENDS ${_vemo_debian}/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${_vemo_changelog})

# vemo_debian_package(COMPONENT PACKAGE SECTION DESCRIPTION): COMPONENT becomes the package
# PACKAGE (first line of DESCRIPTION its synopsis, the rest its description).
function(vemo_debian_package component package section description)
  string(TOUPPER ${component} c)
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${component} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_DESCRIPTION "${description}" PARENT_SCOPE)
  install(FILES ${_vemo_debian}/copyright ${_vemo_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endfunction()

# A shared library package: refreshes the linker cache by dpkg's trigger, not by scripts of its
# own (see VemoDebTriggers.cmake).
function(vemo_debian_library component)
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_CONTROL_EXTRA ${_vemo_debian}/triggers PARENT_SCOPE)
  set(CPACK_DEBIAN_${c}_PACKAGE_CONTROL_STRICT_PERMISSION ON PARENT_SCOPE)
endfunction()

# One package per library, named after its soname.  The component `libs` is the driver's
# (it depends on the payment engine's), so what depends on `libs` gets both.
vemo_debian_package(fincard libfincard1 libs
  "payment-card engine of the Vemo card reader
libfincard runs the PBOC application flow of a payment card through callbacks
that its host registers: card number, cryptogram and field-55 data, cardholder
data, electronic-cash balance, transaction log and issuer scripts.")
vemo_debian_library(fincard)
vemo_debian_package(libs libvemo-dll1 libs
  "driver library of the Vemo card reader
libVemo_Dll owns the serial line to the motorised card reader and speaks its
framed command protocol: card entry and movement, status, magnetic stripe,
contact CPU and SIM cards, memory cards, Mifare, ISO 14443 and ISO 15693.")
vemo_debian_library(libs)
set(CPACK_COMPONENT_LIBS_DEPENDS fincard)

vemo_debian_package(dev libvemo-dev libdevel
  "development files of the Vemo card reader libraries
C headers (C99 and C++), pkg-config files, the CMake package Vemo and the HTML
API reference of libVemo_Dll and libfincard.")
set(CPACK_COMPONENT_DEV_DEPENDS libs fincard)

vemo_debian_package(tools vemo-tools misc
  "command line and virtual reader for the Vemo card reader
vemo drives the card reader from the command line and scripts; vemo-sim is a
virtual card reader on a pseudo-terminal, with its card files.")
set(CPACK_COMPONENT_TOOLS_DEPENDS libs)

if(TARGET vemo-3)
  vemo_debian_package(desktop vemo-3 misc
    "operators' desktop program for the Vemo card reader
vemo-3 offers every function of the card reader on tabbed pages, in Chinese or
English, with a record of every frame and unattended endurance tests.")
  set(CPACK_COMPONENT_DESKTOP_DEPENDS libs)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
endif()

# python3-vemo: the Python package (python/) over the two libraries (what depends on libs gets
# both), its texts among them.
vemo_debian_package(python python3-vemo python
  "Python package of the Vemo card reader
vemo: the driver and the payment-card engine from Python (ctypes), with the
virtual reader as a pytest fixture.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.9)")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "vemo-tools, python3-pytest")
set(CPACK_COMPONENT_PYTHON_DEPENDS libs)

set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/VemoDebTriggers.cmake)
include(CPack)
