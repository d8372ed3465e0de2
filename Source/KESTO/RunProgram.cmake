# cmake -DPROGRAM=<exe> -DARGS=<list> -DEXPECT=<regex> -P RunProgram.cmake
# Runs a program; fails unless it exits 0 and its standard output matches EXPECT.
execute_process(COMMAND ${PROGRAM} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}\n${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match: ${EXPECT}\n${err}")
endif()
