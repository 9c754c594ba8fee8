#!/usr/bin/env bash
# Drives two windows of our own (probe_window) from a script on a virtual X
# server, without a window manager or (with a fourth argument "openbox")
# under one that speaks EWMH: finds them by title with JANELA, types
# and presses keys into one (an accented text the US layout has no keys
# for), clicks in it from the screen's and from the window's corner,
# maximises, minimises and closes it, reads titles in UTF-8 and in Latin-1
# with CAPTURA, and waits for one with ESPERA. Checks what each window
# logged and what the script wrote.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi

runner=$1
probe=$2
script=$3
manager=${4:-}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FALHOU: $*"
  for f in stdout stderr screen sonda.log latina.log manager.log; do
    [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
  done
  exit 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

# The window manager, when asked for, is up before the windows come.
if [ -n "$manager" ]; then
  command -v "$manager" >/dev/null || { echo "SKIP: $manager não está instalado"; exit 77; }
  command -v xprop >/dev/null || { echo "SKIP: xprop não está instalado"; exit 77; }
  "$manager" >"$work/manager.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  # A manager that cannot start on a loaded machine says nothing about the
  # program either.
  if ! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; then
    echo "SKIP: $manager não começou"
    cat "$work/manager.log"
    exit 77
  fi
fi

"$probe" "Sonda de teste — ação" "$work/sonda.log" &
pids+=($!)
"$probe" "Janela Latina ção" "$work/latina.log" --latin1 --at=700,500 &
pids+=($!)
# A window manager maps the windows once it has finished starting, which
# on a loaded machine takes a while.
for _ in $(seq 400); do
  grep -q map "$work/sonda.log" 2>/dev/null && grep -q map "$work/latina.log" 2>/dev/null && break
  sleep 0.1
done
if ! { grep -q map "$work/sonda.log" && grep -q map "$work/latina.log"; }; then
  # Nothing of ours has run yet: a window manager that never maps the test's
  # own windows (seen once in a while on a loaded machine) says nothing about
  # the program.
  if [ -n "$manager" ]; then
    echo "SKIP: $manager não mapeou as janelas de teste"
    [ -s "$work/manager.log" ] && cat "$work/manager.log"
    exit 77
  fi
  fail "as janelas de teste não apareceram"
fi
if [ -n "$manager" ]; then  # and the manager has taken both
  for _ in $(seq 100); do
    [ "$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o 0x | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
fi

cd "$work"
timeout 90 "$runner" --headless --screen "$work/screen" "$script" >"$work/stdout" 2>"$work/stderr" ||
  fail "o programa terminou com $?"
# Both windows close at the end.
for _ in $(seq 50); do
  grep -qx close "$work/sonda.log" && grep -qx close "$work/latina.log" && break
  sleep 0.1
done

for line in "normal 0" "titulo Sonda de teste — ação" "nada 1" "latina Janela Latina ção" "espera 0"; do
  grep -qF "$line" "$work/screen" || fail "falta na tela: $line"
done

# The keys in the order they arrived: accented letters on lent keys, the
# modifiers before the key they modify.
expected_keys="key o
key l
key aacute
key comma
key space
key Ccedilla
key atilde
key o
key Shift_L
key exclam shift
key Return
key Shift_L
key Control_L shift
key Escape shift control
key F5
key x"
keys=$(grep '^key ' "$work/sonda.log")
[ "$keys" = "$expected_keys" ] || fail "teclas diferentes:
$keys"
# Clicks: at screen (150,160) and at (20,30) from the window's corner plus
# the frame's left edge and 4. The script waits between them: a manager
# takes two quick presses on one window for a double click of its own and
# may keep the second, as it would from a user's hand. Without a manager the window sits at
# (100,100) with no frame; a manager puts it where it likes.
buttons=$(grep '^button ' "$work/sonda.log")
if [ -z "$manager" ]; then
  [ "$buttons" = "button 1 50 60
button 1 20 34" ] || fail "cliques diferentes: $buttons"
  grep -qx "size 1280x1024" "$work/sonda.log" || fail "a janela não foi maximizada"
else
  [ "$(echo "$buttons" | wc -l)" = 2 ] && echo "$buttons" | tail -n1 | grep -q "^button 1 20 " ||
    fail "cliques diferentes: $buttons"
  grep -q "^size " "$work/sonda.log" || fail "a janela não foi maximizada"
fi
grep -qx "unmap" "$work/sonda.log" || fail "a janela não foi minimizada"
grep -qx "close" "$work/sonda.log" || fail "a janela minimizada não foi fechada"
grep -qx "close" "$work/latina.log" || fail "a janela latina não foi fechada"
echo "ok"
