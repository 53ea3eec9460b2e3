#!/usr/bin/env bash
# Replay verification on the board, bounded: one verifier worker pinned to one core.
#   bench/board_verify.sh [GAMES] [BUILD_DIR]     (20; build/release)
# Records GAMES autoplayed games with the game (--record; each a first game in a data
# folder of its own, so no panel of the player's stands in its way), starts a redis-server and
# bulwark-board with one worker on core 0 (the game it runs per replay inherits the
# core), submits every replay and prints how many were verified per second of the
# worker's wall time, from the first submission to the last verdict.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
games="${1:-20}"
build="${2:-$root/build/release}"
for tool in redis-server redis-cli curl taskset base64 python3; do
  command -v "$tool" >/dev/null || { echo "board_verify: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
# shellcheck source=bench/board_common.sh
. "$root/bench/board_common.sh" board-verify

frames=0
for i in $(seq "$games"); do
  "$build/bulwark" --headless --autoplay --games 1 --seed "$i" --data-dir "$tmp/play$i" --record "$tmp/g$i.bwreplay" \
      >/dev/null 2>&1
done
redis_port="$(free_port)"; port="$(free_port)"
redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$tmp" --save "" --appendonly no --daemonize no \
  >"$tmp/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done
taskset -c 0 "$build/server/bulwark-board" --port "$port" --redis "127.0.0.1:$redis_port" --workers 1 \
  --game "$build/bulwark" --address-rate 100000 --address-burst 100000 --player-rate 100000 >"$tmp/board.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break; sleep 0.1; done
token="$(curl -sf -X POST -H 'Content-Type: application/json' -d '{"name":"bench"}' "http://127.0.0.1:$port/v1/players" |
         sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')"
score_of() { "$build/bulwark" --replay "$1" --verify | sed -n 's/^replay verified: score \([0-9]*\) in \([0-9]*\) frames.*/\1 \2/p'; }
for i in $(seq "$games"); do
  read -r score n <<<"$(score_of "$tmp/g$i.bwreplay")"
  frames=$((frames + n))
  printf '{"score":%s,"version":"%s","key":"g%s","replay":"%s"}' "$score" "$version" "$i" \
    "$(base64 -w0 "$tmp/g$i.bwreplay")" >"$tmp/body$i"
done
start="$(date +%s.%N)"
for i in $(seq "$games"); do
  curl -sf -o /dev/null -X POST -H 'Content-Type: application/json' -H "Authorization: Bearer $token" \
    --data-binary @"$tmp/body$i" "http://127.0.0.1:$port/v1/boards/bench/scores"
done
verified=0
for _ in $(seq 6000); do
  left="$(curl -sf -H "Authorization: Bearer $token" "http://127.0.0.1:$port/v1/boards/bench/me" |
          python3 -c 'import json,sys; print(len(json.load(sys.stdin)["pending"]))')"
  [ "$left" = 0 ] && break
  sleep 0.05
done
end="$(date +%s.%N)"
for i in $(seq "$games"); do
  curl -sf -H "Authorization: Bearer $token" "http://127.0.0.1:$port/v1/boards/bench/scores/g$i" | grep -q '"verified"' &&
    verified=$((verified + 1))
done
awk -v g="$games" -v v="$verified" -v f="$frames" -v s="$start" -v e="$end" -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  t = e - s
  printf "== replay verification, one worker on one core, load average %s\n", l
  printf "%d games (%d verified), %.0f frames each on average: %.2f s, %.1f replays verified per second per worker core\n",
         g, v, f / g, t, g / t }'
