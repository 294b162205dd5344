# Run by `cmake --install`: writes ${_vemo_pc} from ${_vemo_pc}.in with the install prefix.
file(READ "${_vemo_pc}.in" _vemo_pc_text)
string(REPLACE "%PREFIX%" "${CMAKE_INSTALL_PREFIX}" _vemo_pc_text "${_vemo_pc_text}")
file(WRITE "${_vemo_pc}" "${_vemo_pc_text}")
