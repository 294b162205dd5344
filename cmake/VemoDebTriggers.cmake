# Run by CPack after it built the packages (CPACK_POST_BUILD_SCRIPTS).  CPack gives a package
# with shared libraries in the linker's folders a postinst and a postrm that only run ldconfig,
# and offers no way to leave them out; the library packages refresh the linker cache through
# dpkg's ldconfig trigger instead (packaging/debian/triggers), so those two scripts are taken
# out of each package that has the trigger, and the package is built again.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
  endif()
  set(changed FALSE)
  if(EXISTS ${tree}/DEBIAN/triggers)
    foreach(script postinst postrm)
      if(EXISTS ${tree}/DEBIAN/${script})
        file(READ ${tree}/DEBIAN/${script} text)
        # Only the script CPack writes: "ldconfig" on configure or remove, nothing else.
        if(NOT text MATCHES "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")
          message(FATAL_ERROR "${deb}: its ${script} is not the plain ldconfig call")
        endif()
        file(REMOVE ${tree}/DEBIAN/${script})
        set(changed TRUE)
      endif()
    endforeach()
  endif()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${deb}
                    OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-deb -b ${tree} failed")
    endif()
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
