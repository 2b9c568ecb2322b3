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

# apt_reason LOG: apt's first error ("Err:", else "E:", else "W:") on one line,
# with the indented lines that follow it ("Err:2 URI SUITE Release" is followed
# by its "404  Not Found").
apt_reason () {
  awk '
    function keep () { if (!(kind in first)) first [ kind ] = held; held = "" }
    held != "" && /^ / { sub (/^ +/, ""); held = held ": " $0; next }
    held != "" { keep() }
    /^(Err|E|W):/ { held = $0; kind = substr ($0, 1, index ($0, ":") - 1) }
    END {
      if (held != "") keep()
      print ("Err" in first) ? first [ "Err" ] : ("E" in first) ? first [ "E" ] : first [ "W" ]
    }' "$1"
}

# LuaJIT is built from Debian's source package of the version apt offers for
# luajit, with Debian's patches and then the project's own (cmake/luajit.diff,
# applied at build time). The source is fetched with apt, from the archive that
# offers the binary package, through a deb-src entry and package lists of its
# own (the machine's apt configuration is left alone; apt checks the files
# against the archive's signed index), into build-deps/luajit-src/, and unpacked
# into build-deps/luajit/; git ignores both. A tree of the candidate version
# that takes the patch is kept. Any other (another version, or a tree edited or
# half patched since) is unpacked again, from the downloaded files when they
# are of that version, else from a new download. Each folder holds the version
# it was made from in .debian-version.
luajit_download="$root/build-deps/luajit-src"
luajit_tree="$root/build-deps/luajit"

# stamp FOLDER: the version the folder was made from, if any.
stamp () {
  cat "$1/.debian-version" 2>/dev/null || true
}

# fetch_luajit VERSION URI SUITE COMPONENT: the source package's files in build-deps/luajit-src/.
fetch_luajit () {
  local version=$1 uri=$2 suite=$3 component=$4 work log apt why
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
    why=$(apt_reason "$log")
    rm -rf "$work"
    stop "LuaJIT's source package $version cannot be fetched from $uri $suite: ${why:-apt failed}"
  fi
  echo "$version" > "$work/download/.debian-version"
  mkdir -p "$root/build-deps"
  rm -rf "$luajit_download"
  mv "$work/download" "$luajit_download"
  rm -rf "$work"
}

# unpack_luajit VERSION: build-deps/luajit/ made afresh from build-deps/luajit-src/.
unpack_luajit () {
  local version=$1 work why
  work=$(mktemp -d "$root/build-deps.XXXXXX")
  if ! dpkg-source -x "$luajit_download"/luajit_*.dsc "$work/luajit" > "$work/log" 2>&1; then
    why=$(grep -i 'error' "$work/log" | head -n 1)
    rm -rf "$work"
    stop "LuaJIT's source package $version in build-deps/luajit-src/ cannot be unpacked (remove that folder to fetch it again): ${why:-dpkg-source failed}"
  fi
  echo "$version" > "$work/luajit/.debian-version"
  rm -rf "$luajit_tree"
  mv "$work/luajit" "$luajit_tree"
  rm -rf "$work"
}

# takes_patch: whether cmake/luajit.diff applies to build-deps/luajit/; patch's
# first complaint is left in patch_complaint.
takes_patch () {
  local out status=0
  out=$(patch -p1 --dry-run --force -s -d "$luajit_tree" < "$root/cmake/luajit.diff" 2>&1) || status=$?
  patch_complaint=$(head -n 1 <<< "$out")
  return "$status"
}

luajit_source () {
  local candidate version uri suite component held
  candidate=$(luajit_candidate)
  if [ -z "$candidate" ] && [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    candidate=$(luajit_candidate)
  fi
  [ -n "$candidate" ] || stop "LuaJIT's source cannot be fetched: apt offers no version of the luajit package from an archive"
  read -r version uri suite component <<< "$candidate"

  held=$(stamp "$luajit_tree")
  if [ "$held" = "$version" ] && takes_patch; then
    return
  fi
  if [ "$held" = "$version" ]; then
    echo "install-deps: build-deps/luajit/ no longer takes cmake/luajit.diff ($patch_complaint): unpacking it again"
  elif [ -n "$held" ]; then
    echo "install-deps: build-deps/luajit/ holds LuaJIT $held, apt offers $version: unpacking $version"
  fi
  [ "$(stamp "$luajit_download")" = "$version" ] || fetch_luajit "$version" "$uri" "$suite" "$component"
  unpack_luajit "$version"
  takes_patch || stop "cmake/luajit.diff does not apply to LuaJIT $version: $patch_complaint"
}
luajit_source
