# Every system library Kite links, found once here so that layers name
# imported targets (Kite::png, Kite::egl, ...) and never search themselves.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(KITE_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(KITE_GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(KITE_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(KITE_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KITE_MD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(KITE_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(KITE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

add_library(Kite::egl ALIAS PkgConfig::KITE_EGL)
add_library(Kite::gles ALIAS PkgConfig::KITE_GLES)
add_library(Kite::x11 ALIAS PkgConfig::KITE_X11)
add_library(Kite::png ALIAS PkgConfig::KITE_PNG)
add_library(Kite::md ALIAS PkgConfig::KITE_MD)
add_library(Kite::openal ALIAS PkgConfig::KITE_OPENAL)
add_library(Kite::sndfile ALIAS PkgConfig::KITE_SNDFILE)

if(KITE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KITE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
