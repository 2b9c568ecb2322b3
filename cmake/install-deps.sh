#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests, benchmarks and fuzz harnesses need,
# and fetches the source of the LuaJIT the engine builds (see luajit_source below).
# Only missing packages are installed; the package lists are refreshed once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

PACKAGES=(
  g++ cmake ninja-build pkg-config make
  dpkg-dev patch xz-utils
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

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  updated=1
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# stop MESSAGE: ends the step with one line.
stop () {
  echo "install-deps: $*" >&2
  exit 1
}

# The version of the luajit package apt offers, and where it comes from:
# "VERSION URI SUITE COMPONENT" (the first archive listing that version).
luajit_candidate () {
  apt-cache policy luajit | awk '
    /^  Candidate:/ { version = $2 }
    version != "" && $1 == version || version != "" && $2 == version { listing = 1; next }
    listing && /^ +[0-9]+ [a-z]+:\/\// { split ($3, sc, "/"); print version, $2, sc [ 1 ], sc [ 2 ]; exit }
    listing && !/^ +[0-9]+ / { listing = 0 }'
}

# LuaJIT is built from Debian's source package of the version apt offers for
# luajit, with Debian's patches and then the project's own (cmake/luajit.diff,
# applied at build time). The source is fetched with apt, from the archive that
# offers the binary package, through a deb-src entry and package lists of its
# own (the machine's apt configuration is left alone; apt checks the files
# against the archive's signed index), and unpacked into build-deps/luajit/,
# which git ignores. A tree of the same version already there is kept.
luajit_source () {
  local dest="$root/build-deps/luajit" candidate version uri suite component apt work log
  candidate=$(luajit_candidate)
  if [ -z "$candidate" ] && [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    candidate=$(luajit_candidate)
  fi
  [ -n "$candidate" ] || stop "LuaJIT's source cannot be fetched: apt offers no version of the luajit package from an archive"
  read -r version uri suite component <<< "$candidate"

  if [ "$(cat "$dest/.debian-version" 2>/dev/null)" != "$version" ]; then
    work=$(mktemp -d "$root/build-deps.XXXXXX")
    log="$work/log"
    mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/download"
    {
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $suite"
      echo "Components: $component"
      [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] && echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    } > "$work/apt/sources.list.d/luajit-source.sources"
    apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
         -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
    [ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)
    if ! "${apt[@]}" update > "$log" 2>&1 ||
       ! (cd "$work/download" && "${apt[@]}" source --download-only "luajit=$version") >> "$log" 2>&1; then
      why=$(grep -E '^(E|W|Err):' "$log" | head -n 1)
      rm -rf "$work"
      stop "LuaJIT's source package $version cannot be fetched from $uri $suite: ${why:-apt failed}"
    fi
    if ! dpkg-source -x "$work"/download/luajit_*.dsc "$work/luajit" > "$log" 2>&1; then
      why=$(grep -i 'error' "$log" | head -n 1)
      rm -rf "$work"
      stop "LuaJIT's source package $version cannot be unpacked: ${why:-dpkg-source failed}"
    fi
    echo "$version" > "$work/luajit/.debian-version"
    mkdir -p "$root/build-deps"
    rm -rf "$dest"
    mv "$work/luajit" "$dest"
    rm -rf "$work"
  fi

  if ! why=$(patch -p1 --dry-run --force -s -d "$dest" < "$root/cmake/luajit.diff" 2>&1); then
    stop "cmake/luajit.diff does not apply to LuaJIT $version: $(echo "$why" | head -n 1)"
  fi
}
luajit_source
