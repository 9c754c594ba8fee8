#!/usr/bin/env bash
# Vidaria-light in the real window on a virtual X server: a search typed with
# xdotool, two videos in a row played inside the console window (a
# screenshot is kept), then back to the search and out.
#
#   vidaria_window.sh PROGRAM SONARA_INI SCREEN_FILE TRANSCRIPT_FILE ARTEFACTS
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/../e2e/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo não está instalado"; exit 77; }
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi
program=$1 ini=$2 screen=$3 transcript=$4 artefacts=$5
mkdir -p "$artefacts"
unset SDL_VIDEODRIVER
"$program" --config "$ini" --screen "$screen" --transcript "$transcript" &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT
fail() { echo "FALHOU: $*"; exit 1; }

wait_for_program_window "$pid"
focus_program_window 200 200
sleep 1
xdotool type --delay 60 clipe
xdotool key Return
# The results menu is up when the window takes the search's title.
for _ in $(seq 300); do
  [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "clipe - Vidaria-light" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "clipe - Vidaria-light" ] || fail "o menu de resultados não apareceu"
sleep 0.5

# children_are CONDITION: waits up to 30 s until the number of child windows
# (the player's video) satisfies the test expression, e.g. "-gt 0".
children_are() {
  for _ in $(seq 300); do
    children=$(xwininfo -children -id "$wid" 2>/dev/null | sed -n 's/^ *\([0-9]*\) childr\?e\?n\?.*/\1/p' | head -n1)
    # shellcheck disable=SC2086
    [ "${children:-0}" $1 ] && return 0
    sleep 0.1
  done
  return 1
}

# Two different videos in a row, each inside the window.
xdotool key Return
children_are "-gt 0" || fail "o vídeo não apareceu dentro da janela"
sleep 1.5
import -window root "$artefacts/vidaria_janela.png" 2>/dev/null || xwd -root -silent >"$artefacts/vidaria_janela.xwd"
xdotool key Escape
children_are "-eq 0" || fail "o vídeo não saiu da janela com Escape"
xdotool key Down
sleep 0.3
xdotool key Return
children_are "-gt 0" || fail "o segundo vídeo não apareceu dentro da janela"
sleep 1
xdotool key Escape
sleep 1
xdotool key Escape
sleep 1
xdotool key Return
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "o programa não terminou"
wait "$pid"
status=$?
trap - EXIT
# The virtual server with its software GL has been seen to go away under a
# loaded machine while the player's window closes; that is no fault of the
# program, and the test cannot say anything then.
if [ "$status" != 0 ] && ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "SKIP: o servidor X virtual caiu durante o teste"
  exit 77
fi
[ "$status" = 0 ] || fail "saída $status"
printf '%d\n' "$wid"
