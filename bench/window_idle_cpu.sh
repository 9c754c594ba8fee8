#!/usr/bin/env bash
# Idle CPU of the real window while a script waits for a key: the runner's
# user and system time from /proc over ten seconds, on a virtual X server.
set -u
build=$1
runner="$(cd "$build" && pwd)/cantoria"
seconds=${IDLE_SECONDS:-10}
work=$(mktemp -d)
xvfb_pid=
runner_pid=
cleanup() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

command -v Xvfb >/dev/null || { echo "window_idle_cpu: sem Xvfb, medida não feita"; exit 0; }
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "window_idle_cpu: o Xvfb não iniciou"; exit 0; }
export DISPLAY=":$(head -n1 "$work/display")" HOME="$work" XDG_CONFIG_HOME="$work/.config"

printf 'escreve "Esperando uma tecla"\nle $x\n' >"$work/idle.cnt"
(cd "$work" && exec "$runner" idle.cnt >/dev/null 2>&1) &
runner_pid=$!
sleep 3  # start-up and the first words spoken

ticks() { awk '{print $14 + $15}' "/proc/$runner_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)
awk -v t=$((after - before)) -v hz="$hz" -v a="$start" -v b="$end" \
  'BEGIN { printf "window_idle_cpu: %.2f %% de CPU em %.1f s esperando uma tecla\n", 100 * t / hz / (b - a), b - a }'
