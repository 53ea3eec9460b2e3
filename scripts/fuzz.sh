#!/usr/bin/env bash
# Fuzzes the promotion feed reader with clang's libFuzzer and the address sanitizer:
#   scripts/fuzz.sh [SECONDS]        (default 600)
# Starts from the sample feeds in tests/promotion/corpus/ (new inputs it finds go to
# build/fuzz/corpus, never into the repository); a finding is written as crash-* in
# build/fuzz/ and ends the run with a non-zero status. The per-input timeout is generous:
# on a busy machine a stalled input is load, not a finding.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
dir="$root/build/fuzz"
"$root/scripts/install-deps.sh"
command -v clang++-14 >/dev/null || { echo "fuzz: clang++-14 is needed (apt-get install clang-14 libfuzzer-14-dev)" >&2; exit 1; }
CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBULWARK_FUZZ=ON \
    -DBULWARK_TESTS=OFF -DBULWARK_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_feed
mkdir -p "$dir/corpus"
cd "$dir"
./fuzz_feed -max_total_time="$seconds" -max_len=65536 -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus "$root/tests/promotion/corpus"
