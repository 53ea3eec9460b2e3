#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then again with the address and
# undefined-behaviour sanitizers, a soak, the thread tests with ThreadSanitizer and the package. Window
# tests run under a virtual display when there is no real one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Each step's header, and how long the one before it took: CI's time limit is for the sum.
step_started=$SECONDS
step() {
  [ -n "${step_name:-}" ] && echo "== $step_name took $((SECONDS - step_started)) s"
  step_name="$1"
  step_started=$SECONDS
  [ -n "$step_name" ] && echo "== $step_name"
  return 0
}
trap 'step ""' EXIT
step "install what the build and the tests need"
"$root/scripts/install-deps.sh"
jobs="$(nproc 2>/dev/null || echo 2)"

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

run_suite() {
  local dir="$1"; shift
  "$root/scripts/build.sh" "$dir" "$@"
  "${display[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}"
}
ctest_args=()

step "tests"
# scripts/play.sh builds into build/play; this folder stays configured for the tests.
run_suite "$root/build/release" -DBULWARK_TESTS=ON
step "tests with address and undefined-behaviour sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest_args=(-E Windowed)
run_suite "$root/build/sanitize" -DBULWARK_TESTS=ON -DBULWARK_SANITIZE=ON -DBULWARK_BENCH=OFF
# SDL opens the display libraries itself and closes them at quit, so what they keep past
# that point shows up with an unnamed frame that no suppression can match. Kept loaded
# from the start (preloaded) and unwound the slow way (through their frames without
# frame pointers), those allocations are named and the display-stack suppressions apply.
step "window tests with sanitizers and leak checks"
display_libs=""
for lib in libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3 \
    libXrandr.so.2 libXss.so.1 libXxf86vm.so.1 libxkbcommon.so.0 libGLX.so.0 libGL.so.1 libEGL.so.1 libdrm.so.2; do
  for d in /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/lib; do
    [ -e "$d/$lib" ] && { display_libs="$display_libs${display_libs:+:}$d/$lib"; break; }
  done
done
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0:verify_asan_link_order=0" \
  "${display[@]}" env LD_PRELOAD="$display_libs" \
  ctest --test-dir "$root/build/sanitize" --output-on-failure --no-tests=error -j "$jobs" -R Windowed
step "soak: 200 autoplayed games under the sanitizers with leak checks"
SOAK_BUILD="$root/build/sanitize" "$root/scripts/soak.sh" 200 4
# Worlds on several threads and what they share (the log, the handle table): only the
# test binary is built, and only those tests run.
step "thread tests with ThreadSanitizer"
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBULWARK_TESTS=ON -DBULWARK_TSAN=ON \
  -DBULWARK_BENCH=OFF >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target bulwark_tests
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$root/build/tsan" --output-on-failure --no-tests=error -R Threads
step "package (build, validate, unpack, run the installed game headless)"
"$root/scripts/package.sh" "$root/build/package"
