# Sourced by the board benchmarks: a temporary folder and the processes started in it,
# both gone when the script ends; free loopback ports; the project's version.
# Sets tmp from the caller's name ($1) and fills pids as the caller starts things.
tmp="$(mktemp -d "/tmp/bulwark-$1-XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
version="$(sed -n 's/^project(bulwark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
