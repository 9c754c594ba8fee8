#!/usr/bin/env bash
# The reduced build's mouse and keys in the real window on a virtual X
# server, driven by xdotool: the right button held shows the window enlarged
# (AMPLIF 3 here) and follows the pointer, and the window is as before once
# it is let go; no button nor the wheel types a key; Control+F11 ends a
# reading; Control+Alt+F9 ends a menu's run; the review reads without the
# magnifier band though the settings ask for one. Pictures of each moment
# stay in the artefacts folder.
#   reduced_window_e2e.sh RUNNER SCRIPT ARTEFACTS
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
command -v import >/dev/null && command -v convert >/dev/null ||
  { echo "SKIP: o imagemagick (import, convert) não está instalado"; exit 77; }
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
script=$2
artefacts=$3
mkdir -p "$artefacts"
start_program_test
# The settings beside the program (the voice's folders), a glass of three
# times, and a magnifier that the reduced build must not show.
{
  cat "$(dirname "$runner")/Sonara.ini"
  printf '\r\n[VIDEO]\r\nAMPLIF=3\r\n[BAIXAVISAO]\r\nAMPLIACAO=2\r\n'
} >"$work/Sonara.ini" || fail "sem o Sonara.ini junto do programa"

cd "$work"
"$runner" --config "$work/Sonara.ini" --screen "$work/screen" --transcript "$work/transcript" "$script" \
  >"$work/stdout" 2>"$work/stderr" &
runner_pid=$!

wait_for_program_window "$runner_pid"
setxkbmap -option srvrkeys:none 2>/dev/null || fail "setxkbmap não está instalado (x11-xkb-utils)"
focus_program_window 200 200
sleep 1

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH:-0}" -ge 160 ] && [ "${HEIGHT:-0}" -ge 100 ] || fail "janela pequena demais: ${WIDTH:-?}x${HEIGHT:-?}"
cell_w=$((WIDTH / 80))
line_h=$((HEIGHT / 25))

# The colour of the window's pixel (X, Y) in a picture taken now, kept as
# reduzida_NAME.png.
colour_at() {
  import -window "$wid" "$artefacts/reduzida_$3.png" 2>/dev/null || fail "import falhou"
  convert "$artefacts/reduzida_$3.png" -crop "1x1+$1+$2" -depth 8 txt:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -n1
}
blue="#0000FF"
black="#000000"
# Inside the band, beyond its end on the top row, and on the third row.
in_band_x=$((cell_w * 10)) band_y=$((line_h / 2))
past_band_x=$((cell_w * 60)) third_row_y=$((line_h * 2 + line_h / 2))

[ "$(colour_at $in_band_x $band_y antes)" = $blue ] || fail "a faixa azul não está no alto da janela"
[ "$(colour_at $past_band_x $third_row_y antes)" = $black ] || fail "a terceira linha não é preta"

# The glass at the top-left corner: the band, three times as wide and high,
# fills the top three rows.
xdotool mousemove --window "$wid" 0 0 mousedown 3
sleep 0.7
[ "$(colour_at $past_band_x $third_row_y lupa_canto)" = $blue ] || fail "a lupa não ampliou o canto (AMPLIF=3)"
# Dragged to the bottom-right corner: what is enlarged there is black.
xdotool mousemove --window "$wid" $((WIDTH - 1)) $((HEIGHT - 1))
sleep 0.7
[ "$(colour_at $in_band_x $band_y lupa_arrastada)" = $black ] || fail "a lupa não seguiu o ponteiro"
xdotool mouseup 3
sleep 0.7
[ "$(colour_at $in_band_x $band_y solta)" = $blue ] || fail "a janela não voltou ao normal ao soltar o botão"
[ "$(colour_at $past_band_x $third_row_y solta)" = $black ] || fail "sobrou ampliação depois de soltar o botão"

# The other buttons and the wheel, over the window.
xdotool mousemove --window "$wid" 200 200
xdotool click 1 click 2 click 4 click 5
sleep 0.5
xdotool key x
sleep 1
xdotool key --delay 100 a b ctrl+F11 c d Return
sleep 1
# The menu's run ends and starts again at its item: the arrow and Enter
# that follow are the menu's (a review would have taken them).
xdotool key ctrl+alt+F9
sleep 1
xdotool key --delay 300 Down Return
sleep 1
# In the reading: the review, its "TL" (read the whole line) and Escape.
xdotool key ctrl+alt+F9
sleep 1
xdotool key --delay 150 t l
sleep 1
[ "$(colour_at $in_band_x $band_y revisao)" = $blue ] || fail "a revisão mostrou a linha da lupa"
xdotool key Escape
sleep 0.5
xdotool key --delay 100 o k Return

for _ in $(seq 400); do
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$runner_pid" 2>/dev/null && fail "o programa não terminou depois das teclas"
wait "$runner_pid"
status=$?
runner_pid=
[ "$status" = 0 ] || fail "saída $status"

cp "$work/screen" "$work/transcript" "$artefacts/" 2>/dev/null
expect_line() { grep -qxF -- "$1" "$work/screen" || fail "a tela não tem a linha: $1"; }
expect_line "Lupa: tecla: 000#120"
expect_line "Nome: ab"
expect_line "[ab]"
expect_line "cd"
expect_line "[cd]"
expect_line "menu: 2 #13 segundo"
expect_line "Revisar: ok"
expect_line "[ok]"
grep -qxF "say Revisar" "$work/transcript" || fail "a revisão não leu a linha"
echo "ok: lupa, botões, teclas e revisão em $artefacts"
