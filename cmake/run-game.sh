#!/usr/bin/env bash
# Installs what is missing, builds the release and development programs (only
# those: no tests, no benchmarks) and runs the engine on the sample game in
# Data/ (under a virtual display when there is none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/cmake/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKGE_BUILD_TESTS=OFF
cmake --build "$root/build" --parallel --target kavogame kavogame_dev

cd "$root"
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/kavogame" "$@"
else
  exec xvfb-run -a "$root/build/kavogame" "$@"
fi
