# Runs kite_ccbi MODE on DATA/DOC with ARGS (words) and compares with GOLDEN:
# render writes OUT/actual.png and compares it with kite_imgtool (tolerance
# 0); dump and trace compare what they print exactly. TOOL, IMGTOOL, DATA,
# DOC, MODE, ARGS, GOLDEN and OUT come from the test.
file(MAKE_DIRECTORY ${OUT})
separate_arguments(ARGS UNIX_COMMAND "${ARGS}")
if(MODE STREQUAL "render")
  execute_process(COMMAND ${TOOL} render ${DATA}/${DOC} ${ARGS} --out ${OUT}/actual.png
                  RESULT_VARIABLE status ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kite_ccbi render exited with ${status}\n${log}")
  endif()
  execute_process(COMMAND ${IMGTOOL} compare ${OUT}/actual.png ${GOLDEN} 0
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OUT}/actual.png differs from ${GOLDEN}\n${said}${log}")
  endif()
  return()
endif()
execute_process(COMMAND ${TOOL} ${MODE} ${DATA}/${DOC} ${ARGS}
                OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
file(WRITE ${OUT}/actual.txt "${printed}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kite_ccbi ${MODE} exited with ${status}\n${log}")
endif()
file(READ ${GOLDEN} expected)
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "kite_ccbi ${MODE} printed:\n${printed}\nwanted (${GOLDEN}):\n${expected}\n"
                      "(the output is in ${OUT}/actual.txt)\n${log}")
endif()
