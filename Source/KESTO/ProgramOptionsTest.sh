#!/usr/bin/env bash
# ProgramOptionsTest.sh <program> <project folder> [file of the program's own cases]
# The program's command line as a user meets it: bad options give the usage on standard
# error and exit 2, --help gives it on standard output and exit 0, and SIGINT/SIGTERM end
# an open-ended run with the shut-down and exit 0. The cases file has rows as below; its
# arguments may name "$project", "$work" (a scratch folder) and "$$".
set -uo pipefail
program=$1 project=$2
name=$(basename "$program")
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# arguments | expected exit code | text standard error (for exit 2) or the output must hold ("" for none)
run_cases() {
  while IFS='|' read -r args code text; do
    [ -z "$args" ] && continue
    eval "set -- $args"
    timeout 60 "$program" "$@" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = "$code" ] || fail "$name $args: exit $got, expected $code: $(cat "$work/err")"
    if [ "$code" = 2 ]; then
      grep -q "^usage: $name \[options\]" "$work/err" || fail "$name $args: no usage on standard error"
      grep -q -- "$text" "$work/err" || fail "$name $args: standard error lacks '$text'"
      [ -s "$work/out" ] && fail "$name $args: wrote to standard output"
    elif [ -n "$text" ]; then
      cat "$work/out" "$work/err" | grep -q -- "$text" || fail "$name $args: output lacks '$text'"
    fi
  done
}
[ $# -gt 2 ] && run_cases <"$3"
run_cases <<CASES
--bogus|2|unknown option '--bogus'
-x foo|2|unknown option '-x'
stray|2|unknown option 'stray'
--project /nonexistent/kesto|2|no folder '/nonexistent/kesto'
--project '$work/out'|2|no folder
--project|2|--project needs DIR
--ticks|2|--ticks needs N
--ticks abc --project '$project'|2|--ticks needs a whole number
--ticks=-1|2|--ticks needs a whole number
--ticks 2x|2|--ticks needs a whole number
-benchmark=1|2|takes no value
--ticks 2 --project '$project' --bogus|2|unknown option '--bogus'
--ticks 2 -BENCHMARK --project '$project'|0|
--ticks=2 --project='$project' -nothreading|0|
CASES

timeout 60 "$program" --help >"$work/out" 2>"$work/err"
[ $? = 0 ] || fail "--help: exit code"
grep -q "^usage: $name \[options\]" "$work/out" && grep -q -- "--ticks N" "$work/out" && grep -q -- "-benchmark" "$work/out" ||
  fail "--help: usage not on standard output"

# Each run writes files of its own: waiting on the previous run's output could send the
# signal before this run has set its handlers (a background job of a script starts with
# SIGINT ignored, so it would run on for ever).
for signal in TERM INT; do
  out="$work/out-$signal"
  err="$work/err-$signal"
  "$program" --ticks 0 --project "$project" >"$out" 2>"$err" &
  pid=$!
  for _ in $(seq 600); do grep -q "^Game name:" "$out" 2>/dev/null && break; sleep 0.1; done
  sleep 0.3
  kill -s "$signal" "$pid"
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -s KILL "$pid"
    fail "SIG$signal: still running"
  fi
  wait "$pid"
  got=$?
  [ "$got" = 0 ] || fail "SIG$signal: exit $got: $(tail -5 "$err")"
  grep -q "^Ticks: [1-9]" "$out" || fail "SIG$signal: no tick count"
  grep -q "reason: SIG$signal" "$err" && grep -q "Exiting\." "$err" && grep -q "Shut down after" "$err" ||
    fail "SIG$signal: no shut-down lines: $(cat "$err")"
done

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures > 0))
