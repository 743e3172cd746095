#!/usr/bin/env bash
# A tool's command line as a user meets it: --help, usage errors and exit
# statuses, one table per tool (scripts/run among them). Usage:
# command_line_test.sh TOOL PATH [MAIN.o], where MAIN.o is the tool's main
# compiled as in a build without fault points, whose usage names no test
# setting.
set -uo pipefail
name=$1
tool=$2
main_without_fault_points=${3:-}
work=$(mktemp -d /tmp/pnc-command-line-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# expect STATUS STREAM FRAGMENT -- ARGUMENT...: the tool ends with STATUS and
# the stream (out or err) holds FRAGMENT; a usage error says no more than its
# reason and, on a second line, where the usage is, so the reason stays in
# sight. A tool that does not end at all is stopped and fails (status 124).
expect() {
  local status=$1 stream=$2 fragment=$3
  shift 4
  timeout 60 "$tool" "$@" > out 2> err < /dev/null
  local got=$?
  if [[ $got -ne $status ]] || ! grep -qF -- "$fragment" "$stream"; then
    echo "FAILED: $name $*: status $got (expected $status), $stream: $(cat "$stream")" >&2
    failures=$((failures + 1))
  fi
  if [[ $status -eq 2 ]] && { [[ $(wc -l < err) -ne 2 ]] || ! grep -q "^$name: " err ||
                               [[ $(tail -1 err) != "Try '$name --help' for the usage." ]]; }; then
    echo "FAILED: $name $*: a usage error not said in its reason and a line naming --help: $(cat err)" >&2
    failures=$((failures + 1))
  fi
}

mkdir folder
: > empty.exi
head -c 1048577 /dev/zero > large.exi

case $name in
  pnc-provision)
    expect 0 out "usage: pnc-provision DIR" -- --help
    expect 0 out "pnc-provision --list DIR" -- -h
    # The test setting is listed where it does something: in this build, with the fault points, and in no other.
    expect 0 out "PNC_TEST_EXIT_AFTER_WRITE=N" -- --help
    if ! grep -aqF "usage: pnc-provision DIR" "$main_without_fault_points" ||
       grep -aqF "PNC_TEST_" "$main_without_fault_points"; then
      echo "FAILED: the usage of a build without fault points names a test setting, or is not in $main_without_fault_points" >&2
      failures=$((failures + 1))
    fi
    expect 2 err "no token folder given" --
    expect 2 err "unexpected argument \"--bogus\"" -- --bogus
    expect 2 err "unexpected argument \"second\"" -- first second
    expect 2 err "no token folder given" -- --list
    expect 2 err "--seed needs an item: vehicle, contract:N, v2g-root:N or pe-root:N" -- --seed
    expect 2 err "--seed needs an item" -- folder --seed vehicle --seed
    expect 2 err "--vehicle-key needs a key file (KEY.pem)" -- folder --vehicle-key
    expect 2 err "--list changes nothing" -- --list folder --seed vehicle
    expect 1 err "pnc-provision: folder is no token folder: it has no softhsm2.conf" -- --list folder
    [[ ! -e ./--help && ! -e ./-h ]] || { echo "FAILED: --help made a folder" >&2; failures=$((failures + 1)); }
    ;;
  pnc-someip)
    export PNC_ETC_DIR=$work/folder PNC_RUNTIME_DIR=$work/folder
    expect 0 out "usage: pnc-someip" -- --help
    expect 0 out "Immobilizer orvel::services::immobilizer::Immobilizer" -- services
    expect 2 err "no command" --
    expect 2 err "unknown option --bogus" -- --bogus get Immobilizer info
    expect 2 err "unknown command frobnicate" -- frobnicate
    expect 2 err "get takes 2 argument(s)" -- get Immobilizer
    expect 2 err "--timeout-ms needs a number" -- --timeout-ms soon get Immobilizer info
    expect 2 err "\"8x\" is no DTC number" -- watch-monitor 8x
    # Argument errors come before the deployment is read; its absence names the setting.
    expect 1 err "Nope is no service the tool can decode: give get a number, not field; it decodes AuthenticTime, Immobilizer, PlugAndChargeTrelAdapter, PlugAndChargeAuth, DiagnosticMonitor, DID_0801," -- get Nope field
    expect 1 err "the tool knows no data identifier F1A0; it knows 0801, 0802, 0803," -- read-did F1A0
    expect 1 err "Immobilizer has no field nothing; it has info, notifications" -- get Immobilizer nothing
    expect 1 err "PlugAndChargeTrelAdapter has no field x; it has provideEvseids, reportUnknownRootCertificates, signChallenges" -- set PlugAndChargeTrelAdapter x a=1
    expect 2 err "--answer takes echo, error or never, not \"maybe\"" -- serve Immobilizer --answer maybe
    expect 2 err "--signature takes der or rs, not \"pem\"" -- serve PlugAndChargeTrelAdapter --signature pem
    expect 1 err "cannot be read (PNC_ETC_DIR names the folder that holds it)" -- get Immobilizer info
    # Hex digits of a data identifier in either case.
    expect 1 err "cannot be read (PNC_ETC_DIR names the folder that holds it)" -- read-did 080A
    # A service nobody offers: the line names where the tool looked and the setting that says so.
    echo '{"services": [{"service": "orvel::services::immobilizer::Immobilizer", "instance": "1",
      "service_id": 4660, "endpoint": "unix:immobilizer.sock"}]}' > folder/someip_deployment.json
    expect 1 out "error E_NOT_REACHABLE" -- get Immobilizer info
    expect 1 err "is not reachable; tried the socket $work/folder/immobilizer.sock in PNC_RUNTIME_DIR ($work/folder)" -- get Immobilizer info
    ;;
  pnc-exi)
    expect 0 out "usage: pnc-exi decode FILE" -- --help
    expect 0 out "pnc-exi response --pki DIR (--token DIR | --vehicle-cert FILE)" -- --help
    expect 2 err "pnc-exi: response: no --pki DIR given" -- response --token folder
    expect 2 err "give either --token DIR or --vehicle-cert FILE" -- response --pki folder
    expect 2 err "give either --token DIR or --vehicle-cert FILE" -- response --pki folder --token folder --vehicle-cert v.der
    expect 2 err "an eMAID has 14 or 15 printable characters, not \"DE1\"" -- response --pki folder --token folder --emaid DE1
    expect 2 err "unknown fault \"bad-luck\": expected one of wrong-vehicle-key, flipped-signature, expired-chain, unknown-root" -- response --pki folder --token folder --break bad-luck
    expect 2 err "give --pki one value" -- response --pki
    expect 2 err "unexpected argument \"--bogus\"" -- response --bogus x
    expect 1 err "pnc-exi: response: cannot read the test PKI role v2g-root-ca in folder" -- response --pki folder --token folder
    expect 2 err "pnc-exi: no command given" --
    expect 2 err "pnc-exi: unknown command \"--bogus\"" -- --bogus
    expect 2 err "pnc-exi: unknown command \"encode\"" -- encode empty.exi
    expect 2 err "pnc-exi: decode takes one FILE" -- decode
    expect 1 err "pnc-exi: folder: is a directory" -- decode folder
    expect 1 err "pnc-exi: missing.exi: No such file or directory" -- fragments missing.exi
    expect 1 err "pnc-exi: empty.exi: is empty" -- decode empty.exi
    expect 1 err "pnc-exi: large.exi: 1048577 bytes, more than the 1048576 a message may have" -- decode large.exi
    ;;
  pnc-brant)
    expect 0 out "usage: pnc-brant rootca --pki DIR" -- --help
    expect 0 out "pnc-brant show FILE" -- -h
    expect 2 err "no command given" --
    expect 2 err "rootca needs --pki DIR" -- rootca --cid C1
    expect 1 err "pnc-brant: cannot read missing.txt" -- show missing.txt
    ;;
  pnc-app)
    # The service's own settings: a start would lock a store in the data folder.
    export PNC_DATA_DIR=$work/folder PNC_ETC_DIR=$work/folder PNC_RUNTIME_DIR=$work/folder
    expect 0 out "usage: pnc-app" -- --help
    expect 0 out "PNC_REST_SECRET_FILE" -- -h
    expect 0 out "SOFTHSM2_CONF" -- --help
    # Every setting of the README's table, and of the test settings' table of
    # docs/testing.md, is in the usage too (this build has the fault points).
    repository=$(dirname "$(readlink -f "$0")")/../..
    settings=$( (sed -n '/^## Settings/,/^## /p' "$repository/README.md"
                 sed -n '/^## Test settings/,/^## /p' "$repository/docs/testing.md") |
                 sed -n 's/^| \([^|]*\)|.*/\1/p' | grep -o '`[A-Z0-9_]*`' | tr -d '`')
    for table in PNC_DATA_DIR PNC_TEST_EXIT_AFTER_WRITE; do
      grep -qx "$table" <<< "$settings" ||
        { echo "FAILED: no $table in the tables of settings: $settings" >&2; failures=$((failures + 1)); }
    done
    for setting in $settings; do
      expect 0 out "$setting" -- --help
    done
    expect 2 err "unexpected argument \"--bogus\"" -- --bogus
    expect 2 err "unexpected argument \"now\"" -- --help now
    [[ -z $(ls -A folder) ]] || { echo "FAILED: pnc-app started: $(ls -A folder)" >&2; failures=$((failures + 1)); }
    ;;
  scripts/run)
    # A copy in a clone of its own: whatever it installed, built or made would land there.
    mkdir -p clone/scripts
    cp "$tool" clone/scripts/run
    tool=$work/clone/scripts/run
    expect 0 out "usage: scripts/run" -- --help
    expect 0 out "PNC_DATA_DIR     the data folder (./var)" -- -h
    expect 2 err "unexpected argument \"--bogus\"" -- --bogus
    expect 2 err "unexpected argument \"--help\"" -- --help now
    [[ $(cd clone && find . -mindepth 1) == $'./scripts\n./scripts/run' ]] ||
      { echo "FAILED: scripts/run installed, built or made: $(cd clone && find . -mindepth 1)" >&2; failures=$((failures + 1)); }
    ;;
  pnc-privacysetup)
    expect 0 out "usage: pnc-privacysetup [--location-data true|false|absent]" -- --help
    expect 0 out "location-data true|false" -- -h
    expect 2 err "unknown option --bogus" -- --bogus
    expect 2 err "--location-data takes true, false or absent, not maybe" -- --location-data maybe
    expect 2 err "--location-data needs a value: true, false or absent" -- --location-data
    expect 2 err "unexpected argument quit" -- --location-data true quit
    ;;
  *)
    echo "no table for $name" >&2
    exit 1
    ;;
esac
[[ $failures -eq 0 ]] || exit 1
echo "$name command line test passed"
