#!/usr/bin/env bash
# Runs a script in the real window on a virtual X server and types into it
# with xdotool: a line with an accented letter and a Backspace, then a menu
# walked with the arrows and left with F1, then keys with modifiers read by
# LE TECLA (Control+Alt+F9 among them). Checks the screen dump and the
# transcript and keeps a screenshot in the artefacts folder.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
# An X server of our own (exit 77, a skip, when it cannot start).
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
script=$2
artefacts=$3
mkdir -p "$artefacts"
start_program_test

# The accented letter gets a key of its own (see bind_keysyms.py).
accent_bound=0
python3 "$here/bind_keysyms.py" e1 c1 2>/dev/null && accent_bound=1

cd "$work"
"$runner" --screen "$work/screen" --transcript "$work/transcript" "$script" >"$work/stdout" 2>"$work/stderr" &
runner_pid=$!

wait_for_program_window "$runner_pid"
# The server keeps Control+Alt+Fn for switching consoles; with that off it
# sends them with the switch-console symbols, as many desktops' keymaps do,
# and the program must still read them as Control+Alt+Fn.
setxkbmap -option srvrkeys:none 2>/dev/null || fail "setxkbmap não está instalado (x11-xkb-utils)"
# No window manager here: the keyboard follows the pointer.
focus_program_window 200 200
sleep 0.5

if [ $accent_bound = 1 ]; then
  xdotool key --delay 80 o l aacute x BackSpace Return
else
  xdotool type --delay 80 "olá"
  xdotool key --delay 80 x BackSpace Return
fi
sleep 1
xdotool key --delay 150 Down Down Up
sleep 0.5
import -window root "$artefacts/window.png" 2>/dev/null || xwd -root -silent >"$artefacts/window.xwd"
xdotool key F1
sleep 0.5
# The X keymap names Control+Alt+F9 "switch to console 9": it must arrive anyway.
xdotool key --delay 150 ctrl+alt+F9 ctrl+shift+F9 ctrl+backslash ctrl+bracketright shift+Left

for _ in $(seq 400); do  # up to 40 s: a loaded machine starts slowly
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$runner_pid" 2>/dev/null; then
  fail "o programa não terminou depois das teclas"
fi
wait "$runner_pid"
status=$?
runner_pid=
[ "$status" = 0 ] || fail "saída $status"

cp "$work/screen" "$work/transcript" "$artefacts/" 2>/dev/null
expect_line() { grep -qxF -- "$1" "$work/screen" || fail "a tela não tem a linha: $1"; }
expect_line "Janela real: teste"
expect_line "Digite uma linha:"
expect_line "[olá]"
expect_line "menu: 2 #0#59 segundo"
expect_line "tecla: 011#0#102"
[ "$(grep -cxF "tecla: 011#0#102" "$work/screen")" = 2 ] || fail "Control+Shift+F9 não fez as vezes de Control+Alt+F9"
expect_line "tecla: 010#28"
expect_line "tecla: 010#29"
expect_line "tecla: 100#0#75"
expect_line "mouse: 200 200"
grep -q "á" "$work/transcript" || fail "a letra acentuada não foi falada"
grep -q "segundo" "$work/transcript" || fail "o item do menu não foi falado"

# The first line was written yellow on blue: the screenshot shows it.
if [ -f "$artefacts/window.png" ] && command -v convert >/dev/null; then
  corner=$(convert "$artefacts/window.png" -crop 1x1+1+1 -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1)
  [ "$corner" = "#0000FF" ] || fail "o canto da primeira linha não é azul na imagem ($corner)"
fi
echo "ok: tela, transcrição e imagem em $artefacts"
