#!/usr/bin/env bash
# Load on the board server, bounded in time, on loopback:
#   bench/board_load.sh [SECONDS] [BUILD_DIR]     (10 s per phase; build/release)
# Starts a redis-server in a temporary folder, measures redis-benchmark's bare ZADD rate
# as the yardstick, then score submissions per second with p50/p99 latency (wrk with
# bench/board_submit.lua) against one server, one server behind HAProxy and two behind
# HAProxy. Each server is pinned to its own two cores, so "a server" is the same unit
# in every row and the second server adds a machine's worth, not idle threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
build="${2:-$root/build/release}"
exe="$build/server/bulwark-board"
[ -x "$exe" ] || { echo "board_load: build bulwark-board first ($exe)" >&2; exit 1; }
for tool in redis-server redis-benchmark wrk haproxy curl taskset; do
  command -v "$tool" >/dev/null || { echo "board_load: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
# shellcheck source=bench/board_common.sh
. "$root/bench/board_common.sh" board-load
wait_http() { for _ in $(seq 100); do curl -sf "http://127.0.0.1:$1/healthz" >/dev/null && return 0; sleep 0.1; done; return 1; }

redis_port="$(free_port)"
redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$tmp" --appendonly yes --appendfsync everysec \
  --save "" --daemonize no >"$tmp/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done

zadd="$(redis-benchmark -h 127.0.0.1 -p "$redis_port" -t zadd -n 300000 -c 50 -q 2>/dev/null | tr '\r' '\n' |
        sed -n 's/^ZADD: \([0-9.]*\) requests per second.*/\1/p' | tail -1)"

start_server() { # core list, port
  taskset -c "$1" "$exe" --port "$2" --redis "127.0.0.1:$redis_port" --accept-version "$version" \
    --address-rate 1000000000 --address-burst 1000000000 --player-rate 1000000000 --trust-forwarded \
    >"$tmp/server-$2.log" 2>&1 &
  pids+=($!)
  wait_http "$2"
}
port_a="$(free_port)"; port_b="$(free_port)"; front="$(free_port)"
start_server 0,1 "$port_a"

# Players to submit as.
: >"$tmp/tokens"
for i in $(seq 200); do
  { curl -sf -X POST -H 'Content-Type: application/json' -d "{\"name\":\"load $i\"}" \
    "http://127.0.0.1:$port_a/v1/players"; echo; } | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' >>"$tmp/tokens"
done

run_wrk() { # label, port
  BOARD_TOKENS="$tmp/tokens" BOARD_RUN="$1-$$" BOARD_VERSION="$version" \
    wrk -t4 -c64 -d"${seconds}s" --timeout 5s -s "$root/bench/board_submit.lua" "http://127.0.0.1:$2" |
    sed -n 's/^RESULT //p'
}
haproxy_with() { # server ports...
  {
    printf 'global\n  maxconn 4000\ndefaults\n  mode http\n  timeout connect 1s\n  timeout client 10s\n'
    printf '  timeout server 10s\n  timeout http-request 5s\n'
    printf 'frontend board\n  bind 127.0.0.1:%s\n  option forwardfor\n  default_backend servers\n' "$front"
    printf 'backend servers\n  balance roundrobin\n  http-reuse always\n'
    for p in "$@"; do printf '  server s%s 127.0.0.1:%s\n' "$p" "$p"; done
  } >"$tmp/haproxy.cfg"
  taskset -c 4,5 haproxy -db -f "$tmp/haproxy.cfg" >"$tmp/haproxy.log" 2>&1 &
  haproxy_pid=$!
  pids+=($haproxy_pid)
  wait_http "$front"
}

one="$(run_wrk one "$port_a")"
haproxy_with "$port_a"
one_front="$(run_wrk one-front "$front")"
kill "$haproxy_pid"; wait "$haproxy_pid" 2>/dev/null || true
start_server 2,3 "$port_b"
haproxy_with "$port_a" "$port_b"
two="$(run_wrk two "$front")"

echo "== board load, ${seconds} s per row, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-34s %12s %9s %9s %8s\n' "" "per second" "p50 ms" "p99 ms" "failed"
printf '%-34s %12.0f\n' "redis-benchmark ZADD (50 clients)" "$zadd"
row() { # label, result line
  read -r total bad errors rate p50 p99 <<<"$2"
  printf '%-34s %12.0f %9s %9s %8s\n' "$1" "$rate" "$p50" "$p99" "$((bad + errors))"
}
row "submissions, one server" "$one"
row "submissions, one server (HAProxy)" "$one_front"
row "submissions, two servers (HAProxy)" "$two"
rate() { read -r _ _ _ r _ <<<"$1"; echo "$r"; }
awk -v z="$zadd" -v o="$(rate "$one")" -v f="$(rate "$one_front")" -v t="$(rate "$two")" 'BEGIN {
  printf "one server / ZADD: %.2f (target 0.25)   two servers / one (both via HAProxy): %.2f (target 1.6)\n", o / z, t / f }'
