#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then again with the address and
# undefined-behaviour sanitizers. Window tests run under a virtual display when there
# is no real one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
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

echo "== tests"
# scripts/play.sh builds into build/play; this folder stays configured for the tests.
run_suite "$root/build/release" -DBULWARK_TESTS=ON
echo "== tests with address and undefined-behaviour sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest_args=(-E Windowed)
run_suite "$root/build/sanitize" -DBULWARK_TESTS=ON -DBULWARK_SANITIZE=ON -DBULWARK_BENCH=OFF
# SDL loads the X11 libraries itself and unloads them at quit, so what they keep past
# that point shows up as leaks from an unknown module that no suppression can name.
# The window tests still run with every address and behaviour check, without leak checks.
echo "== window tests with sanitizers (leak checks off)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" "${display[@]}" \
  ctest --test-dir "$root/build/sanitize" --output-on-failure --no-tests=error -j "$jobs" -R Windowed
echo "== package (build, validate, unpack, run the installed game headless)"
"$root/scripts/package.sh" "$root/build/package"
