# Builds the client's test bundle and scripts from the readable sources in
# app_fixture/: the bundle with its version list (demo.wvf) and raw pack
# index written by kite_packtool, and the scripts a run copies into
# <data>/scripts.
#   cmake -DPACKTOOL=... -DSRC=.../app_fixture -DOUT=<build>/fixtures -P make_app_fixtures.cmake
file(REMOVE_RECURSE ${OUT}/bundle ${OUT}/scripts)
file(COPY ${SRC}/bundle/ DESTINATION ${OUT}/bundle)
file(COPY ${SRC}/scripts/ DESTINATION ${OUT}/scripts)
# The loading screen's and the film's pictures (MEDIA, written by the
# film_media target) go into the bundle and its raw pack.
set(media_entries)
if(MEDIA)
  file(COPY ${MEDIA}/ DESTINATION ${OUT}/bundle)
  file(GLOB_RECURSE media_files RELATIVE ${MEDIA} ${MEDIA}/res/*)
  foreach(file ${media_files})
    list(APPEND media_entries /${file}=1:${MEDIA}/${file})
  endforeach()
endif()
execute_process(COMMAND ${PACKTOOL} wvf-write ${OUT}/bundle/demo.wvf /bin/ios.monitor=100 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kite_packtool wvf-write failed: ${result}")
endif()
# The server's version list of the update flow: nothing newer than the client has.
file(MAKE_DIRECTORY ${OUT}/bundle/diff/version/remote)
execute_process(COMMAND ${PACKTOOL} wvf-write ${OUT}/bundle/diff/version/remote/version.wvf
                        /version/remote/version.wvf=0 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kite_packtool wvf-write failed: ${result}")
endif()
execute_process(COMMAND ${PACKTOOL} pack-write raw ${OUT}/bundle raw_media
                        /res/loading/loading.txt=1:${SRC}/bundle/res/loading/loading.txt ${media_entries}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUT}/bundle/pack/rawpack/raw_media.pzdb)
  message(FATAL_ERROR "kite_packtool pack-write failed: ${result}")
endif()
