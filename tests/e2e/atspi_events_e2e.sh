#!/usr/bin/env bash
# MSAA against the desktop's real accessibility bus: a GTK window of ours
# moves its focus on a virtual X server inside a private session bus, and
# the script must see the focus reach each control with its name and role.
# Skips (77) only when a component is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# The system's Python: python3-gi belongs to it, not to a Python of the user.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
for tool in dbus-run-session "$py"; do
  command -v "$tool" >/dev/null || { echo "SKIP: falta $tool"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core não está instalado"; exit 77; }
"$py" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null ||
  { echo "SKIP: python3-gi com GTK 3 não está instalado"; exit 77; }
# First without any bus: the commands answer at once, with nothing found.
if [ -z "${CANTORIA_IN_SESSION:-}" ] && [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  alone=$(mktemp -d)
  (cd "$alone" && env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u DISPLAY timeout 30 \
     "$1" --headless --fast-clock --screen "$alone/screen" "${2%/*}/atspi_sem_barramento.cnt" >/dev/null 2>&1)
  status=$?
  result=$(tr -d '\r' <"$alone/sem.txt" 2>/dev/null)
  said=$(grep -c 'inpout32.dll' "$alone/screen" 2>/dev/null)
  rm -rf "$alone"
  [ $status -eq 0 ] || { echo "FALHOU: sem barramento o roteiro terminou com $status"; exit 1; }
  [ "$result" = "checa 0 nome [] codigo 0 sensor 0" ] || { echo "FALHOU: sem barramento: $result"; exit 1; }
  [ "$said" = 1 ] || { echo "FALHOU: SENSOR não avisou da falta da biblioteca"; exit 1; }
fi
if [ -z "${WITH_XVFB_DISPLAY:-}" ]; then
  exec bash "$here/../../scripts/with_xvfb" bash "$0" "$@"
fi
if [ -z "${CANTORIA_IN_SESSION:-}" ]; then
  export CANTORIA_IN_SESSION=1
  exec timeout 55 dbus-run-session -- bash "$0" "$@"
fi

runner=$1
script=$2
work=$(mktemp -d)
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Programs on this bus talk to assistive technology.
gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null || true
export GTK_MODULES=gail:atk-bridge NO_AT_BRIDGE=0

"$py" "$here/atspi_window.py" 2>"$work/window.err" &
window_pid=$!
cd "$work"
"$runner" --headless --screen "$work/screen" "$script" >"$work/stdout" 2>"$work/stderr"
status=$?

fail() {
  echo "FALHOU: $*"
  for f in vistos.txt screen stderr stdout window.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
  done
  exit 1
}
[ $status -eq 0 ] || fail "o roteiro terminou com $status"
# The script writes Windows-1252.
iconv -f WINDOWS-1252 -t UTF-8 "$work/vistos.txt" | tr -d '\r' >"$work/vistos.utf8" && mv "$work/vistos.utf8" "$work/vistos.txt"
grep -q '^foco: Primeiro | 43 | botão de ação |  | com largura$' "$work/vistos.txt" || fail "o foco no botão Primeiro não foi visto"
grep -q '^foco: Segundo | 43 | botão de ação |  | com largura$' "$work/vistos.txt" || fail "o foco no botão Segundo não foi visto"
grep -q '^foco: Aceito | 44 | caixa de seleção | marcado | com largura$' "$work/vistos.txt" ||
  fail "o foco na caixa Aceito (marcada) não foi visto"
grep -q '^depois do fim: 0$' "$work/vistos.txt" || fail "um evento foi lido depois do fim"
echo "ok"
