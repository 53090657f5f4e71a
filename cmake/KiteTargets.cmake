# kite_library(NAME [STATIC] DIRS dir... [EXCLUDE dir...] [SOURCES file...] [HEADERS file...] [DEPS target...])
#   A static library of one layer, made of every .cpp/.c file below the listed
#   folders (relative to the top of the tree) plus any SOURCES named one by one
#   (for folders that several layers share); files below an EXCLUDE folder
#   belong to another layer (which lists that folder, the deeper one, as its
#   own). HEADERS names header-only files of shared folders, for the layering
#   check. Public include root is
#   the top of the tree, so code includes "kite/cocoa/CCObject.h" style paths.
#   With KITE_SHARED_LAYERS (the test build) a layer is a shared library, so
#   that each of the many test programs links in a moment instead of copying
#   the sanitised engine into itself; STATIC keeps a library static whatever
#   the setting (the test kit: some of its files stand in for GL and must only
#   reach the programs that ask for them).
#   Every library is written to the layer manifest the layering check reads
#   (tools/layering_check.py, written by kite_write_layer_manifest).
function(kite_library name)
  cmake_parse_arguments(L "STATIC" "" "DIRS;DEPS;SOURCES;HEADERS;EXCLUDE" ${ARGN})
  set(entry "layer ${name}\n")
  foreach(kind IN ITEMS DIRS SOURCES HEADERS DEPS)
    string(TOLOWER ${kind} word)
    string(REGEX REPLACE "s$" "" word ${word})
    foreach(item IN LISTS L_${kind})
      string(APPEND entry "${word} ${item}\n")
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY KITE_LAYER_MANIFEST "${entry}")
  list(TRANSFORM L_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  foreach(d IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${d}/*.cpp ${PROJECT_SOURCE_DIR}/${d}/*.c)
    foreach(x IN LISTS L_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${x}(/|$)")
    endforeach()
    list(APPEND srcs ${found})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KITE_LAYERS ${name})
  if(srcs)
    set(kind STATIC)
    if(KITE_SHARED_LAYERS AND NOT L_STATIC)
      set(kind SHARED)
    endif()
    add_library(${name} ${kind} ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    # A layer whose folders hold only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# kite_write_layer_manifest(FILE)
#   Writes every kite_library declared so far (name, folders, sources,
#   header-only files, dependencies) to FILE, for tools/layering_check.py.
function(kite_write_layer_manifest file)
  get_property(manifest GLOBAL PROPERTY KITE_LAYER_MANIFEST)
  file(CONFIGURE OUTPUT ${file} CONTENT "${manifest}" @ONLY)
endfunction()

# kite_test(NAME LABEL label SOURCES file... [LIBS target...] [PROPERTIES key value...]
#           [PER_SUITE | PER_CASE])
#   One GoogleTest executable, one CTest test NAME carrying LABEL (so
#   `ctest -L label` runs one area): one process whose output names each
#   case; `--gtest_filter` picks suites or cases when it runs by hand.
#   PROPERTIES are extra CTest properties (one value each, e.g. ENVIRONMENT
#   VAR=x). A process per program: under the sanitizers a start and the
#   leak check at exit cost more than most suites, and with a thousand
#   processes they were a fifth of the test run. PER_SUITE runs each suite in
#   a process of its own (NAME.Suite), for a program with a suite that needs
#   a process untouched by the others (one without a GL context, say).
#   PER_CASE runs each case in a process of its own (NAME.Suite.Case), for
#   programs whose every case launches the whole application, as a process
#   does once.
function(kite_test name)
  cmake_parse_arguments(T "PER_SUITE;PER_CASE" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "kite_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kite_testsupport GTest::gmock GTest::gtest_main)
  if(TARGET kite_test_pch)
    target_precompile_headers(${name} REUSE_FROM kite_test_pch)
  endif()
  target_compile_definitions(${name} PRIVATE
    KITE_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    KITE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output/${name}")
  # The suites are listed when the program links (in parallel with the rest
  # of the build), and CTest reads the list through the include file below.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D SUITES_FILE=${suites_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/KiteTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # A change of the lister lists again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/KiteTestSuites.cmake)
  set(props LABELS ${T_LABEL} TIMEOUT 900 ${T_PROPERTIES})
  set(quoted "")
  foreach(p IN LISTS props)
    string(APPEND quoted " [==[${p}]==]")
  endforeach()
  # Without timings from an earlier run CTest starts tests in the order they
  # were declared; the number of cases puts the long programs first, so that
  # none starts alone at the end of a run.
  if(T_PER_CASE OR T_PER_SUITE)
    set(each KITE_CASE_NAMES)
    set(filter "\${test}")
    if(T_PER_SUITE)
      set(each KITE_SUITES)
      set(filter "\${test}.*")
    endif()
    set(register
"  foreach(test IN LISTS ${each})
    add_test(${name}.\${test} [==[$<TARGET_FILE:${name}>]==] --gtest_filter=${filter})
    set_tests_properties(${name}.\${test} PROPERTIES${quoted})
  endforeach()")
  else()
    set(register
"  add_test(${name} [==[$<TARGET_FILE:${name}>]==])
  set_tests_properties(${name} PROPERTIES${quoted} COST \${KITE_CASES})")
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
${register}
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# kite_test_precompiled_headers()
#   The headers nearly every test file parses (the test framework and the
#   standard library's most used parts), compiled once into a precompiled
#   header that every kite_test reuses: parsing them again was most of a test
#   file's compile time. Called before the first kite_test.
function(kite_test_precompiled_headers)
  set(anchor ${CMAKE_BINARY_DIR}/kite_test_pch.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// The precompiled header's own translation unit.\n")
  # An executable, so that it is compiled exactly as the test programs are
  # (position-independent executable code); it is never linked.
  add_executable(kite_test_pch EXCLUDE_FROM_ALL ${anchor})
  target_link_libraries(kite_test_pch PRIVATE kite_testsupport GTest::gmock GTest::gtest_main)
  target_precompile_headers(kite_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <fstream>
    <functional> <map> <memory> <random> <set> <sstream> <string> <thread> <vector>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang stamps the header with the time it was built, and ccache caches
    # none of its users then.
    target_compile_options(kite_test_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# kite_bench(NAME SOURCES file... [LIBS target...])
#   A Google Benchmark executable, built by the run build and never run by CI.
#   With KITE_BENCH_COMPILE_ONLY (the test build) it is compiled and not
#   linked, without the sanitisers: the test command keeps every benchmark
#   compiling at a fraction of the cost of linking some 65 sanitised programs
#   it never runs.
function(kite_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(KITE_BENCH_COMPILE_ONLY)
    add_library(${name} OBJECT ${B_SOURCES})
    get_target_property(options ${name} COMPILE_OPTIONS)
    list(FILTER options EXCLUDE REGEX "^-fsanitize|^-fno-sanitize|^-g")
    set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS ${options} -g0)
  else()
    add_executable(${name} ${B_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kite_ui_transcripts(LABEL label CASES case...)
#   One CTest test kite_ui.<case> per transcript pair of
#   tests/extensions/GUI/ui: kite_ui runs with <case>.in as its input (its
#   "#!" lines hold the other options: the scenario, the traces) and must
#   print <case>.out exactly (tests/extensions/GUI/ui_check.cmake).
function(kite_ui_transcripts)
  cmake_parse_arguments(U "" "LABEL" "CASES" ${ARGN})
  if(NOT U_LABEL)
    message(FATAL_ERROR "kite_ui_transcripts: LABEL is required")
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/tests/extensions/GUI)
  foreach(case IN LISTS U_CASES)
    if(NOT EXISTS ${dir}/ui/${case}.in OR NOT EXISTS ${dir}/ui/${case}.out)
      message(FATAL_ERROR "kite_ui_transcripts: ${dir}/ui/${case}.in and .out are both needed")
    endif()
    add_test(NAME kite_ui.${case}
             COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kite_ui> -DCASE=${dir}/ui/${case}
                     -DOUT=${CMAKE_BINARY_DIR}/test-output/kite_ui/${case} -P ${dir}/ui_check.cmake)
    set_tests_properties(kite_ui.${case} PROPERTIES LABELS ${U_LABEL} TIMEOUT 120)
  endforeach()
endfunction()

# kite_sanitizer_defaults()
#   In a build with LeakSanitizer (KITE_SANITIZE, KITE_FUZZ): compiles the
#   leak check's defaults (cmake/lsan_defaults.cpp.in: the suppressions of
#   tests/lsan.supp and print_suppressions=0); in a ThreadSanitizer build
#   (KITE_TSAN), the race check's (cmake/tsan_defaults.cpp.in: the
#   suppressions of tests/tsan.supp). The list is read here and again
#   whenever its file changes. The defaults are linked into every executable
#   of the build, tools, tests, the client, fuzz programs and benchmarks
#   alike, so that none needs LSAN_OPTIONS or TSAN_OPTIONS to end clean. The
#   runtime, linked into the executable, asks for them by name
#   (__lsan_default_suppressions, __lsan_default_options,
#   __tsan_default_suppressions); it holds an empty __lsan_default_options of
#   its own, which a definition in a shared layer does not replace (one of
#   the executable's does), so each executable carries them. Called last,
#   once every executable is declared.
function(kite_sanitizer_defaults)
  if(KITE_SANITIZE OR KITE_FUZZ)
    set(kind lsan)
  elseif(KITE_TSAN)
    set(kind tsan)
  else()
    return()
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/tests/${kind}.supp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(KITE_SUPPRESSIONS "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REPLACE "\\" "\\\\" line "${line}")
    string(REPLACE "\"" "\\\"" line "${line}")
    string(APPEND KITE_SUPPRESSIONS "\n        \"${line}\\n\"")
  endforeach()
  if(KITE_SUPPRESSIONS STREQUAL "")
    set(KITE_SUPPRESSIONS " \"\"")
  endif()
  # Rewritten only when its text changes, so an unchanged list compiles
  # nothing again.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${kind}_defaults.cpp.in ${CMAKE_BINARY_DIR}/kite_${kind}_defaults.cpp
                 @ONLY)
  add_library(kite_sanitizer_defaults OBJECT ${CMAKE_BINARY_DIR}/kite_${kind}_defaults.cpp)
  kite_executables_below(${PROJECT_SOURCE_DIR} programs)
  foreach(program IN LISTS programs)
    target_link_libraries(${program} PRIVATE kite_sanitizer_defaults)
  endforeach()
endfunction()

# kite_executables_below(DIR OUT)
#   The executable targets declared in DIR and the folders below it.
function(kite_executables_below dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kite_executables_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
