#!/usr/bin/env bash
# TRAZDAREDE of a large file from a loopback web server, run by the runner,
# side by side with `curl -o` on the same address in the same run (best of
# 3 each, the runner's start-up taken off). The figure that matters is the
# ratio of the two throughputs.
#   bash bench/net_download.sh BUILD_DIR [MB] [FOLDER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mb=${2:-500}
base=${3:-}
if [ -z "$base" ]; then base=/tmp; [ -d /dev/shm ] && base=/dev/shm; fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
runner=$build/cantoria
work=$(mktemp -d -p "$base")
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cd "$work"

# The server lives as long as its input stays open.
mkfifo server.in
python3 "$source_dir/tests/net/test_server.py" http < server.in > server.out &
server=$!
exec 3> server.in
trap 'exec 3>&-; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s server.out ] && break; sleep 0.05; done
port=$(awk '{ print $2 }' server.out)
bytes=$((mb * 1024 * 1024))
address="http://127.0.0.1:$port/big?n=$bytes"

TIMEFORMAT='%R'
timed() { { time "$@" > /dev/null 2>&1 < /dev/null; } 2>&1; }
run_script() {
  printf '%s\n' "$1" > script.cnt
  timed "$runner" --headless --screen screen script.cnt
}
best() { printf '%s\n' "$@" | sort -g | head -1; }

empty=$(run_script 'seja x 1')
curl_times=() runner_times=()
for round in 1 2 3; do
  rm -f curl.bin cantoria.bin
  curl_times+=("$(timed curl -s -o curl.bin "$address")")
  runner_times+=("$(run_script "trazdarede \"$address\" \"cantoria.bin\" \"0\" \"bench\" \"\" r")")
done
[ "$(stat -c %s cantoria.bin)" = "$bytes" ] || { echo "net: the download is incomplete"; exit 1; }
cmp -s curl.bin cantoria.bin || { echo "net: the two downloads differ"; exit 1; }
c=$(best "${curl_times[@]}")
r=$(best "${runner_times[@]}")
awk -v mb="$mb" -v c="$c" -v r="$r" -v e="$empty" 'BEGIN {
  d = r - e; if (d <= 0) d = 0.001
  printf "TRAZDAREDE %d MB: %.3f s (start-up %.3f s off: %.0f MB/s); curl -o: %.3f s (%.0f MB/s); ratio %.2f\n",
    mb, r, e, mb / d, c, mb / c, (mb / d) / (mb / c) }'
