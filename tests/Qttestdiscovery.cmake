# Run after a Qt Test program is built: asks it for its test functions and writes a CTest
# file that registers each as a test of its own, named <program>.<function>, so that a
# failure names the function. Called with -D TEST_PROGRAM=<path> -D TEST_PREFIX=<name>
# -D CTEST_FILE=<output> -D TEST_STATE=<NAME=value of the tests' history directory>
# -D TEST_CONFIG=<NAME=value of the tests' configuration directory>.

# The program starts a QApplication only to list its functions: no window, no leak check.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
# A program just linked may not start yet ("Text file busy") while another job of a parallel
# build, forked at the moment the linker still held it open for writing, keeps that
# descriptor: such a start is tried again a few times.
foreach(attempt RANGE 1 10)
  execute_process(COMMAND "${TEST_PROGRAM}" -functions
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status MATCHES "Text file busy")
    break()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.5)
endforeach()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_PROGRAM} -functions failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(function "${CMAKE_MATCH_1}")
    set(name "${TEST_PREFIX}.${function}")
    string(APPEND content
      "add_test([=[${name}]=] [=[${TEST_PROGRAM}]=] [=[${function}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT 300 ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;${TEST_STATE};${TEST_CONFIG}]=])\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_PROGRAM} lists no test functions")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
