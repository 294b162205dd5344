# Writes a CTest file registering each test function of a QTest program as a test of its own:
# the program is asked with -functions, which prints one "name()" line per test function
# (init, cleanup and *_data slots are not listed).
#   cmake -D PROGRAM=<test program> -D PREFIX=<test name prefix> -D OUTPUT=<file>
#         [-D LOCK=<resource lock>] -P <this>
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${PROGRAM} -functions
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${result}):\n${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} lists no test functions:\n${listing}")
endif()
set(content "")
set(lock "")
if(LOCK)
  set(lock " RESOURCE_LOCK ${LOCK}")
endif()
foreach(function IN LISTS functions)
  string(REPLACE "()" "" name "${function}")
  string(APPEND content "add_test([=[${PREFIX}.${name}]=] \"${PROGRAM}\" ${name})\n"
         "set_tests_properties([=[${PREFIX}.${name}]=] PROPERTIES TIMEOUT 120 "
         "ENVIRONMENT QT_QPA_PLATFORM=offscreen${lock})\n")
endforeach()
file(WRITE ${OUTPUT}.new "${content}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
