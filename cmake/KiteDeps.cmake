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
pkg_check_modules(KITE_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(KITE_MINIZIP REQUIRED IMPORTED_TARGET minizip)

add_library(Kite::egl ALIAS PkgConfig::KITE_EGL)
add_library(Kite::gles ALIAS PkgConfig::KITE_GLES)
add_library(Kite::x11 ALIAS PkgConfig::KITE_X11)
add_library(Kite::png ALIAS PkgConfig::KITE_PNG)
add_library(Kite::jpeg ALIAS PkgConfig::KITE_JPEG)
add_library(Kite::freetype ALIAS PkgConfig::KITE_FREETYPE)
add_library(Kite::fontconfig ALIAS PkgConfig::KITE_FONTCONFIG)
add_library(Kite::md ALIAS PkgConfig::KITE_MD)
add_library(Kite::zlib ALIAS PkgConfig::KITE_ZLIB)
add_library(Kite::minizip ALIAS PkgConfig::KITE_MINIZIP)

if(KITE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Header-only maths library, the oracle of the maths kit's tests; the
  # engine itself never links it.
  pkg_check_modules(KITE_GLM REQUIRED IMPORTED_TARGET glm)
  add_library(Kite::glm ALIAS PkgConfig::KITE_GLM)
endif()
if(KITE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
