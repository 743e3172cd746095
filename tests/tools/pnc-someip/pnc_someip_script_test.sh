#!/usr/bin/env bash
# Drives pnc-someip from the shell as a test script would: an Immobilizer stub
# fed with commands, a watcher and one-shot gets, compared line by line.
set -euo pipefail
tool=$1
work=$(mktemp -d /tmp/pnc-someip-script-XXXXXX)
stub_pid=""
cleanup() {
  [[ -n "$stub_pid" ]] && kill "$stub_pid" 2>/dev/null || true
  exec 3>&- || true
  rm -rf "$work"
}
trap cleanup EXIT
export PNC_ETC_DIR=$work/etc PNC_RUNTIME_DIR=$work/run PNC_LOG_LEVEL=error
mkdir -p "$PNC_ETC_DIR"
cat > "$PNC_ETC_DIR/someip_deployment.json" <<'JSON'
{"services": [{"service": "orvel::services::immobilizer::Immobilizer", "instance": "1",
               "service_id": 4660, "endpoint": "unix:immobilizer.sock", "timeout_ms": 2000},
              {"service": "orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter", "instance": "1",
               "service_id": 25346, "endpoint": "unix:adapter.sock", "timeout_ms": 2000}]}
JSON

fail() { echo "FAILED: $*" >&2; exit 1; }
# Waits, a bounded number of times, for a line in a file.
wait_for_line() {
  for _ in $(seq 1 400); do
    grep -qxF "$2" "$1" && return 0
    sleep 0.05
  done
  fail "no line '$2' in $1: $(cat "$1")"
}

mkfifo "$work/commands"
"$tool" serve Immobilizer --value info isLocked=false,vehicleIdentificationNumber=WVWZZZ1JZ3W386752 \
  < "$work/commands" > "$work/stub.out" &
stub_pid=$!
exec 3> "$work/commands"
wait_for_line "$work/stub.out" "offered Immobilizer 1"

out=$("$tool" get Immobilizer info)
[[ "$out" == "info[0] isLocked=false,vehicleIdentificationNumber=WVWZZZ1JZ3W386752" ]] || fail "get: $out"
out=$("$tool" get Immobilizer notifications)
[[ "$out" == "notifications empty" ]] || fail "get notifications: $out"

"$tool" subscribe Immobilizer notifications --count 2 > "$work/watch.out" &
watch_pid=$!
wait_for_line "$work/watch.out" "subscribed notifications"
echo "update notifications notificationType=1,notificationValue=7 notificationType=2" >&3
wait_for_line "$work/stub.out" "updated notifications"
wait "$watch_pid" || fail "subscribe ended with $?"
expected=$'subscribed notifications\nnotifications empty\nnotifications[0] notificationType=1,notificationValue=7\nnotifications[1] notificationType=2'
[[ "$(cat "$work/watch.out")" == "$expected" ]] || fail "watch: $(cat "$work/watch.out")"

# Immobilizer has no setter; an unknown field and a missing service fail with status 1.
set +e
"$tool" set Immobilizer info isLocked=true > /dev/null 2>&1; [[ $? -eq 1 ]] || fail "set without setter"
"$tool" get Immobilizer nothing > /dev/null 2>&1; [[ $? -eq 1 ]] || fail "unknown field"
"$tool" get AuthenticTime times > /dev/null 2>&1; [[ $? -eq 1 ]] || fail "service not deployed"
"$tool" subscribe Immobilizer info --count 2 --timeout-ms 300 > /dev/null 2>&1; [[ $? -eq 3 ]] || fail "timeout status"
set -e

echo quit >&3
wait "$stub_pid" || fail "the stub ended with $?"
stub_pid=""
exec 3>&-

# A signChallenges push shown as its signature: DER (read back by OpenSSL) and r and s. r has a
# leading zero octet that DER drops, s a high bit that DER guards with a zero octet.
r=00$(printf '7%.0s' $(seq 1 62))
s=8$(printf '1%.0s' $(seq 1 63))
for form in der rs; do
  "$tool" serve PlugAndChargeTrelAdapter --signature "$form" < "$work/commands" > "$work/adapter.out" &
  stub_pid=$!
  exec 3> "$work/commands"
  wait_for_line "$work/adapter.out" "offered PlugAndChargeTrelAdapter 1"
  "$tool" set PlugAndChargeTrelAdapter signChallenges "data=$r$s" errorCode=1 > /dev/null || fail "set signChallenges"
  wait_for_line "$work/adapter.out" "signature none"
  echo quit >&3
  wait "$stub_pid" || fail "the adapter ended with $?"
  stub_pid=""
  exec 3>&-
  line=$(grep '^signature ' "$work/adapter.out" | head -1)
  if [[ $form == rs ]]; then
    [[ "$line" == "signature r=$r s=$s" ]] || fail "r and s: $line"
  else
    echo "${line#signature }" | xxd -r -p > "$work/signature.der"
    parsed=$(openssl asn1parse -inform DER -in "$work/signature.der" | grep -o 'INTEGER *:[0-9A-F]*' | tr -d ' ')
    [[ "$parsed" == "INTEGER:${r#00}"$'\n'"INTEGER:$s" ]] || fail "DER as OpenSSL reads it: $parsed"
  fi
done
echo "pnc-someip script test passed"
