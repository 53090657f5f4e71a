# Runs `kite_imgtool text` and `kite_imgtool decode` on its output and checks
# the lines each prints. TOOL and OUT come from the test's command line.
file(MAKE_DIRECTORY ${OUT})
set(png ${OUT}/t.png)
file(REMOVE ${png})

execute_process(COMMAND ${TOOL} text Hello --box 200x100 --align 0x33 --out ${png}
                OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "202x102\n")
  message(FATAL_ERROR "text: status ${status}, printed '${printed}', wanted '202x102'")
endif()

execute_process(COMMAND ${TOOL} decode ${png} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "202x102 alpha=1 premul=1\n")
  message(FATAL_ERROR "decode: status ${status}, printed '${printed}', wanted '202x102 alpha=1 premul=1'")
endif()

execute_process(COMMAND ${TOOL} decode ${OUT}/missing.png RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "decode of a missing file succeeded")
endif()
