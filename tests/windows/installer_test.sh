#!/usr/bin/env bash
# installer_test.sh BUILD SOURCE: the Windows installer that
# scripts/windows_packages made in BUILD, under the build's Wine (run by
# scripts/run_windows_tests, which sets the prefix and keeps one wineserver):
# a silent install into a folder of the prefix puts every file of the
# program folder there, the Start-menu entries and the uninstall entry; the
# installed runner passes a golden script that reads the installed voice;
# the uninstaller leaves none of it behind.
set -u
build=$1
source=$2
wine=$(sed -n 's/^CANTORIA_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
installer=$(ls "$build"/Cantoria-*-instalador.exe 2>/dev/null | head -n1)
if [ -z "$installer" ]; then
  echo "no installer in $build: make test-windows makes it (scripts/windows_packages)"
  exit 77
fi
: "${WINEPREFIX:?run under scripts/run_windows_tests}"
# Shortcuts must not become menu entries of this Linux desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

# The installer takes /D= only unquoted, so the folder's name has no blank.
target='C:\CantoriaTeste'
installed="$WINEPREFIX/drive_c/CantoriaTeste"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Cantoria"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cantoria'
# Nothing of an earlier run that stopped half-way, and nothing of this one
# however it ends.
remove_installation() {
  rm -rf "$installed" "$menu"
  "$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1
  "$wine" reg delete 'HKLM\Software\Cantoria' /f >/dev/null 2>&1
}
remove_installation
work=$(mktemp -d)
trap 'remove_installation; rm -rf "$work"' EXIT
fail() {
  echo "installer: $*"
  exit 1
}
files_of() { (cd "$1" && find . -type f | LC_ALL=C sort); }

started=$(date +%s.%N)
"$wine" "$installer" /S "/D=$target" </dev/null >"$work/install.log" 2>&1 ||
  fail "the silent install ended with status $? ($(cat "$work/install.log"))"
install_seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
[ -f "$installed/Desinstalar.exe" ] || fail "no uninstaller in $installed"
files_of "$build/Cantoria" >"$work/expected"
files_of "$installed" | grep -vx './Desinstalar.exe' >"$work/actual"
diff -u "$work/expected" "$work/actual" || fail "the installed files differ from the program folder (expected first)"
for entry in "Vidaria-light.lnk" "Cantoria - exemplo.lnk" "Leia-me.lnk" "Desinstalar.lnk"; do
  [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry in the registry"

# The window programs open no console window; the runner is a console
# program. Each carries its manifest (the current controls, the screen's
# scale) and the icon.
subsystem() {
  python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(4096); pe=struct.unpack_from("<I",d,0x3C)[0]
print({2:"window",3:"console"}.get(struct.unpack_from("<H",d,pe+24+68)[0],"other"))' "$1"
}
for program in cantoria:console cantoriaw:window vidaria-light:window vidaria-light-reduced:window; do
  exe="$installed/${program%%:*}.exe"
  [ "$(subsystem "$exe")" = "${program#*:}" ] || fail "${program%%:*}.exe is not a ${program#*:} program"
  grep -q 'Microsoft.Windows.Common-Controls' "$exe" || fail "${program%%:*}.exe has no manifest"
  grep -q '<dpiAware' "$exe" || fail "${program%%:*}.exe does not say it draws at the screen's scale"
done

# The installed runner finds its voice and data beside it.
printf '#!/bin/sh\nexec "%s" "%s/cantoria.exe" "$@"\n' "$wine" "$installed" >"$work/runner"
chmod +x "$work/runner"
bash "$source/tests/scripts/run_golden.sh" "$work/runner" "$source/tests/scripts/files_unidade.cnt" ||
  fail "the installed runner did not pass the golden script files_unidade"

# The uninstaller copies itself to the temporary folder and goes on from
# there after the first copy returns: wait (at most two minutes) for the
# folder to go.
"$wine" "$installed/Desinstalar.exe" /S </dev/null >"$work/uninstall.log" 2>&1 ||
  fail "the silent uninstall ended with status $? ($(cat "$work/uninstall.log"))"
deadline=$((SECONDS + 120))
while [ -e "$installed" ] && [ $SECONDS -lt $deadline ]; do
  sleep 0.2
done
[ -e "$installed" ] && fail "the uninstaller left $(cd "$installed" && find . | head -n 20 | tr '\n' ' ')"
[ -e "$menu" ] && fail "the uninstaller left the Start-menu folder: $(ls "$menu" | tr '\n' ' ')"
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its registry entry"
"$wine" reg query 'HKLM\Software\Cantoria' >/dev/null 2>&1 && fail "the uninstaller left the program's registry key"
echo "installer: installed in ${install_seconds} s, ran a golden script and uninstalled cleanly" \
  "($(du -k "$installer" | cut -f1) KB installer, $(du -sk "$build/Cantoria" | cut -f1) KB installed)"
exit 0
