#!/usr/bin/env bash
# Whole script runs of the file codecs and of REPLICA, timed from the
# outside: CODARQBASE64 and DECODARQBASE64 on a 100 MB file, REPLICA of a
# 1 GB file side by side with cp on the same file. Each figure is given as
# wall time and as CPU time (user + system): on a shared machine the wall
# time also counts the waits for a core and for the disk.
#   bash bench/files.sh BUILD_DIR [MB_FOR_CODEC] [MB_FOR_COPY] [FOLDER]
# FOLDER (default: a temporary folder in /dev/shm when it exists, so the
# disk does not hide the codec) holds the test files.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
codec_mb=${2:-100}
copy_mb=${3:-1024}
base=${4:-}
if [ -z "$base" ]; then base=/tmp; [ -d /dev/shm ] && base=/dev/shm; fi
runner=$build/cantoria
work=$(mktemp -d -p "$base")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cd "$work"

TIMEFORMAT='%R %U %S'
# "wall cpu" seconds of a command.
timed() {
  local out
  out=$( { time "$@" > /dev/null 2>&1 < /dev/null; } 2>&1 )
  awk -v t="$out" 'BEGIN { split(t, f, " "); printf "%.3f %.3f", f[1], f[2] + f[3] }'
}
run_script() {
  printf '%s\n' "$1" > "$work/script.cnt"
  timed "$runner" --headless --fast-clock --screen "$work/screen" "$work/script.cnt"
}
field() { echo "$1" | awk -v n="$2" '{ print $n }'; }
rate() { awk -v mb="$1" -v s="$2" 'BEGIN { if (s <= 0) s = 0.001; printf "%.0f", mb / s }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { print (a - b > 0) ? a - b : 0 }'; }

head -c $((codec_mb * 1024 * 1024)) /dev/urandom > dados.bin
empty=$(run_script 'seja x 1')
enc=$(run_script 'codarqbase64 "dados.bin" "dados.b64"')
dec=$(run_script 'decodarqbase64 "dados.b64" "volta.bin"')
cmp -s dados.bin volta.bin || { echo "files: the decoded file differs"; exit 1; }
echo "empty script: wall $(field "$empty" 1) s, cpu $(field "$empty" 2) s"
for pair in "CODARQBASE64:$enc" "DECODARQBASE64:$dec"; do
  name=${pair%%:*} t=${pair#*:}
  wall=$(less "$(field "$t" 1)" "$(field "$empty" 1)")
  cpu=$(less "$(field "$t" 2)" "$(field "$empty" 2)")
  echo "$name ${codec_mb} MB: run wall $(field "$t" 1) s, cpu $(field "$t" 2) s;" \
    "without start-up $(rate "$codec_mb" "$wall") MB/s wall, $(rate "$codec_mb" "$cpu") MB/s cpu"
done
rm -f dados.bin dados.b64 volta.bin

head -c $((copy_mb * 1024 * 1024)) /dev/urandom > grande.bin
cat grande.bin > /dev/null
best_cp="" best_rep=""
for round in 1 2 3; do
  rm -f copia_cp.bin copia_rep.bin
  t=$(timed cp grande.bin copia_cp.bin)
  rm -f copia_cp.bin
  [ -z "$best_cp" ] || awk -v a="$t" -v b="$best_cp" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] < y[1]) }' && best_cp=$t
  t=$(run_script 'replica "grande.bin" "copia_rep.bin"')
  [ -z "$best_rep" ] || awk -v a="$t" -v b="$best_rep" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] < y[1]) }' && best_rep=$t
done
cmp -s grande.bin copia_rep.bin || { echo "files: the copy differs"; exit 1; }
echo "REPLICA ${copy_mb} MB (whole run, best of 3): wall $(field "$best_rep" 1) s, cpu $(field "$best_rep" 2) s;" \
  "cp: wall $(field "$best_cp" 1) s, cpu $(field "$best_cp" 2) s;" \
  "ratio wall $(awk -v a="$(field "$best_rep" 1)" -v b="$(field "$best_cp" 1)" 'BEGIN { printf "%.2f", a / b }')"
