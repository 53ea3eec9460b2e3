#!/usr/bin/env bash
# Fuzzes the game's readers of outside input with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, each for SECONDS (default 600):
#   scripts/fuzz.sh [SECONDS [TARGET...]]      targets: feed serial_date input_script
#                                                          board_request replay
# Each starts from its corpus in the repository (new inputs it finds go to
# build/fuzz/corpus-TARGET, never into the repository); a finding is written as crash-*
# in build/fuzz/ and ends the run with a non-zero status. The per-input timeout is
# generous: on a busy machine a stalled input is load, not a finding.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(feed serial_date input_script board_request replay)
declare -A corpus=(
  [feed]="$root/tests/promotion/corpus"
  [serial_date]="$root/tests/ads/corpus"
  [input_script]="$root/tests/app/corpus"
  [board_request]="$root/tests/server/corpus"
  [replay]="$root/tests/common/corpus"
)
dir="$root/build/fuzz"
"$root/scripts/install-deps.sh"
command -v clang++-14 >/dev/null || { echo "fuzz: clang++-14 is needed (apt-get install clang-14 libfuzzer-14-dev)" >&2; exit 1; }
CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBULWARK_FUZZ=ON \
    -DBULWARK_TESTS=OFF -DBULWARK_BENCH=OFF >/dev/null
for t in "${targets[@]}"; do
  [ -n "${corpus[$t]:-}" ] || { echo "fuzz: unknown target $t (feed, serial_date, input_script, board_request, replay)" >&2; exit 2; }
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target "fuzz_$t"
done
cd "$dir"
for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds} s"
  mkdir -p "corpus-$t"
  "./fuzz_$t" -max_total_time="$seconds" -max_len=65536 -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 "corpus-$t" "${corpus[$t]}"
done
