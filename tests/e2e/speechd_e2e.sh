#!/usr/bin/env bash
# speech-dispatcher started here with a private configuration and socket,
# its default output module our Brisa module writing its audio to a file:
#  1. spd-say speaks through the module, and the file holds speech;
#  2. the external voices (start, busy, cancel) against the real server, and
#     a server killed during a run;
#  3. a script whose Sonara.ini chooses an external voice speaks through it,
#     and without a server the same script falls back to the recorded voice.
# Skips (77) only when speech-dispatcher is not installed.
set -u
build=$1
voice_test=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v speech-dispatcher >/dev/null || { echo "SKIP: speech-dispatcher não está instalado"; exit 77; }
command -v spd-say >/dev/null || { echo "SKIP: spd-say não está instalado"; exit 77; }

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FALHOU: $*"
  for f in server.out log/brisa.log log/speech-dispatcher.log screen stderr; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -n 30 "$work/$f"; }
  done
  exit 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/conf/modules" "$work/log"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$work/conf/speechd.conf" <<CONF
AddModule "brisa" "$build/brisa/sd_brisa" "$here/../../tools/speechd_brisa/brisa.conf"
DefaultModule brisa
DefaultLanguage "pt"
CONF
export CANTORIA_SPEECHD_WAV="$work/brisa.wav"
socket="$work/speechd.sock"
speech-dispatcher -s -c unix_socket -S "$socket" -C "$work/conf" -L "$work/log" -l 3 -t 60 \
  -P "$work/speechd.pid" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  sleep 0.1
done
[ -S "$socket" ] || fail "o speech-dispatcher não abriu o soquete"
export SPEECHD_ADDRESS="unix_socket:$socket"

# 1. spd-say through the module: at least a quarter second of sound that is
# not silence.
timeout 30 spd-say -w -o brisa -l pt "Olá, mundo. Brisa fala para todos." || fail "spd-say falhou"
python3 - "$work/brisa.wav" <<'PY' || fail "o módulo não produziu fala"
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    assert w.getframerate() == 16000 and w.getsampwidth() == 2, "formato"
    frames = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
assert len(samples) > 4000, "curto demais: %d amostras" % len(samples)
assert max(abs(s) for s in samples) > 1000, "só silêncio"
PY

# 2. The external voices against the server (and against one of their own,
# with the same configuration, that they kill).
CANTORIA_E2E_SPEECHD_CONF="$work/conf" timeout 50 "$voice_test" || fail "os testes das vozes externas falharam"

# 3. A script speaking through the voice its Sonara.ini chooses.
# The shipped settings (our voices' folders) with an external voice chosen.
sed -e 's/^SAPI=.*/SAPI=Sim/' -e 's/^TIPOSAPI=.*/TIPOSAPI=5/' "$build/Sonara.ini" >"$work/Sonara.ini"
printf 'fala "bom dia a todos"\nespera 2\nescreve "pronto"\n' >"$work/fala.cnt"
before=$(stat -c %s "$work/brisa.wav")
cd "$work"
timeout 30 "$build/cantoria" --headless --config "$work/Sonara.ini" --screen "$work/screen" "$work/fala.cnt" \
  2>"$work/stderr" || fail "o roteiro falhou"
after=$(stat -c %s "$work/brisa.wav")
[ "$after" -gt "$before" ] || fail "o texto do roteiro não chegou ao servidor"
SPEECHD_ADDRESS="unix_socket:$work/nenhum.sock" timeout 30 "$build/cantoria" --headless --config "$work/Sonara.ini" \
  --screen "$work/screen" --transcript "$work/transcript" "$work/fala.cnt" 2>"$work/stderr" ||
  fail "sem servidor o roteiro falhou"
grep -q '^say bom dia a todos' "$work/transcript" || fail "sem servidor a voz gravada não falou"
[ "$(stat -c %s "$work/brisa.wav")" -eq "$after" ] || fail "sem servidor algo chegou ao servidor"
echo "ok"
