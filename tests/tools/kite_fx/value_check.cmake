# Runs kite_fx (TOOL) once per case and compares exit code and output.
# A case: the expected exit code, the expected standard output ("*" when
# only the code matters), then the arguments.

set(failures 0)
function(expect code out)
  execute_process(COMMAND ${TOOL} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc STREQUAL code)
    message(SEND_ERROR "kite_fx ${ARGN}: exit ${rc}, expected ${code}\n${stderr}")
  elseif(NOT out STREQUAL "*" AND NOT stdout STREQUAL out)
    message(SEND_ERROR "kite_fx ${ARGN}:\n got [${stdout}]\nwant [${out}]")
  endif()
endfunction()

expect(0 "5.0000 10.0000 10.0000 -10.0000 5.0000\n"
       value dyn "curve_linear:0 0|1 10|" 0.5 1 2 -1 0.5)
expect(0 "2.0000 2.0000\n" value dyn "random:2,2" 0 1)
expect(0 "0.0000\n" value dyn "|||" 0.5)
expect(0 "curved 2\ncurve_spline:0.0000 0.0000|1.0000 10.0000|\n" value parse "curve_spline:1 10|| |0 0|")
expect(0 "random 0\nrandom:1.0000,3.0000\n" value parse "random:1,3")
expect(0 "fixed 0\nfixed:2.5000\n" value parse "fixed:2.5")
expect(0 "fixed 0\nfixed:0.0000\n" value parse "fixed:2.5:1")
expect(0 "value\nrun\nroundtrip\nactions\nmesh\nskeleton\nease_table\ntransforms\ngrids\ntiles\norbit\ntexture\nprogress\nstreak\ntrail\nglyph_cache\nartfont\n" --list)
expect(2 "*")
expect(2 "*" bogus)
expect(2 "*" value)
expect(2 "*" value what x)
expect(2 "*" value dyn "fixed:1")
expect(2 "*" value dyn "fixed:1" 0.5x)
expect(2 "*" value parse)
expect(2 "*" value parse a b)
