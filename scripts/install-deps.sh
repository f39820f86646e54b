#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Fast when everything is present: apt-get runs only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  luajit libluajit-5.1-dev libtolua++5.1-dev lua-socket lua-socket-dev
  libwebsockets-dev libuv1-dev libssl-dev
  libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  zlib1g-dev libminizip-dev liblz4-dev libtinyxml2-dev rapidjson-dev
  libflatbuffers-dev flatbuffers-compiler libpolyclipping-dev libxxhash-dev
  uthash-dev libplist-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libopenal-dev libsndfile1-dev libcurl4-openssl-dev libcpp-httplib-dev ca-certificates libunwind-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libglfw3-dev
  libwebkit2gtk-4.1-dev xvfb
  zip unzip gzip imagemagick libjpeg-turbo-progs python3
  clang clang-format libclang-rt-14-dev lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
