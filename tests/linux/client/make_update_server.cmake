# Builds the update server's tree and the bundle that runs against it:
#   <OUT>/update-server: the configuration reply (naming the server's port),
#     the version list (remote version 2), the bin pack's list, the answer to
#     the difference request "file_diff=2_0" and the difference list of two
#     must-load files and one optional, with the files themselves (data
#     files: a ".pak" there would be read as a script package);
#   <OUT>/update-bundle: the test bundle with the channel settings of the
#     update server (ditch "test", SDK "1.0", list format 2) and a version
#     folder.
#   cmake -DPACKTOOL=... -DSRC=.../update_server -DOUT=<build>/fixtures -P make_update_server.cmake
set(server ${OUT}/update-server)
file(REMOVE_RECURSE ${server} ${OUT}/update-bundle)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
endfunction()
file(COPY ${SRC}/mobile_config.php DESTINATION ${server}/cgi)
# The ticket page the login of a run with an account trades it at.
file(WRITE ${server}/login/ticket/test.php
     "{\"status\":1,\"plat_user_name\":\"robot\",\"ticket\":\"T-robot\",\"time\":\"1700000000\"}")
# The three files: a line repeated to some tens of KiB each.
set(files ${server}/res/scriptspak)
foreach(entry a:0:900 b:0:700 c:5:800)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 order)
  list(GET parts 2 lines)
  string(REPEAT "-- file ${name} of the update fixture, order ${order}\n" ${lines} text)
  file(WRITE ${files}/${name}.dat "${text}")
endforeach()
file(MAKE_DIRECTORY ${server}/diff/version/remote ${server}/res/version/remote)
run(${PACKTOOL} wvf-write ${server}/diff/version/remote/version.wvf
    /version/remote/version.wvf=2 /version/remote/bin.wvf=2)
run(${PACKTOOL} wvf-write ${server}/res/version/remote/bin.wvf
    /scriptspak/a.dat=2 /scriptspak/b.dat=2 /scriptspak/c.dat=2)
file(WRITE "${server}/cgi/update.php?file_diff=2_0" "{\"code\":0,\"msg\":\"diff_2_0.zip\"}")
run(${PACKTOOL} difflist-write ${server}/diff/version/remote/diff_2_0_v2.zip --second 103
    0:/scriptspak/a.dat=${files}/a.dat 0:/scriptspak/b.dat=${files}/b.dat
    5:/scriptspak/c.dat=${files}/c.dat)
file(COPY ${OUT}/bundle/ DESTINATION ${OUT}/update-bundle)
file(REMOVE_RECURSE ${OUT}/update-bundle/diff)
# The test bundle's own channel settings go first: file(COPY) keeps a file
# whose time stamp equals the source's, and a fresh checkout gives both
# platform.lua files the same one.
file(REMOVE ${OUT}/update-bundle/platform/platform.lua)
file(COPY ${SRC}/platform.lua DESTINATION ${OUT}/update-bundle/platform)
file(WRITE ${OUT}/update-bundle/version/bundle.txt "the bundle's version folder\n")
