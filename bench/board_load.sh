#!/usr/bin/env bash
# Load on the board server, bounded in time, on loopback:
#   bench/board_load.sh [SECONDS] [BUILD_DIR] [ROUNDS]   (10 s per row; build/release; 1)
# Starts the store's and the queue's Redis in a temporary folder (the queue is its own
# Redis, as behind the shard proxy), measures redis-benchmark's bare ZADD rate on the
# store as the yardstick, then score submissions per second with p50/p99 latency (wrk
# with bench/board_submit.lua) against one server, one server behind HAProxy and two
# behind HAProxy, and prints the ratios against the targets.
#
# Cores are split so no part takes another's: each server its own two (0-1, 2-3), so
# "a server" is the same unit in every row and the second one adds a machine's worth;
# HAProxy 4, 5 and 14; each Redis a core for its event loop and one beside it for its
# append-only rewrite child and fsync thread (store 6 and 12, queue 11 and 13: on one
# core the rewrite child took a fifth of the store's time and capped two servers at the
# rate of one); the load 7-10. Each server row is loaded with CLIENTS connections per
# server (128), enough to keep a server busy, each with one request at a time; the
# yardstick loads Redis alike: the same cores, 4 threads, CLIENTS connections.
# Each row also prints the cores each process used meanwhile, against the cores it
# has, which tells what binds. On a shared machine give ROUNDS: the rows (and the
# yardstick) then take turns that many times and each prints its median round, so a
# neighbour's build hits every row alike rather than one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
build="${2:-$root/build/release}"
rounds="${3:-1}"
clients="${CLIENTS:-128}"
exe="$build/server/bulwark-board"
[ -x "$exe" ] || { echo "board_load: build bulwark-board first ($exe)" >&2; exit 1; }
for tool in redis-server redis-benchmark wrk haproxy curl taskset; do
  command -v "$tool" >/dev/null || { echo "board_load: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
# shellcheck source=bench/board_common.sh
. "$root/bench/board_common.sh" board-load
wait_http() { for _ in $(seq 100); do curl -sf "http://127.0.0.1:$1/healthz" >/dev/null && return 0; sleep 0.1; done; return 1; }

start_redis() { # cores, port, name
  mkdir -p "$tmp/$3"
  taskset -c "$1" redis-server --port "$2" --bind 127.0.0.1 --dir "$tmp/$3" --appendonly yes --appendfsync everysec \
    --save "" --daemonize no >"$tmp/$3.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do redis-cli -p "$2" ping >/dev/null 2>&1 && break; sleep 0.1; done
}
redis_port="$(free_port)"; queue_port="$(free_port)"
start_redis 6,12 "$redis_port" store
redis_pid=$!
start_redis 11,13 "$queue_port" queue
queue_pid=$!

zadd_rate() {
  taskset -c 7-10 redis-benchmark -h 127.0.0.1 -p "$redis_port" -t zadd -n 600000 -c "$clients" --threads 4 -P 1 -q 2>/dev/null |
    tr '\r' '\n' | sed -n 's/^ZADD: \([0-9.]*\) requests per second.*/\1/p' | tail -1
}

start_server() { # core list, port
  taskset -c "$1" "$exe" --port "$2" --redis "127.0.0.1:$redis_port" --queue "127.0.0.1:$queue_port" --accept-version "$version" \
    --address-rate 1000000000 --address-burst 1000000000 --player-rate 1000000000 --trust-forwarded \
    >"$tmp/server-$2.log" 2>&1 &
  pids+=($!)
  server_pids+=($!)
  wait_http "$2"
}
server_pids=()
port_a="$(free_port)"; port_b="$(free_port)"; front="$(free_port)"
start_server 0,1 "$port_a"
start_server 2,3 "$port_b"  # idle until HAProxy sends it requests

# Players to submit as.
: >"$tmp/tokens"
for i in $(seq 200); do
  { curl -sf -X POST -H 'Content-Type: application/json' -d "{\"name\":\"load $i\"}" \
    "http://127.0.0.1:$port_a/v1/players"; echo; } | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' >>"$tmp/tokens"
done

# Cores used by a process (all its threads) from its clock ticks over a time.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
run_wrk() { # label, port, clients; prints the result line, then the cores each part used
  local before=() after=() watched=("$redis_pid" "$queue_pid" "${server_pids[@]}" ${haproxy_pid:+"$haproxy_pid"}) p
  for p in "${watched[@]}"; do before+=("$(ticks "$p")"); done
  local t0; t0="$(date +%s.%N)"
  # wrk's own cores from the subshell's children's times, printed after its result.
  (
    BOARD_TOKENS="$tmp/tokens" BOARD_RUN="$1-$$" BOARD_VERSION="$version" \
      taskset -c 7-10 wrk -t4 -c"$3" -d"${seconds}s" --timeout 5s -s "$root/bench/board_submit.lua" "http://127.0.0.1:$2" \
      >"$tmp/wrk.out"
    times >"$tmp/wrk.times"
  )
  local t1; t1="$(date +%s.%N)"
  sed -n 's/^RESULT //p' "$tmp/wrk.out" | tr '\n' ' '

  for p in "${watched[@]}"; do after+=("$(ticks "$p")"); done
  local hz; hz="$(getconf CLK_TCK)"
  for i in "${!watched[@]}"; do
    awk -v b="${before[$i]}" -v a="${after[$i]}" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
      'BEGIN { printf "%.2f ", (a - b) / hz / (t1 - t0) }'
  done
  # times: the second line is the children's "XmY.YYYs XmY.YYYs" (user, system).
  sed -n 2p "$tmp/wrk.times" | awk -v t0="$t0" -v t1="$t1" '{
    n = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); n += p[1] * 60 + p[2] }
    printf "wrk %.2f\n", n / (t1 - t0) }'
}
haproxy_with() { # server ports...
  {
    printf 'global\n  maxconn 4000\ndefaults\n  mode http\n  timeout connect 1s\n  timeout client 10s\n'
    printf '  timeout server 10s\n  timeout http-request 5s\n'
    printf 'frontend board\n  bind 127.0.0.1:%s\n  option forwardfor\n  default_backend servers\n' "$front"
    printf 'backend servers\n  balance roundrobin\n  http-reuse always\n'
    for p in "$@"; do printf '  server s%s 127.0.0.1:%s\n' "$p" "$p"; done
  } >"$tmp/haproxy.cfg"
  taskset -c 4,5,14 haproxy -db -f "$tmp/haproxy.cfg" >"$tmp/haproxy.log" 2>&1 &
  haproxy_pid=$!
  pids+=("$haproxy_pid")
  wait_http "$front"
}
haproxy_pid=""

