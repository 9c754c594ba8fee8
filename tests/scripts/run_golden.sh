#!/usr/bin/env bash
# Runs one golden script and compares what it left with the expected files.
# UPDATE_GOLDEN=1 rewrites the expected .screen/.transcript/.exit instead.
set -u
runner=$1
script=$2
dir=$(dirname "$script")
name=$(basename "$script" .cnt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private home so the user's own Sonara.ini never leaks into a test.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

args=(--headless --fast-clock --screen "$work/screen" --transcript "$work/transcript")
[ -f "$dir/$name.keys" ] && args+=(--keys-file "$dir/$name.keys")
[ -f "$dir/$name.ini" ] && args+=(--config "$dir/$name.ini")
params=()
[ -f "$dir/$name.params" ] && mapfile -t params < "$dir/$name.params"

(cd "$work" && "$runner" "${args[@]}" "$script" "${params[@]}") > "$work/stdout" 2> "$work/stderr"
status=$?
expected_status=0
[ -f "$dir/$name.exit" ] && expected_status=$(tr -d '[:space:]' < "$dir/$name.exit")

if [ "${UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/screen" "$dir/$name.screen"
  cp "$work/transcript" "$dir/$name.transcript"
  [ "$status" != 0 ] && echo "$status" > "$dir/$name.exit"
  echo "updated $name (exit $status)"
  exit 0
fi

# A transcript is compared on the kinds of event its expected file names
# (the first word of each line): a test about what is said is not broken
# when lower-level sound events are added, and vice versa.
if [ -f "$dir/$name.transcript" ] && [ -s "$dir/$name.transcript" ]; then
  kinds=$(awk '{print $1}' "$dir/$name.transcript" | sort -u | paste -sd'|')
  awk -v k="^($kinds)$" '$1 ~ k' "$work/transcript" > "$work/transcript.kept"
  mv "$work/transcript.kept" "$work/transcript"
fi

failed=0
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  cat "$work/stderr"
  failed=1
fi
for kind in screen transcript; do
  if [ -f "$dir/$name.$kind" ]; then
    if ! diff -u "$dir/$name.$kind" "$work/$kind"; then
      echo "($kind differs: expected first, actual second)"
      failed=1
    fi
  fi
done
exit $failed
