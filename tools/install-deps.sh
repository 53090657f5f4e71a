#!/usr/bin/env bash
# Puts every Debian package that Kite's build, client and tests need in place:
#
#   tools/install-deps.sh
#
# It takes no arguments. Fast when everything is already installed: it asks
# dpkg first and only calls apt-get for what is missing. Later subsystems add
# their packages to the list.
set -euo pipefail

usage="usage: tools/install-deps.sh"
for arg in "$@"; do
  if [ "$arg" = --help ] || [ "$arg" = -h ]; then
    printf '%s\n\n' "$usage"
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
done
if [ $# -gt 0 ]; then
  printf 'install-deps: takes no arguments, not %s\n%s\n' "$*" "$usage" >&2
  exit 2
fi

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build ccache pkg-config python3
  # the sanitised test build's compiler (about twice as fast as g++ there)
  # and its sanitizer runtimes
  clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  # draws the picture of the layers (docs/layers.svg)
  graphviz
  # a virtual X server for the windowed client test
  xvfb xauth
  # script host and its modules
  libluajit-5.1-dev libtolua++5.1-dev lua-cjson-dev lua-bitop-dev
  # network, storage, parsing, compression, codecs, digests
  libcurl4-openssl-dev zlib1g-dev libsqlite3-dev libxml2-dev libtinyxml-dev nlohmann-json3-dev
  libminizip-dev libopencore-amrnb-dev libmd-dev uthash-dev uuid-dev
  # graphics, images, fonts, sound
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libx11-dev
  libpng-dev libjpeg-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  libopenal-dev libsndfile1-dev
  # fonts the text renderer falls back to: Latin and Chinese
  fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei
  # maths oracle for the geometry tests
  libglm-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
