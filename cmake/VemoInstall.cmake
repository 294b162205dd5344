# What `cmake --install` puts in place: the two libraries with their headers, pkg-config files and
# CMake package, the programs, the desktop entry and the card files the virtual unit loads.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed programs find the installed libraries relative to themselves, wherever the tree goes.
file(RELATIVE_PATH _vemo_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
foreach(_program vemo vemo-sim vemo-3)
  if(TARGET ${_program})
    set_target_properties(${_program} PROPERTIES INSTALL_RPATH "$ORIGIN/${_vemo_bin_to_lib}")
  endif()
endforeach()
# The driver finds the payment engine beside it (a host's own run path does not reach it).
set_target_properties(Vemo_Dll PROPERTIES INSTALL_RPATH "$ORIGIN")

# The headers go to include/vemo/driver/api.h and include/vemo/fincard/api.h; hosts include
# "driver/api.h" and "fincard/api.h" as in the source tree.
set(VEMO_INCLUDE_SUBDIR vemo)
foreach(_lib Vemo_Dll fincard)
  target_include_directories(${_lib} INTERFACE
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${VEMO_INCLUDE_SUBDIR}>)
endforeach()

# Each library in a package of its own (cmake/VemoPackage.cmake): the driver in `libs`, the
# payment engine in `fincard`.
install(TARGETS Vemo_Dll EXPORT VemoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libs NAMELINK_COMPONENT dev)
install(TARGETS fincard EXPORT VemoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT fincard NAMELINK_COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/driver/api.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VEMO_INCLUDE_SUBDIR}/driver COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/fincard/api.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VEMO_INCLUDE_SUBDIR}/fincard COMPONENT dev)

# pkg-config: vemo-dll.pc and fincard.pc, written at install time with the prefix the tree goes
# to (cmake --install --prefix P, or the packages' /usr).
foreach(_pc vemo-dll fincard)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc.in
                 @ONLY)
  install(CODE "set(_vemo_pc [[${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc]])
    include([[${CMAKE_CURRENT_LIST_DIR}/VemoWritePc.cmake]])" COMPONENT dev)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${_pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

# CMake package: find_package(Vemo) gives Vemo::Vemo_Dll and Vemo::fincard.
set(VEMO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vemo)
install(EXPORT VemoTargets NAMESPACE Vemo:: DESTINATION ${VEMO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VemoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VemoConfig.cmake
                              INSTALL_DESTINATION ${VEMO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VemoConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VemoConfig.cmake ${PROJECT_BINARY_DIR}/VemoConfigVersion.cmake
        DESTINATION ${VEMO_CMAKE_DIR} COMPONENT dev)

# The programs.  The virtual unit's card files go under share/, where an installed vemo-sim (or
# vemo --sim) finds them relative to its own binary.
install(TARGETS vemo vemo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/fixtures/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vemo/fixtures COMPONENT tools
        FILES_MATCHING PATTERN "*.json")
file(RELATIVE_PATH _vemo_bin_to_cards /${CMAKE_INSTALL_BINDIR}
     /${CMAKE_INSTALL_DATADIR}/vemo/fixtures)
target_compile_definitions(vemo_sim_core PRIVATE VSIM_INSTALLED_FIXTURE_DIR="${_vemo_bin_to_cards}")

# One completion script serves both programs; bash loads it by either name.
install(FILES ${PROJECT_SOURCE_DIR}/completion/vemo
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tools)
install(CODE "file(CREATE_LINK vemo
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vemo-sim\"
    SYMBOLIC)" COMPONENT tools)

if(TARGET vemo-3)
  install(TARGETS vemo-3 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/vemo-3.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/demo/resources/icons/vemo3.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME vemo-3.png
          COMPONENT desktop)
endif()
