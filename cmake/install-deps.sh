#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests, benchmarks and fuzz harnesses need.
# Only missing packages are installed; the package lists are refreshed once.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libluajit-5.1-dev luajit
  freeglut3-dev libx11-dev libglew-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libjansson-dev libtinyxml-dev
  libsndfile1-dev libasound2-dev
  libcurl4-openssl-dev libc-ares-dev libssl-dev
  libprotobuf-dev protobuf-compiler libevent-dev libsqlite3-dev
  lua-socket-dev lua-filesystem-dev lua-sql-sqlite3-dev lua-curl-dev
  xvfb xauth
  libgtest-dev googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev python3
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
