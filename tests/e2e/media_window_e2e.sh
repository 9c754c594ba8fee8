#!/usr/bin/env bash
# A video embedded in the real window on a virtual X server: the script
# binds an MCI device to the window's handle; the test sees the player's
# own window appear inside the console window, then presses a key.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo não está instalado"; exit 77; }
command -v ffmpeg >/dev/null || { echo "SKIP: ffmpeg não está instalado"; exit 77; }
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
script=$2
start_program_test
cd "$work"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=30 -pix_fmt yuv420p video.mp4 ||
  fail "ffmpeg não fez o vídeo"

"$runner" --screen "$work/screen" "$script" >"$work/stdout" 2>"$work/stderr" &
runner_pid=$!

wait_for_program_window "$runner_pid"

# The player draws into a window of its own made inside ours.
children=0
for _ in $(seq 200); do
  children=$(xwininfo -children -id "$wid" 2>/dev/null | sed -n 's/^ *\([0-9]*\) childr\?e\?n\?.*/\1/p' | head -n1)
  [ "${children:-0}" -gt 0 ] && break
  kill -0 "$runner_pid" 2>/dev/null || fail "o programa terminou antes do vídeo"
  sleep 0.1
done
[ "${children:-0}" -gt 0 ] || fail "o vídeo não apareceu dentro da janela"

focus_program_window 100 100
xdotool key --window "$wid" x
for _ in $(seq 300); do
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$runner_pid" 2>/dev/null && fail "o programa não terminou depois da tecla"
wait "$runner_pid"
runner_pid=
handle=$(printf '%d' "$wid")
grep -q "janela: $handle" "$work/screen" || fail "HANDLE não deu o número da janela ($handle)"
grep -q "abriu: 1" "$work/screen" || fail "o vídeo não abriu"
grep -q "estado: playing" "$work/screen" || fail "o vídeo não tocou"
grep -q "fechou" "$work/screen" || fail "o script não chegou ao fim"
echo "ok"