stop_haproxy() { kill "$haproxy_pid"; wait "$haproxy_pid" 2>/dev/null || true; haproxy_pid=""; }
zadds=(); ones=(); fronts=(); twos=()
for round in $(seq "$rounds"); do
  zadds+=("$(zadd_rate)")
  ones+=("$(run_wrk "one$round" "$port_a" "$clients")")
  haproxy_with "$port_a"
  fronts+=("$(run_wrk "one-front$round" "$front" "$clients")")
  stop_haproxy
  haproxy_with "$port_a" "$port_b"
  twos+=("$(run_wrk "two$round" "$front" "$((2 * clients))")")
  stop_haproxy
done
# The round with the median rate (the 4th field of a result line).
median() { printf '%s\n' "$@" | sort -k4,4n | sed -n "$((($# + 1) / 2))p"; }
zadd="$(printf '%s\n' "${zadds[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")"
one="$(median "${ones[@]}")"; one_front="$(median "${fronts[@]}")"; two="$(median "${twos[@]}")"

echo "== board load, ${seconds} s per row, median of $rounds round(s), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %12s %9s %9s %8s   %s\n' "" "per second" "p50 ms" "p99 ms" "failed" "cores used: store/2, queue/2, servers/2 each, haproxy/3, wrk/4"
printf '%-34s %12.0f\n' "redis-benchmark ZADD ($clients clients)" "$zadd"
row() { # label, result line
  read -r total bad errors rate p50 p99 cores <<<"$2"
  printf '%-34s %12.0f %9s %9s %8s   %s\n' "$1" "$rate" "$p50" "$p99" "$((bad + errors))" "$cores"
}
row "submissions, one server" "$one"
row "submissions, one server (HAProxy)" "$one_front"
row "submissions, two servers (HAProxy)" "$two"
if [ "$rounds" -gt 1 ]; then
  rates() { for r in "$@"; do read -r _ _ _ x _ <<<"$r"; printf ' %.0f' "$x"; done; }
  echo "-- each round: ZADD$(printf ' %.0f' "${zadds[@]}"); one$(rates "${ones[@]}");" \
    "one (HAProxy)$(rates "${fronts[@]}"); two$(rates "${twos[@]}")"
fi
failed() { local n=0 bad errors; for r in "$@"; do read -r _ bad errors _ <<<"$r"; n=$((n + bad + errors)); done; echo "$n"; }
if [ "$(failed "${ones[@]}" "${fronts[@]}" "${twos[@]}")" -gt 0 ]; then
  echo "-- failures: the servers' most frequent log lines"
  for f in "$tmp"/server-*.log; do sort "$f" | uniq -c | sort -rn | head -3; done
fi
rate() { read -r _ _ _ r _ <<<"$1"; echo "$r"; }
awk -v z="$zadd" -v o="$(rate "$one")" -v f="$(rate "$one_front")" -v t="$(rate "$two")" 'BEGIN {
  printf "one server / ZADD: %.2f (target 0.25)   two servers / one (both via HAProxy): %.2f (target 1.6)\n", o / z, t / f }'
