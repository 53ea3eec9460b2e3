#!/usr/bin/env bash
# Runs an online board on this machine: installs what is missing, builds bulwark-board
# and the game, starts redis-server (append-only file, fsync every second) and the server
# on loopback with verifier workers that replay each submitted game with this build's
# game, prints the address, and stops both on Ctrl-C.
#   scripts/board-server.sh [PORT [WORKERS]]        (8080, 2)
# The data stays in ${XDG_STATE_HOME:-~/.local/state}/bulwark/board between runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
workers="${2:-2}"
"$root/scripts/install-deps.sh"
build="$root/build/board"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBULWARK_TESTS=OFF -DBULWARK_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target bulwark-board bulwark >/dev/null

data="${XDG_STATE_HOME:-$HOME/.local/state}/bulwark/board"
mkdir -p "$data"
redis_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 0' INT TERM

redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$data" --appendonly yes --appendfsync everysec \
  --save "" --daemonize no --logfile "$data/redis.log" &
pids+=($!)
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done

"$build/server/bulwark-board" --listen 127.0.0.1 --port "$port" --redis "127.0.0.1:$redis_port" \
  --workers "$workers" --game "$build/bulwark" 2>>"$data/board.log" &
pids+=($!)
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$port/healthz" >/dev/null || { echo "board-server: the server did not start (see $data/board.log)" >&2; exit 1; }

echo "Board at http://127.0.0.1:$port/"
echo "  page:  http://127.0.0.1:$port/boards/bulwark-highscores"
echo "  game:  $build/bulwark --board http://127.0.0.1:$port/ --sign-in"
echo "  $workers verifier workers replay every submitted game"
echo "  data:  $data (Ctrl-C stops the board)"
wait
