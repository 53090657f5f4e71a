# Writes SPEC with kite_ccbi, dumps it with ROOT as the reader's root path and
# compares what it prints with GOLDEN exactly. TOOL, SPEC, GOLDEN, ROOT and
# OUT come from the test; a mismatch leaves the output in OUT/actual.txt.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${TOOL} write ${SPEC} ${OUT}/doc.ccbi RESULT_VARIABLE status ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kite_ccbi write ${SPEC} exited with ${status}\n${log}")
endif()
execute_process(COMMAND ${TOOL} dump ${OUT}/doc.ccbi --root ${ROOT}
                OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
file(WRITE ${OUT}/actual.txt "${printed}")
file(READ ${GOLDEN} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kite_ccbi dump exited with ${status}\n${log}")
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "kite_ccbi dump printed:\n${printed}\nwanted (${GOLDEN}):\n${expected}\n"
                      "(the output is in ${OUT}/actual.txt)\n${log}")
endif()
