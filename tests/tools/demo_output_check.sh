#!/usr/bin/env bash
# Runs the demo command (its path the first argument) and passes its output
# on, then checks that the output is one a person can read: at most MAX_LINES
# lines, naming the application's log file, which holds what the terminal no
# longer shows (requests, replies, the database, the sound library's
# complaints), is the owner's alone, and
# keeps the customer's details and the order's body out. A failed check prints
# a line starting "Demo output check failed".
set -uo pipefail
demo="$1"
max_lines="${MAX_LINES:-60}"
log="$CORVELLE_HOME/Library/Logs/corvelle.log"
# This run's log alone.
rm -f "$log" "$log.1"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$demo" >"$out" 2>&1
status=$?
cat "$out"

fail() { echo "Demo output check failed: $*"; }
lines=$(wc -l <"$out")
[ "$lines" -le "$max_lines" ] || fail "$lines lines of output, more than $max_lines"
grep -qF "The application's log: $log" "$out" || fail "the output does not name the log file $log"
if grep -nE 'the url is |request [0-9]+: |reply to request |DB Error|DB Query' "$out"; then
  fail "log lines on the terminal (above)"
fi
# Without a sound card the sound library complains; that belongs in the log.
if grep -n 'ALSA lib' "$out"; then
  fail "the sound library's messages on the terminal (above)"
fi
if [ ! -s "$log" ]; then
  fail "no log at $log"
else
  grep -qE 'request [0-9]+: login, [0-9]+ bytes' "$log" || fail "the log does not hold the sign-in request"
  grep -qE 'reply to request [0-9]+: [0-9]+ bytes' "$log" || fail "the log does not hold the replies"
  grep -qE 'the url is https://127\.0\.0\.1:[0-9]+/' "$log" || fail "the log does not hold the requests' addresses"
  grep -qE 'orders to upload: [0-9]+ bytes' "$log" || fail "the log does not hold the order upload's size"
  [ "$(stat -c %a "$log")" = 600 ] || fail "the log file is not the owner's alone"
  [ "$(stat -c %a "$(dirname "$log")")" = 700 ] || fail "the log folder is not the owner's alone"
  # The tour's customer and buyer, and the upload's body, stay out of the usual log.
  if grep -nE 'Anna Berg|buyer@harbour\.example|"order_items"|syncData\\?":' "$log" | head -5; then
    fail "the log holds the customer's details or an order's body (above)"
  fi
fi
exit "$status"
