# Debian packages through CPack: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr gives one package per install component.
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VENDOR "Vemo")
set(CPACK_PACKAGE_CONTACT "Vemo developers <dev@vemo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Software for the Vemo motorised card reader")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' own libraries come from libvemo1 (a component dependency); dpkg-shlibdeps finds
# them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL libs dev tools)
if(TARGET vemo-3)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()

set(CPACK_DEBIAN_LIBS_PACKAGE_NAME libvemo1)
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBS_DESCRIPTION
    "Vemo card reader libraries\n libVemo_Dll (the reader's driver) and libfincard (the payment-card engine).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvemo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS libs)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Vemo card reader libraries: development files\n C headers, pkg-config files and the CMake package Vemo.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vemo-tools)
set(CPACK_COMPONENT_TOOLS_DEPENDS libs)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Vemo card reader: command line and virtual reader\n vemo, the command-line tool, and vemo-sim, a virtual card reader on a pseudo-terminal, with its card files.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME vemo-3)
set(CPACK_COMPONENT_DESKTOP_DEPENDS libs)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "Vemo card reader: the operators' desktop program\n vemo-3, in Chinese and English.")

# python3-vemo: the Python package (python/) over libvemo1's libraries, its texts among them.
list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vemo)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.9)")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "vemo-tools, python3-pytest")
set(CPACK_COMPONENT_PYTHON_DEPENDS libs)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "Vemo card reader: Python package\n vemo, the driver and the payment-card engine from Python (ctypes), with\n the virtual reader as a pytest fixture.")

include(CPack)
