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

# start_program_test: a work folder removed on the way out (the runner, once
# started as runner_pid, is stopped then), `fail MESSAGE` that shows what the
# program left in the folder's stderr, screen and transcript, and a private
# home so the user's own Sonara.ini never leaks into a test.
start_program_test() {
  work=$(mktemp -d)
  runner_pid=
  trap 'end_program_test' EXIT
  fail() {
    echo "FALHOU: $*"
    for f in stderr screen transcript; do
      [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
    done
    exit 1
  }
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  unset SDL_VIDEODRIVER
}

end_program_test() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null
  rm -rf "$work"
}
