# Draws the login panel with kite_layoutdump --png and compares the picture
# with its golden (labels: a channel may differ by 2). TOOL, IMGTOOL, DATA,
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
execute_process(COMMAND ${IMGTOOL} compare ${png} ${GOLDEN} 2 OUTPUT_VARIABLE compared ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the panel differs from ${GOLDEN}: ${compared}${errors} (picture: ${png})")
endif()
