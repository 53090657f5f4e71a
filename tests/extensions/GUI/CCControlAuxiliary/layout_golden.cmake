# Draws the login panel with kite_layoutdump --png and compares the picture
# with its golden (labels: a channel may differ by 2); checks --clone and the
# exit status of a load that builds nothing. TOOL, IMGTOOL, DATA,
# GOLDEN and OUT come from the test's command line.
file(MAKE_DIRECTORY ${OUT})
set(png ${OUT}/layout_panel.png)
file(REMOVE ${png})
execute_process(COMMAND ${TOOL} --data ${DATA} --lang ${DATA}/lang.xml --frames 10 --png ${png} /ui/panel.layout
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kite_layoutdump: status ${status}\n${printed}${errors}")
endif()
set(tree "login 1 CCControl\n  background 4 CCScale9SpriteUI\n  title 3 CCLabelTTF\n  hint 3 CCLabelTTF\n")
string(FIND "${printed}" "${tree}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "kite_layoutdump printed:\n${printed}")
endif()
# Clones print the same tree with nodes of their own; a missing file or a
# text without a control is exit status 1.
execute_process(COMMAND ${TOOL} --data ${DATA} --lang ${DATA}/lang.xml --frames 1 --clone 2 /ui/panel.layout
                OUTPUT_VARIABLE cloned RESULT_VARIABLE status)
string(REGEX MATCHALL "login 1 CCControl\n  background 4" trees "${cloned}")
list(LENGTH trees count)
if(NOT status EQUAL 0 OR NOT count EQUAL 3 OR NOT cloned MATCHES "clone 2\n.*distinct=yes\n$")
  message(FATAL_ERROR "--clone 2: status ${status}, printed:\n${cloned}")
endif()
foreach(path IN ITEMS /ui/missing.layout /lang.xml)
  execute_process(COMMAND ${TOOL} --data ${DATA} ${path} OUTPUT_VARIABLE printed ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 1 OR NOT printed STREQUAL "")
    message(FATAL_ERROR "${path}: status ${status}, printed '${printed}', wanted status 1 and nothing")
  endif()
endforeach()

execute_process(COMMAND ${IMGTOOL} compare ${png} ${GOLDEN} 2 OUTPUT_VARIABLE compared ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the panel differs from ${GOLDEN}: ${compared}${errors} (picture: ${png})")
endif()
