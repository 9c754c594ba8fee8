#!/usr/bin/env bash
# Control+Alt+F9 in the real window on a virtual X server, pressed the way
# a person presses it (Control down, Alt down, F9 down and up, then Alt and
# Control let go): after "ok" typed into LE it opens the screen review
# instead of ending the line, and in a menu it opens the review instead of
# ending the menu. Escape leaves the review and the form goes on.
#   review_chord_window_e2e.sh RUNNER SCRIPT
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/program_window.sh"
command -v xdotool >/dev/null || { echo "SKIP: xdotool não está instalado"; exit 77; }
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
script=$2
start_program_test

cd "$work"
"$runner" --screen "$work/screen" --transcript "$work/transcript" "$script" >"$work/stdout" 2>"$work/stderr" &
runner_pid=$!

# wait_for_title TITLE SECONDS: true once the program's window has that
# title (the script sets it as each form starts waiting).
wait_for_title() {
  local tries=$(($2 * 10))
  for _ in $(seq "$tries"); do
    [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ] && return 0
    kill -0 "$runner_pid" 2>/dev/null || fail "o programa terminou esperando o título $1"
    sleep 0.1
  done
  return 1
}

# The chord, one key at a time.
review_chord() {
  xdotool keydown Control_L keydown Alt_L key F9 keyup Alt_L keyup Control_L
}

# leave_review NEXT_TITLE: Escape out of the review, then Enter (which ends
# the form) until the form has ended. The review's opening tone drops keys
# typed before it, and so do the two tones of leaving it: Enter is sent
# again while the form waits, and after a while without an end so is
# Escape (Enter in the review only beeps).
leave_review() {
  local next=$1
  for _ in 1 2 3; do
    xdotool key Escape
    for _ in 1 2 3; do
      xdotool key Return
      wait_for_title "$next" 10 && return 0
    done
  done
  fail "o formulário não terminou depois da revisão (título $next não veio)"
}

wait_for_program_window "$runner_pid"
# Control+Alt+Fn must reach the program although the keymap names them
# "switch to console n" (see window_e2e.sh).
setxkbmap -option srvrkeys:none 2>/dev/null || fail "setxkbmap não está instalado (x11-xkb-utils)"
focus_program_window 200 200
wait_for_title linha 40 || fail "a linha não começou"

xdotool key o k
review_chord
leave_review menu

wait_for_title menu 40 || fail "o menu não começou"
review_chord
leave_review fim
xdotool key Return

for _ in $(seq 400); do  # up to 40 s: a loaded machine ends slowly
  kill -0 "$runner_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$runner_pid" 2>/dev/null && fail "o programa não terminou"
wait "$runner_pid"
status=$?
runner_pid=
[ "$status" = 0 ] || fail "saída $status"

grep -qxF "[ok]" "$work/screen" || fail "a linha não voltou com ok"
grep -qxF "menu: 1 #13 primeiro" "$work/screen" || fail "o menu não voltou com Enter"
# Into the review one warning tone, out of it two: twice.
warnings=$(grep -c '^warning' "$work/transcript")
[ "$warnings" -ge 6 ] || fail "a revisão não abriu nas duas vezes ($warnings avisos)"
echo "ok"
