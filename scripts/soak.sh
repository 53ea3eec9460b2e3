#!/usr/bin/env bash
# Soak test: many autoplayed games under the address and undefined-behaviour sanitizers
# with leak checks, in parallel processes, some on data folders of their own and some on
# one shared folder, plain, signed in, and with ads and sign-in.
#   scripts/soak.sh [GAMES [JOBS]]        (default 200 games over 4 processes)
# SOAK_POLICY picks the autoplayer's policy (aimed, the default, or simple: shorter games).
# Prints each process's memory (resident set) at its 10th game, every 100th and its last.
# Fails on any sanitizer report, a game or volley that does not end (the autoplayer's
# frame cap; more than MAX_TURNS turns in one game), a process that exits non-zero, or
# memory that keeps growing. Uses build/sanitize (scripts/test.sh's sanitizer build),
# building it when it is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
games="${1:-200}"
jobs="${2:-4}"
max_turns="${MAX_TURNS:-400}"
policy=()
[ -n "${SOAK_POLICY:-}" ] && policy=(--autoplay-policy "$SOAK_POLICY")
build="${SOAK_BUILD:-$root/build/sanitize}"
if [ ! -x "$build/bulwark" ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" "$build" -DBULWARK_TESTS=ON -DBULWARK_SANITIZE=ON -DBULWARK_BENCH=OFF
fi
exe="$build/bulwark"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A small quarantine keeps the address sanitizer's own memory flat, so growth is ours.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:quarantine_size_mb=16:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

modes=("" "--sign-in" "--ads --sign-in")
shared="$work/shared"
per=$(( (games + jobs - 1) / jobs ))
pids=()
echo "soak: $games games in $jobs processes ($per each) under the sanitizers"
for ((j = 0; j < jobs; j++)); do
  n=$(( games - j * per )); (( n > per )) && n=$per
  (( n <= 0 )) && break
  mode="${modes[$((j % 3))]}"
  # The first half keep their own folders; the second half share one.
  if (( j < (jobs + 1) / 2 )); then data="$work/own-$j"; else data="$shared"; fi
  # shellcheck disable=SC2086
  stdbuf -oL "$exe" --headless --autoplay --games "$n" --seed $((1000 + j * 7919)) "${policy[@]}" $mode \
      --data-dir "$data" >"$work/out-$j" 2>"$work/err-$j" &
  pids+=($!)
  echo "soak: process $j: $n games, ${mode:-plain}, ${data#$work/}"
done

# Samples each process's resident set at its 10th game, every 100th and at its end.
declare -A sampled
sample() {
  local j="$1" pid="$2" played rss
  played=$(grep -c '^game ' "$work/out-$j" 2>/dev/null || true)
  for mark in 10 $(seq 100 100 "$played"); do
    (( played >= mark )) || continue
    [ -n "${sampled[$j-$mark]:-}" ] && continue
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] || continue
    sampled[$j-$mark]=$rss
    echo "$mark $rss" >>"$work/mem-$j"
    echo "soak: process $j at game $mark: $((rss / 1024)) MB"
  done
}
# Each process's exit status, taken as soon as it ends: the shell forgets the status of
# a child that ended long ago, thousands of sampling commands later.
declare -A rcs
running=1
while (( running )); do
  running=0
  for j in "${!pids[@]}"; do
    if kill -0 "${pids[$j]}" 2>/dev/null; then
      running=1
      sample "$j" "${pids[$j]}"
    elif [ -z "${rcs[$j]:-}" ]; then
      rc=0; wait "${pids[$j]}" || rc=$?
      rcs[$j]=$rc
    fi
  done
  sleep 0.2
done

failed=0
for j in "${!pids[@]}"; do
  rc="${rcs[$j]:-0}"
  played=$(grep -c '^game ' "$work/out-$j" || true)
  if (( rc != 0 )); then echo "soak: process $j exited with $rc after $played games" >&2; failed=1; fi
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$work/err-$j"; then
    echo "soak: process $j: sanitizer report:" >&2; sed -n '1,60p' "$work/err-$j" >&2; failed=1
  fi
  if grep -q 'cut off' "$work/out-$j" "$work/err-$j"; then
    echo "soak: process $j: a game did not end within the frame cap" >&2; failed=1
  fi
  long=$(awk -v max="$max_turns" '/^game / { for (i = 1; i <= NF; i++) if ($i == "turns") { t = $(i + 1) + 0; if (t > max) print } }' "$work/out-$j")
  if [ -n "$long" ]; then echo "soak: process $j: games over $max_turns turns: $long" >&2; failed=1; fi
  # Growth: the last sample against the one at game 100 (or at game 10 for short runs,
  # with more room: caches are still filling then).
  if [ -s "$work/mem-$j" ] && (( $(wc -l <"$work/mem-$j") >= 2 )); then
    read -r _ last < <(tail -1 "$work/mem-$j")
    if ref=$(awk '$1 == 100 {print $2}' "$work/mem-$j") && [ -n "$ref" ] && (( played >= 200 )); then
      limit=$(( ref * 125 / 100 + 24 * 1024 ))
    else
      ref=$(head -1 "$work/mem-$j" | awk '{print $2}'); limit=$(( ref * 150 / 100 + 32 * 1024 ))
    fi
    if (( last > limit )); then
      echo "soak: process $j: memory grew from $((ref / 1024)) MB to $((last / 1024)) MB" >&2; failed=1
    fi
  fi
  echo "soak: process $j: $played games, $(tail -1 "$work/out-$j")"
done
(( failed == 0 )) && echo "soak: passed: $games games, no sanitizer report, no soft lock, no growth"
exit "$failed"
