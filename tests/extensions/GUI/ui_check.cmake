# Runs kite_ui on one transcript pair and compares what it prints with the
# pair's .out exactly. The .in is kite_ui's --input; its lines starting with
# "#!" (comments to the input reader) hold the other options. TOOL, CASE
# (the pair's path without its extension) and OUT come from the test; a
# mismatch leaves the output in OUT/actual.out.
file(STRINGS ${CASE}.in lines)
set(args)
foreach(line IN LISTS lines)
  if(line MATCHES "^#!(.*)$")
    separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND args ${more})
  endif()
endforeach()
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${TOOL} ${args} --input ${CASE}.in WORKING_DIRECTORY ${OUT}
                OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
file(WRITE ${OUT}/actual.out "${printed}")
file(READ ${CASE}.out expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kite_ui ${args} exited with ${status}\n${log}")
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "kite_ui ${args} printed:\n${printed}\nwanted (${CASE}.out):\n${expected}\n"
                      "(the output is in ${OUT}/actual.out)\n${log}")
endif()
