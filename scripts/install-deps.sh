#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libpng-dev fonts-dejavu-core
  libbox2d-dev libglm-dev libopenal-dev libasound2-dev libcurl4-openssl-dev libpugixml-dev libsqlite3-dev sqlite3
  libgtest-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth
  clang-14 libfuzzer-14-dev
  desktop-file-utils appstream help2man librsvg2-bin dpkg-dev
  redis-server redis-tools libhiredis-dev nlohmann-json3-dev libssl-dev libboost-dev haproxy nutcracker wrk chromium curl openssl
  python3-matplotlib python3-pandas
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "bulwark: these packages are missing: ${missing[*]}" >&2
  echo "bulwark: install them as root with:" >&2
  echo "  sudo sh -c '$cmd'" >&2
  exit 1
fi
echo "bulwark: installing ${missing[*]}" >&2
sh -c "$cmd" >&2
