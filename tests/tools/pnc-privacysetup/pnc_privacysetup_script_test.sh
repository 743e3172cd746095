#!/usr/bin/env bash
# Drives pnc-privacysetup from the shell with curl as the other party: the
# groups listed, an update pushed to a subscribed client, the commands, and
# the exit status of a bad option and of a port already in use.
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/pnc-privacysetup-script-XXXXXX)
peer_pid=""
watch_pid=""
cleanup() {
  [[ -n "$watch_pid" ]] && kill "$watch_pid" 2>/dev/null || true
  [[ -n "$peer_pid" ]] && kill "$peer_pid" 2>/dev/null || true
  exec 3>&- || true
  rm -rf "$work"
}
trap cleanup EXIT
export PNC_ETC_DIR=$work/etc PNC_LOG_LEVEL=error
mkdir -p "$PNC_ETC_DIR"
echo '{"port": 0, "heartbeatMs": 100}' > "$PNC_ETC_DIR/pnc-privacysetup_conf.json"

fail() { echo "FAILED: $*" >&2; exit 1; }
# Waits, a bounded number of times, for text in a file.
wait_for() {
  for _ in $(seq 1 400); do
    grep -qF -- "$2" "$1" && return 0
    sleep 0.05
  done
  fail "no '$2' in $1: $(cat "$1")"
}

set +e
"$tool" --location-data maybe > /dev/null 2> "$work/bad.err"; status=$?
set -e
[[ $status -eq 2 ]] || fail "bad option status $status"
grep -qF "true, false or absent" "$work/bad.err" || fail "bad option message: $(cat "$work/bad.err")"

mkfifo "$work/commands"
"$tool" --location-data true < "$work/commands" > "$work/peer.out" 2> "$work/peer.err" &
peer_pid=$!
exec 3> "$work/commands"
wait_for "$work/peer.out" "offered privacysetup "
group=$(sed -n 's/^offered privacysetup //p' "$work/peer.out")
base=${group%%/privacysetup/*}
[[ "$group" =~ ^http://127\.0\.0\.1:[0-9]+/privacysetup/privacyGroups/[0-9a-f-]{36}$ ]] || fail "offered line: $group"

listing=$(curl -sf "$base/privacysetup/privacyGroups")
[[ "$listing" == *'"name":"privacyGroup1","locationData":true'* ]] || fail "listing: $listing"
[[ "$listing" == *"\"uri\":\"${group#"$base"}\""* ]] || fail "listing without the printed URI: $listing"

curl -sN -H 'Accept: text/event-stream' "$group" > "$work/events" &
watch_pid=$!
wait_for "$work/events" "event: snapshot"
answer=$(curl -sf -X POST -H 'Content-Type: application/json' -d '{"locationData": false}' "$group")
[[ "$answer" == *'"locationData":false'* ]] || fail "update answer: $answer"
wait_for "$work/events" '"locationData":false'
grep -q "^event: update" "$work/events" || fail "no update event: $(cat "$work/events")"
status=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
  -d '{"locationData": "yes"}' "$group")
[[ $status -eq 400 ]] || fail "a text locationData answered $status"

echo "location-data true" >&3
wait_for "$work/peer.out" "location-data true $group"
echo "add" >&3
wait_for "$work/peer.out" "added $base/privacysetup/privacyGroups/"
echo "remove" >&3
wait_for "$work/peer.out" "removed $group"

port=${base##*:}
echo "{\"port\": $port}" > "$PNC_ETC_DIR/pnc-privacysetup_conf.json"
set +e
"$tool" < /dev/null > /dev/null 2> "$work/busy.err"; status=$?
set -e
[[ $status -eq 1 ]] || fail "busy port status $status"
grep -qF "cannot serve privacysetup" "$work/busy.err" || fail "busy port message: $(cat "$work/busy.err")"

# The subscriber leaves first: a server that stops waits for the connection of
# an open event stream until its read timeout. The stream of the removed group
# may have ended, and its connection with it.
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
watch_pid=""
echo quit >&3
wait "$peer_pid" || fail "peer ended with $?"
peer_pid=""
[[ ! -s "$work/peer.err" ]] || fail "peer errors: $(cat "$work/peer.err")"
echo "pnc-privacysetup script test passed"
