#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game. Arguments go to the game
# (try --help). Without a display the game runs headless and says so.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Its own build folder: the test run builds another flavour, and sharing one would
# rebuild everything each time either script runs.
"$root/scripts/build.sh" "$root/build/play" -DBULWARK_TESTS=OFF -DBULWARK_BENCH=OFF >/dev/null
exec "$root/build/play/bulwark" "$@"
