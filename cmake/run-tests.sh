#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/ (any warning an error) and runs
# every test; then builds the programs that test the scalar forms of the math
# lanes without SSE2 (build-nosimd/, KGE_NO_SIMD, Release) and runs them; then
# builds the threaded programs and the game with ThreadSanitizer (build-tsan/,
# KGE_TSAN) and runs them, the game over its scenario scripts; then runs each
# fuzz harness briefly over its seeds (build-fuzz/, clang).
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
# partition and the props, the layers' frames, the Lua number reads). This is
# the run's build without a sanitizer, so the host's programs are built here
# too for the cases of memory running out under a limit of address space,
# which a sanitizer's shadow memory does not fit under (with the display).
nosimd="$root/build-nosimd"
cmake -S "$root" -B "$nosimd" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKGE_NO_SIMD=ON -DKGE_WARNINGS_AS_ERRORS=ON \
  -DKGE_BUILD_BENCH=OFF
scalar_tests=(uslscore_math_tests QNEffects_math_tests kgecore_lua_tests kgecore_gfx_tests kgecore_scene_tests
              kgecore_scene_window_tests)
cmake --build "$nosimd" --parallel --target "${scalar_tests[@]}" kavogame kavogame_dev press_key
# Only these programs are built (their tests are the ones named in capitals
# and the host's memory cases; the others stand as *_NOT_BUILT).
(cd "$nosimd" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 \
  -R '^[A-Z]|^host\.[a-z_]+\.memory_exhaustion' -E '_NOT_BUILT$')

# Threads under ThreadSanitizer (build-tsan/, KGE_TSAN, optimised as -O1 -g):
# the programs testing the thread pool, the effects and the game natives (and
# their window tests), then the game itself over scripts: the sample game for
# two seconds of frames and every script in tests/scenarios/ (not its
# subfolders, where the files the scripts load belong). Any report fails
# the step but those of the OpenGL driver, listed in cmake/tsan-suppressions.txt.
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKGE_TSAN=ON -DKGE_WARNINGS_AS_ERRORS=ON \
  -DKGE_BUILD_BENCH=OFF -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG"
tsan_tests=(uslscore_thread_tests QNEffects_tests QNEffects_window_tests natives_tests natives_window_tests)
cmake --build "$tsan" --parallel --target "${tsan_tests[@]}" kavogame
export TSAN_OPTIONS="suppressions=$root/cmake/tsan-suppressions.txt second_deadlock_stack=1"
tsan_failed=0
# As in the scalar step, only the programs built run (the tests named in capitals).
(cd "$tsan" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 \
  -R '^[A-Z]' -E '_NOT_BUILT$') || tsan_failed=1

# tsan_game ARGS...: the game run from the repository's root (where Data/ is)
# under the display; it must end by itself with status 0 and no report (the
# sanitizer's own exit status is 66).
tsan_game () {
  local log status=0
  log=$(mktemp)
  (cd "$root" && timeout 600 "$tsan/kavogame" "$@") >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$log"; then
    cat "$log"
    echo "FAIL (exit status $status): kavogame $*"
    tsan_failed=1
  else
    echo "Passed: kavogame $*"
  fi
  rm -f "$log"
}
tsan_game Data/Scripts/config.lua Data/Scripts/main.lua \
  -s 'KGECoroutine.new ():run ( function () for _ = 1, 120 do coroutine.yield () end KGESim.exit () end )'
for script in "$root"/tests/scenarios/*.lua; do
  if [ -e "$script" ]; then tsan_game "${script#"$root"/}"; fi
done
[ "$tsan_failed" -eq 0 ] || { echo "ThreadSanitizer step failed"; exit 1; }

bash "$root/fuzz/run.sh" "${KGE_FUZZ_SECONDS:-5}"
