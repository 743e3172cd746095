#!/usr/bin/env bash
# The README's examples as a user runs them: a fresh process started by the
# lines of scripts/run that follow its build, then every block of README.md
# fenced as sh, in order, in one new shell of their own. Both run in a folder
# laid out as a clone after scripts/run, with two substitutions: its
# build/release is this build, and the zorn servers listen on ports of the
# test's own (port 0 in its etc/, the ports the process logs replacing
# 8300 and 8301 in the examples). Besides, what the README says of scripts/run's
# build, of its first block run elsewhere, of `await`, of the first vehicle
# certificate request and of pkcs11-tool's view of the token.
# Usage: readme_test.sh REPOSITORY BUILD
set -euo pipefail
repository=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d -t pnc-readme-XXXXXX)
app_pid=""
examples_group=""
cleanup() {
  [[ -n "$examples_group" ]] && kill -KILL -- "-$examples_group" 2>/dev/null || true
  [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# Waits, for two minutes at most, until the process has logged a line with the text.
wait_for_line() {
  for _ in $(seq 1 1200); do
    grep -qF -- "$1" "$work/app.log" && return 0
    kill -0 "$app_pid" 2> /dev/null || fail "the process ended: $(tail -20 "$work/app.log")"
    sleep 0.1
  done
  fail "no '$1' in the process's log after two minutes; its end: $(tail -20 "$work/app.log")"
}

# readme_says TEXT: README.md holds the text, its line breaks read as blanks.
readme_says() {
  tr '\n' ' ' < "$repository/README.md" | grep -qF -- "$1" || fail "the README does not say: $1"
}

# scripts/run configures a build of the process and of every tool, and of no
# test or benchmark.
configure=$(grep -m1 '^cmake -S "$root" -B "$build"' "$repository/scripts/run") ||
  fail "scripts/run configures no build"
(root=$repository build=$work/run-build; eval "$configure") > "$work/configure.log" 2>&1 ||
  fail "scripts/run's configuration failed: $(tail -20 "$work/configure.log")"
targets=$(ninja -C "$work/run-build" -t targets all)
for tool in pnc-app "$repository"/tools/*/; do
  name=$(basename "$tool")
  grep -q "^$name: " <<< "$targets" || fail "scripts/run does not build $name"
done
for left_out in bench tests; do
  [[ ! -e "$work/run-build/$left_out" ]] || fail "scripts/run builds $left_out/: $(ls "$work/run-build/$left_out")"
done
rm -rf "$work/run-build"
readme_says 'The first `scripts/run` builds the process and the tools that the examples use'

clone=$work/clone
mkdir -p "$clone/build" "$work/tmp" "$work/home"
ln -s "$build" "$clone/build/release"
cp -r "$repository/etc" "$clone/etc"
for server in pnc_zorn_conf cdn_conf; do
  sed -E -i 's/("port"[[:space:]]*:[[:space:]]*)[0-9]+/\10/' "$clone/etc/$server.json"
done
# What a new shell of the user has; a scratch folder of mktemp -d goes away with the test's.
shell_environment=(PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp"
                   ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")

start=$(sed -n '/^# The run itself/,$p' "$repository/scripts/run")
[[ -n "$start" ]] || fail "scripts/run has no line '# The run itself'"
(cd "$clone" && exec env -i "${shell_environment[@]}" PNC_LOG_LEVEL=info root="$clone" build="$clone/build/release" \
   bash -c "set -euo pipefail; $start") > "$work/app.log" 2>&1 &
app_pid=$!
wait_for_line "Zorn server pnc_zorn serves on "
wait_for_line "Zorn server cdn serves on "
served() { sed -n "s/.*Zorn server $1 serves on http:\/\/\([0-9.:]*\).*/\1/p" "$work/app.log" | head -1; }
zorn=$(served pnc_zorn)
cdn=$(served cdn)

# blocks [N...]: the blocks of README.md fenced as sh (all, or the Nth of them, counted from 1), on the test's ports.
blocks() {
  awk -v want=" $* " '/^```sh$/ { n++; inside = (want == "  " || index(want, " " n " ") > 0); next }
                      /^```$/ { inside = 0 } inside' "$repository/README.md"
}
blocks > "$work/readme.sh"
# Every tool of the Tools section is on the examples' PATH.
path_line=$(grep -m1 '^export PATH=' "$work/readme.sh") || fail "the README's examples set no PATH"
for tool in "$repository"/tools/*/; do
  name=$(basename "$tool")
  [[ $path_line == *"/$name:"* ]] || fail "$name is not on the examples' PATH: $path_line"
done
for port in 8300 8301; do
  grep -q "127\.0\.0\.1:$port" "$work/readme.sh" || fail "the README's examples name no 127.0.0.1:$port"
done
on_test_ports() { sed -i -e "s/127\.0\.0\.1:8300/$zorn/g" -e "s/127\.0\.0\.1:8301/$cdn/g" "$1"; }
on_test_ports "$work/readme.sh"

# await gives up at its first failed try after two minutes, whatever its tries
# take: here each try takes 50 s of the shell's clock and a pause none.
await_definition=$(grep -m1 '^await() ' "$work/readme.sh") || fail "the first block defines no await"
cat > "$work/await.sh" << END
$await_definition
sleep() { :; }
try() { tries=\$((tries + 1)); SECONDS=\$((SECONDS + 50)); return 1; }
tries=0
SECONDS=0
await try || echo "gave up after \$tries tries at \$SECONDS s"
END
gave_up=$(env -i PATH="$PATH" bash "$work/await.sh" 2> "$work/await.err")
[[ $gave_up == "gave up after 3 tries at 150 s" ]] || fail "await with tries of 50 s: $gave_up"
grep -qxF "gave up waiting for: try" "$work/await.err" || fail "await said: $(cat "$work/await.err")"
readme_says "repeats the command every half second until it succeeds, and gives up when a try fails after two minutes have passed"

# run_examples NAME [failing]: runs $work/NAME.sh in a session of its own,
# whose group the stubs the examples start belong to, into $work/NAME.out and
# .err; they end with status 0, or with another when said to be failing.
run_examples() {
  (cd "$clone" && exec setsid -w env -i "${shell_environment[@]}" bash -eux "$work/$1.sh") \
    > "$work/$1.out" 2> "$work/$1.err" &
  examples_group=$!
  local status=0
  wait "$examples_group" || status=$?
  examples_group=""
  if [[ ${2:-} == failing ]]; then
    [[ $status -ne 0 ]] || fail "the examples ($1) ended with status 0; their trace: $(tail -40 "$work/$1.err")"
  else
    [[ $status -eq 0 ]] || fail "the examples ($1) ended with status $status; their output: $(cat "$work/$1.out")
their trace: $(tail -40 "$work/$1.err")"
  fi
}
run_examples readme

# expect COUNT TEXT: the examples' output holds TEXT that many times.
expect() {
  local found
  found=$(grep -oF -- "$2" "$work/readme.out" | wc -l)
  [[ $found -eq $1 ]] || fail "'$2' $found times, not $1, in the examples' output: $(cat "$work/readme.out")"
}
expect 1 '"rootCertificateContainerStatus":"successful"'
expect 1 '"pncVehicleCertificateState":"successful"'
expect 1 '"contractCertificateState":"present"'
expect 2 'Signature Verified Successfully'
expect 1 '"reportingState":"successful"'
expect 1 '"isFactoryDefault":true'

# What the run leaves in the store: the CSR container of the request after the
# reset, which the vehicle certificate element names, and nothing else; every
# object the process took out of it went once, so the store logged no error.
(umask 077; printf 'Authorization: Bearer %s\n' "$(cat "$clone/var/token/rest-secret")" > "$work/rest-header")
objects() { curl -sS --fail -H @"$work/rest-header" "$1" | grep -o '/cdn/certificates/[0-9a-f-]\+' | sort -u; }
stored=$(objects "http://$cdn/cdn/certificates")
named=$(objects "http://$zorn/PlugAndChargeCertificateAdministration/pncVehicleCertificates")
[[ -n "$named" && "$stored" == "$named" ]] || fail "the store holds '$stored', the vehicle certificate element names '$named'"
if grep -F " PNC CDN error " "$work/app.log"; then fail "the store logged an error in a normal run"; fi

# The first vehicle certificate request follows authentic time at once: it
# comes before the key pair installation delay ends.
log_line() { grep -n -m1 -F -- "$1" "$work/app.log" | cut -d: -f1 || true; }
first_request=$(log_line "[VehicleCertsHandler] Brant container created successfuly")
delay_end=$(log_line "[VehicleCertsHandler] TimeoutVehicleKeyPairInstallationDelayCallback - timer expired")
[[ -n "$first_request" ]] || fail "no vehicle certificate request in the process's log"
[[ -z "$delay_end" || $first_request -lt $delay_end ]] ||
  fail "the first vehicle certificate request came only after the key pair installation delay"
readme_says "with authentic time and the VIN it requests its vehicle certificate at once"

# Run again on the same process and data folder: once the vehicle holds a
# certificate (the first blocks up to the vehicle certificate, then the stubs'
# end), the block of the other parties asks for a new one and gets it.
blocks 1 2 4 9 > "$work/certified.sh"
blocks 1 2 9 > "$work/again.sh"
on_test_ports "$work/certified.sh"
on_test_ports "$work/again.sh"
run_examples certified
grep -qF '"pncVehicleCertificateState":"successful"' "$work/certified.out" ||
  fail "the vehicle holds no certificate after a second run: $(cat "$work/certified.out")"
run_examples again
grep -qF '"pncVehicleCertificateState":"requestNew"' "$work/again.err" ||
  fail "the vehicle that holds a certificate was not asked for a new one: $(tail -20 "$work/again.err")"

# The first block pasted a second time in the same shell runs in the scratch
# folder the first one left: it says at once to run it from the repository
# root, and runs nothing after its check.
{ blocks 1; blocks 1; } > "$work/twice.sh"
on_test_ports "$work/twice.sh"
run_examples twice failing
grep -qF "Run the examples from the repository root: no var/token/rest-secret in " "$work/twice.err" ||
  fail "the first block run elsewhere did not say where to run it: $(tail -20 "$work/twice.err")"
# Traced: the check, its echo and its false.
after_check=$(awk '/^\+ test -r var\/token\/rest-secret/ { n = 0 } /^\+ / { n++ } END { print n }' "$work/twice.err")
[[ $after_check -eq 3 ]] || fail "the first block run elsewhere went on after its check: $(tail -20 "$work/twice.err")"

kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "the process ended with status $status after Ctrl-C"
grep -qF " STOPPED SUCCESSFULLY!" "$work/app.log" || fail "no orderly stop: $(tail -20 "$work/app.log")"

# pkcs11-tool, run as the README gives it once the process has stopped, prints
# the binary labels' octets: the trust anchor key 1_10 as a control character
# and a line break.
pkcs11_line=$(grep -o 'SOFTHSM2_CONF=DIR/softhsm2.conf pkcs11-tool [^`]*' "$repository/README.md") ||
  fail "the README gives no pkcs11-tool line"
(cd "$clone" && env -i PATH="$PATH" bash -c "${pkcs11_line//DIR/var/token}") > "$work/pkcs11.out" 2>&1 ||
  fail "the README's pkcs11-tool line failed: $(cat "$work/pkcs11.out")"
grep -A1 -F "$(printf 'label:      \001')" "$work/pkcs11.out" | grep -qx '' ||
  fail "pkcs11-tool shows no label as a control character and a line break: $(cat -A "$work/pkcs11.out" | head -20)"
readme_says "1_10 as a control character and a line break"
echo "README examples passed"
