# Sourced by the tests that drive the program's own window on a virtual X
# server with xdotool. The sourcing script defines `fail MESSAGE`.

# wait_for_program_window PID: sets wid to the program's window once it is
# visible, waiting up to 40 s (a loaded machine starts slowly); fails when
# the program ends first or no window comes.
wait_for_program_window() {
  local pid=$1
  wid=
  for _ in $(seq 400); do
    wid=$(xdotool search --onlyvisible --class . 2>/dev/null | head -n1)
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "o programa terminou antes de abrir a janela"
    sleep 0.1
  done
  fail "a janela não apareceu"
}

# focus_program_window X Y: with no window manager the keyboard follows the
# pointer, so the pointer goes to (X, Y) in the window as well.
focus_program_window() {
  xdotool mousemove --window "$wid" "$1" "$2"
  xdotool windowfocus "$wid" 2>/dev/null
}
