#!/usr/bin/env bash
# Idle CPU of the real window while a script waits for a key: the runner's
# user and system time from /proc over ten seconds, on a virtual X server.
set -u
build=$1
# Only a build with the window backend has a window to measure.
if ! grep -q '^CANTORIA_WITH_SDL:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "window_idle_cpu: build sem a janela SDL, medida não feita"
  exit 0
fi
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  bash "$(dirname "$0")/../scripts/with_xvfb" bash "$0" "$@"
  status=$?
  [ $status = 77 ] && { echo "window_idle_cpu: o Xvfb não iniciou, medida não feita"; exit 0; }
  exit $status
fi

runner="$(cd "$build" && pwd)/cantoria"
seconds=${IDLE_SECONDS:-10}
work=$(mktemp -d)
runner_pid=
cleanup() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config"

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
