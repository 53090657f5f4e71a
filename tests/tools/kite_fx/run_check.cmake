# kite_fx run of the once3s fixture: exactly one play end, in frame 188, when
# the run asks for one play, none when the effect loops; a missing effect
# fails with status 1; the fixture corpus round-trips without differences.
# Called with -DTOOL=<kite_fx> -DROOT=<deflated fixture root> -DPLAIN=<plain fixtures>.

function(run expected_rc out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "kite_fx ${ARGN}: status ${rc}, expected ${expected_rc}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run(0 out run --root ${ROOT} --test-types --once --frames 200 once3s)
string(REGEX MATCHALL "play_end frame=[0-9]+" ends "${out}")
if(NOT ends STREQUAL "play_end frame=188")
  message(FATAL_ERROR "--once: play ends were \"${ends}\"")
endif()
if(NOT out MATCHES "ok frames=200\n$")
  message(FATAL_ERROR "--once: last line is not ok frames=200")
endif()

run(0 out run --root ${ROOT} --test-types --frames 200 once3s)
if(out MATCHES "play_end")
  message(FATAL_ERROR "a looping instance ended")
endif()

run(1 out run --root ${ROOT} --frames 1 not_there)
if(NOT out STREQUAL "failed: loading\n")
  message(FATAL_ERROR "a missing script: \"${out}\"")
endif()

file(GLOB corpus ${PLAIN}/*.xml)
list(LENGTH corpus count)
run(0 out roundtrip --test-types ${corpus})
if(NOT out STREQUAL "${count} files, 0 differences\n")
  message(FATAL_ERROR "roundtrip: \"${out}\"")
endif()
run(2 out run)
