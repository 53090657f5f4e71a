# kite_ui from the command line: --list names the scenarios one a line; an
# unknown scenario (the list on stderr), trace key, device or option exit
# with 2, and an input file that cannot be read with 1, the file named;
# --png-at writes the frame of its tick at the window's pixel size. TOOL, IMGTOOL, CASES (the transcript
# folder) and OUT come from the test.
file(MAKE_DIRECTORY ${OUT})

execute_process(COMMAND ${TOOL} --list OUTPUT_VARIABLE printed RESULT_VARIABLE status)
foreach(name plain_control joystick_fixed joystick_follow)
  if(NOT status EQUAL 0 OR NOT printed MATCHES "(^|\n)${name}\n")
    message(FATAL_ERROR "--list: status ${status}, printed '${printed}', wanted a line '${name}'")
  endif()
endforeach()

function(refused why)
  execute_process(COMMAND ${TOOL} ${ARGN} OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "${why} (${ARGN}): status ${status}, wanted 2\n${log}")
  endif()
  set(log "${log}" PARENT_SCOPE)
endfunction()
refused("an unknown scenario" --scenario nothing)
if(NOT log MATCHES "unknown scenario 'nothing'" OR NOT log MATCHES "\njoystick_fixed\n")
  message(FATAL_ERROR "an unknown scenario: wanted the list on stderr, got\n${log}")
endif()
execute_process(COMMAND ${TOOL} --scenario plain_control --input ${OUT}/missing.in
                OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT log MATCHES "kite_ui: cannot read [^\n]*/missing.in: " OR log MATCHES "usage: ")
  message(FATAL_ERROR "an unreadable input: status ${status}, wanted 1 and the file named, no usage\n${log}")
endif()
refused("an unknown trace key" --scenario plain_control --trace nothing)
if(NOT log MATCHES "no trace key 'nothing' \\(keys: state\\)")
  message(FATAL_ERROR "an unknown trace key: wanted the keys named, got\n${log}")
endif()
refused("an unknown device" --scenario plain_control --device phone)
refused("an unknown option" --scenario plain_control --fast)
refused("a bad --png-at" --scenario plain_control --png-at later:x.png)

set(png ${OUT}/fixed.png)
file(REMOVE ${png})
execute_process(COMMAND ${TOOL} --scenario joystick_fixed --input ${CASES}/joystick_fixed.in --frames 9
                        --png-at 8:${png}
                OUTPUT_QUIET ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${png})
  message(FATAL_ERROR "--png-at: status ${status}, no ${png}\n${log}")
endif()
execute_process(COMMAND ${IMGTOOL} decode ${png} OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT printed MATCHES "^960x640 ")
  message(FATAL_ERROR "--png-at: the frame reads '${printed}', wanted 960x640")
endif()
