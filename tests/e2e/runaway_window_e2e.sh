#!/usr/bin/env bash
# A script caught in a loop that never waits, in the real window on a
# virtual X server: Control+Break (xdotool), closing the window (Alt+F4) and
# SIGTERM each end it promptly, by state: exit status 0, the screen file
# written with what the script showed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
start_program_test
cat >"$work/loop.cnt" <<'EOF'
escreve "laço começou"
abre #1 "pronto.txt" &
escreve #1 "x"
fecha #1
@a
desvia @a
EOF

# How long the program may take once told: it takes milliseconds; the
# margin is for a machine shared by many builds.
limit_tenths=50

for how in break close term; do
  rm -f "$work/pronto.txt" "$work/screen"
  (cd "$work" && exec "$runner" --screen "$work/screen" "$work/loop.cnt") >"$work/stdout" 2>"$work/stderr" &
  runner_pid=$!
  wait_for_program_window "$runner_pid"
  for _ in $(seq 600); do
    [ -f "$work/pronto.txt" ] && break
    kill -0 "$runner_pid" 2>/dev/null || fail "$how: o programa terminou antes do laço"
    sleep 0.1
  done
  [ -f "$work/pronto.txt" ] || fail "$how: o laço não começou"
  focus_program_window 100 100
  started=$(date +%s%N)
  case $how in
    break) xdotool key ctrl+Pause ;;
    close) xdotool key alt+F4 ;;
    term) kill -TERM "$runner_pid" ;;
  esac
  for _ in $(seq "$limit_tenths"); do
    kill -0 "$runner_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$runner_pid" 2>/dev/null && fail "$how: o programa não terminou"
  wait "$runner_pid"
  status=$?
  runner_pid=
  took=$((($(date +%s%N) - started) / 1000000))
  [ "$status" = 0 ] || fail "$how: saída $status (esperava 0: o fim por estado)"
  grep -qF "laço começou" "$work/screen" 2>/dev/null || fail "$how: a tela final não foi gravada"
  echo "ok: $how terminou o laço em $took ms"
  # The next run finds no window of this one.
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --class . 2>/dev/null | head -n1)" ] && break
    sleep 0.1
  done
done
