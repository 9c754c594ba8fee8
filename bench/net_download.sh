#!/usr/bin/env bash
# TRAZDAREDE of a large file from a loopback web server, run by the runner
# with the download clicks off and on, side by side with `curl -o` on the
# same address in the same run (best of 3 each, the runner's start-up taken
# off). The figures that matter are the ratios of the throughputs.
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
curl_times=() off_times=() on_times=()
for round in 1 2 3; do
  rm -f curl.bin off.bin on.bin
  curl_times+=("$(timed curl -s -o curl.bin "$address")")
  off_times+=("$(run_script "trazdarede \"$address\" \"off.bin\" \"0\" \"bench\" \"\" r")")
  on_times+=("$(run_script "trazdarede \"$address\" \"on.bin\" \"1\" \"bench\" \"\" r")")
done
for f in off.bin on.bin; do
  [ "$(stat -c %s $f)" = "$bytes" ] || { echo "net: the download ($f) is incomplete"; exit 1; }
  cmp -s curl.bin $f || { echo "net: $f differs from curl's"; exit 1; }
done
c=$(best "${curl_times[@]}")
report() {
  awk -v what="$1" -v mb="$mb" -v c="$c" -v r="$2" -v e="$empty" 'BEGIN {
    d = r - e; if (d <= 0) d = 0.001
    printf "TRAZDAREDE %d MB, %s: %.3f s (start-up %.3f s off: %.0f MB/s); curl -o: %.3f s (%.0f MB/s); ratio %.2f\n",
      mb, what, r, e, mb / d, c, mb / c, (mb / d) / (mb / c) }'
}
report "beep off" "$(best "${off_times[@]}")"
report "beep on" "$(best "${on_times[@]}")"
