#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/ (any warning an error) and runs
# every test; then builds the programs that test the scalar forms of the math
# lanes without SSE2 (build-nosimd/, KGE_NO_SIMD, Release) and runs them; then
# runs each fuzz harness briefly over its seeds (build-fuzz/, clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/cmake/install-deps.sh"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKGE_SANITIZE=ON -DKGE_WARNINGS_AS_ERRORS=ON
cmake --build "$build" --parallel

# Window and OpenGL tests share one virtual display for the whole run; it must
# not reset itself each time its last client leaves, as tests come and go.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)

# The scalar forms of the math lanes, which targets without SSE2 build: the
# tests of the lanes and of the code using them (the device's batches, the
# partition and the props, the layers' frames, the Lua number reads).
nosimd="$root/build-nosimd"
cmake -S "$root" -B "$nosimd" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKGE_NO_SIMD=ON -DKGE_WARNINGS_AS_ERRORS=ON \
  -DKGE_BUILD_BENCH=OFF
scalar_tests=(uslscore_math_tests QNEffects_math_tests kgecore_lua_tests kgecore_gfx_tests kgecore_scene_tests
              kgecore_scene_window_tests)
cmake --build "$nosimd" --parallel --target "${scalar_tests[@]}"
# Only these programs are built (their tests are the ones named in capitals;
# the others stand as *_NOT_BUILT, and the host's programs are not built).
(cd "$nosimd" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 \
  -R '^[A-Z]' -E '_NOT_BUILT$')

bash "$root/fuzz/run.sh" "${KGE_FUZZ_SECONDS:-5}"
