# Every system library Kite links, found once here so that layers name
# imported targets (Kite::png, Kite::egl, ...) and never search themselves.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(KITE_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(KITE_GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(KITE_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(KITE_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KITE_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(KITE_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(KITE_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(KITE_MD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(KITE_XML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(KITE_TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(KITE_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(KITE_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(KITE_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(KITE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(KITE_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(KITE_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(KITE_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(KITE_UUID REQUIRED IMPORTED_TARGET uuid)

add_library(Kite::egl ALIAS PkgConfig::KITE_EGL)
add_library(Kite::gles ALIAS PkgConfig::KITE_GLES)
add_library(Kite::x11 ALIAS PkgConfig::KITE_X11)
add_library(Kite::png ALIAS PkgConfig::KITE_PNG)
add_library(Kite::jpeg ALIAS PkgConfig::KITE_JPEG)
add_library(Kite::freetype ALIAS PkgConfig::KITE_FREETYPE)
add_library(Kite::fontconfig ALIAS PkgConfig::KITE_FONTCONFIG)
add_library(Kite::md ALIAS PkgConfig::KITE_MD)
add_library(Kite::xml2 ALIAS PkgConfig::KITE_XML2)
add_library(Kite::tinyxml ALIAS PkgConfig::KITE_TINYXML)
add_library(Kite::zlib ALIAS PkgConfig::KITE_ZLIB)
add_library(Kite::minizip ALIAS PkgConfig::KITE_MINIZIP)
add_library(Kite::openal ALIAS PkgConfig::KITE_OPENAL)
add_library(Kite::sndfile ALIAS PkgConfig::KITE_SNDFILE)
add_library(Kite::curl ALIAS PkgConfig::KITE_CURL)
add_library(Kite::amrnb ALIAS PkgConfig::KITE_AMRNB)
add_library(Kite::sqlite3 ALIAS PkgConfig::KITE_SQLITE3)
add_library(Kite::uuid ALIAS PkgConfig::KITE_UUID)

# The script host: LuaJIT (Lua 5.1 interface) plus two Debian archives built
# for the Lua 5.1 API, tolua++ and lua-cjson, linked by path against LuaJIT.
# PUC Lua 5.1 is installed too, and the lua5.1-cjson / lua5.1-bitop .pc files
# pull in its headers and -llua5.1: two Lua runtimes in one process crash, so
# neither file is used. Lua BitOp is LuaJIT's own built-in module; Debian's
# liblua5.1-bitop.a would replace it by a C module the JIT cannot compile.
pkg_check_modules(KITE_LUAJIT REQUIRED IMPORTED_TARGET luajit)
add_library(Kite::luajit ALIAS PkgConfig::KITE_LUAJIT)

find_path(KITE_TOLUAPP_INCLUDE_DIR tolua++.h REQUIRED)
find_library(KITE_TOLUAPP_LIBRARY NAMES libtolua++5.1.a REQUIRED)
add_library(kite_toluapp STATIC IMPORTED GLOBAL)
set_target_properties(kite_toluapp PROPERTIES
  IMPORTED_LOCATION ${KITE_TOLUAPP_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${KITE_TOLUAPP_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES PkgConfig::KITE_LUAJIT)
add_library(Kite::toluapp ALIAS kite_toluapp)

# The archive is not position-independent, so shared layers take the shared
# object of the same build (it needs no Lua runtime of its own either).
if(KITE_SHARED_LAYERS)
  find_library(KITE_LUACJSON_SHARED_LIBRARY NAMES liblua5.1-cjson.so REQUIRED)
  set(KITE_LUACJSON_LIBRARY ${KITE_LUACJSON_SHARED_LIBRARY})
  add_library(kite_luacjson SHARED IMPORTED GLOBAL)
else()
  find_library(KITE_LUACJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)
  add_library(kite_luacjson STATIC IMPORTED GLOBAL)
endif()
set_target_properties(kite_luacjson PROPERTIES
  IMPORTED_LOCATION ${KITE_LUACJSON_LIBRARY}
  INTERFACE_LINK_LIBRARIES PkgConfig::KITE_LUAJIT)
add_library(Kite::luacjson ALIAS kite_luacjson)

if(KITE_BUILD_TESTS OR KITE_FUZZ)
  # The test helpers: the map tool that writes the map fuzz seeds is built on them.
  find_package(GTest REQUIRED)
endif()
if(KITE_BUILD_TESTS)
  # Header-only maths library, the oracle of the maths kit's tests; the
  # engine itself never links it.
  pkg_check_modules(KITE_GLM REQUIRED IMPORTED_TARGET glm)
  add_library(Kite::glm ALIAS PkgConfig::KITE_GLM)
endif()
if(KITE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
