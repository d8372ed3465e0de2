#!/usr/bin/env bash
# CheckFailedRuns.sh <KESTO> <project folder>
# Scenes whose work fails say so and exit 1 (late failures too: a file written at the end, a
# link that never comes up); a bad scene value is a usage error, 2.
set -uo pipefail
program=$1 project=$2
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# arguments | expected exit code | text the output must hold
while IFS='|' read -r args code text; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  timeout 60 "$program" --project "$project" "$@" >"$work/out" 2>"$work/err"
  got=$?
  [ "$got" = "$code" ] || fail "$args: exit $got, expected $code: $(tail -5 "$work/err")"
  cat "$work/out" "$work/err" | grep -q -- "$text" || fail "$args: output lacks '$text'"
done <<CASES
--ticks 2 --scene LogScene --resolution 320x240 --screenshot /proc/kesto.png|1|Screenshot not written: /proc/kesto.png
--ticks 1 --screenshot '$work/none.png'|1|nothing opened the game window
--ticks 1 --scene CropperScene --resolution 320x240 --cropper-export /proc/kesto|1|could not write the cropped textures
--ticks 0 --console kesto-nobody-listens-$$|1|could not connect
--send 'not json'|2|--send needs a JSON object
--send '[1, 2]'|2|--send needs a JSON object
CASES

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
