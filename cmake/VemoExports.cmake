# The libraries' dynamic symbol tables hold their C exports and nothing else: hidden visibility
# by default, and a version script for what inline standard-library code marks as visible.
foreach(_lib Vemo_Dll fincard)
  target_link_options(${_lib} PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/${_lib}.map")
  set_property(TARGET ${_lib} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${_lib}.map)
endforeach()
