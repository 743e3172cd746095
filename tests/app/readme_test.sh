#!/usr/bin/env bash
# The README's examples as a user runs them: a fresh process started by the
# lines of scripts/run that follow its build, then the blocks of README.md
# fenced as sh, pasted into interactive shells of their own. Both run in a
# folder laid out as a clone after scripts/run, with two substitutions: its
# build/release is this build, and the zorn servers listen on ports of the
# test's own (port 0 in its etc/, the ports the process logs replacing 8300
# and 8301 in the examples). Each block prints what the README shows below
# it. Pasted where it cannot work (another folder, a shell where block 1 has
# not run, block 1 or 2 pasted twice, the first build still running, no
# process running), each block stops at once with one line and leaves the
# shell's variables, folder and processes as they were. Besides, what the
# README says of scripts/run's build, of `await`, of the first vehicle
# certificate request and of pkcs11-tool's view of the token.
# Usage: readme_test.sh REPOSITORY BUILD
set -euo pipefail
repository=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d -t pnc-readme-XXXXXX)
app_pid=""
shell_group=""
cleanup() {
  [[ -n "$shell_group" ]] && kill -KILL -- "-$shell_group" 2>/dev/null || true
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

# readme_says TEXT: README.md holds the text, its line breaks and runs of blanks read as one blank.
# Checks at the end of a pipe read all of it: grep -q would leave at its first match, and the writer
# still writing would die of SIGPIPE, which pipefail makes the check's failure.
readme_says() {
  tr '\n' ' ' < "$repository/README.md" | tr -s ' ' | grep -F -- "$1" > /dev/null || fail "the README does not say: $1"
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
mkdir "$clone/scripts"
cp "$repository/scripts/run" "$clone/scripts/run"
for server in pnc_zorn_conf cdn_conf; do
  sed -E -i 's/("port"[[:space:]]*:[[:space:]]*)[0-9]+/\10/' "$clone/etc/$server.json"
done

start=$(sed -n '/^# The run itself/,$p' "$repository/scripts/run")
[[ -n "$start" ]] || fail "scripts/run has no line '# The run itself'"
(cd "$clone" && exec env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
   UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" PNC_LOG_LEVEL=info root="$clone" build="$clone/build/release" \
   bash -c "set -euo pipefail; $start") > "$work/app.log" 2>&1 &
app_pid=$!
wait_for_line "Zorn server pnc_zorn serves on "
wait_for_line "Zorn server cdn serves on "
served() { sed -n "s/.*Zorn server $1 serves on http:\/\/\([0-9.:]*\).*/\1/p" "$work/app.log" | head -1; }
zorn=$(served pnc_zorn)
cdn=$(served cdn)
on_test_ports() { sed -e "s/127\.0\.0\.1:8300/$zorn/g" -e "s/127\.0\.0\.1:8301/$cdn/g"; }

# block N: the Nth block of README.md fenced as sh (counted from 1), on the test's ports.
block() {
  awk -v want="$1" '/^```sh$/ { n++; inside = (n == want); next } /^```$/ { inside = 0 } inside' \
    "$repository/README.md" | on_test_ports
}
# shown N: the output the README shows for block N, the first block fenced as text after it.
shown() {
  awk -v want="$1" '/^```sh$/ { n++; next } /^```text$/ { inside = (n == want && !taken[n]++); next }
                    /^```$/ { inside = 0 } inside' "$repository/README.md" | on_test_ports
}
blocks=$(grep -c '^```sh$' "$repository/README.md")
[[ $blocks -eq 9 ]] || fail "the README has $blocks blocks fenced as sh, not 9"
for n in $(seq 1 "$blocks"); do
  [[ -n $(shown "$n") ]] || fail "the README shows no output for block $n"
done
# Every tool of the Tools section is on the examples' PATH.
path_line=$(block 1 | grep -m1 'export PATH=') || fail "the README's examples set no PATH"
for tool in "$repository"/tools/*/; do
  name=$(basename "$tool")
  [[ $path_line == *"/$name:"* ]] || fail "$name is not on the examples' PATH: $path_line"
done
for port in 8300 8301; do
  # Read to the end, as readme_says does.
  awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$repository/README.md" |
    grep "127\.0\.0\.1:$port" > /dev/null || fail "the README's examples name no 127.0.0.1:$port"
done

# await says every 10 s what it waits for and gives up at its first failed
# try after two minutes, whatever its tries take: here each try takes 50 s of
# the shell's clock and a pause none. Without the process it gives up at once.
await_definition=$(block 1 | sed -n '/^ *await() {$/,/^    }$/p')
[[ -n $await_definition ]] || fail "the first block defines no await"
cat > "$work/await.sh" << END
$await_definition
sleep() { :; }
running() { [[ \$tries -lt \$last ]]; }
try() { tries=\$((tries + 1)); SECONDS=\$((SECONDS + 50)); return 1; }
tries=0 last=100
SECONDS=0
await try || echo "gave up after \$tries tries at \$SECONDS s"
tries=0 last=1
await try || echo "gave up after \$tries tries without the process"
END
gave_up=$(env -i PATH="$PATH" bash "$work/await.sh" 2> "$work/await.err")
[[ $gave_up == $'gave up after 3 tries at 150 s\ngave up after 1 tries without the process' ]] ||
  fail "await with tries of 50 s: $gave_up"
[[ $(cat "$work/await.err") == "waiting 50 s for: try
waiting 100 s for: try
gave up waiting for: try
gave up waiting for: try: no pnc-app runs on /var any more" ]] || fail "await said: $(cat "$work/await.err")"
readme_says "It says every 10 s what it waits for. It gives up when a try fails after two minutes have passed, or at once when the process is gone"

# paste [--terminal] NAME FOLDER STEP...: pastes the steps into one new
# interactive shell in FOLDER, as a user pastes them into a terminal, with a
# new shell's environment. A step is a block's number, or "do:" and a line of
# the test's own. Around each block the shell notes its time, its status and
# its state (variables, functions, folder, child processes); the output of
# block k (the k-th step) is in $work/NAME.k, its states in
# $work/NAME.k.before and .after. A shell that reads its steps from a file
# says nothing of its jobs; with --terminal the shell has a terminal of its
# own (script(1)), where one typed line sources the steps, and it says what a
# user's shell says when jobs end.
paste() {
  local terminal=""
  if [[ $1 == --terminal ]]; then
    terminal=yes
    shift
  fi
  local name=$1 folder=$2 step k=0
  shift 2
  {
    echo 'state() {'
    echo '  { declare -p | grep -Ev "^declare -[^ ]+ (BASH_[A-Z_]+|BASHPID|SECONDS|RANDOM|SRANDOM|EPOCH[A-Z]+|LINENO|PIPESTATUS|FUNCNAME|HISTCMD|_)(=|$)"'
    echo '    declare -F; echo "folder $PWD"; pgrep -a -P $$; } > "$1" 2>&1'
    echo '}'
    for step in "$@"; do
      if [[ $step == do:* ]]; then
        echo "${step#do:}"
        continue
      fi
      k=$((k + 1))
      echo "state '$work/$name.$k.before'"
      echo "printf '@@begin %s %s\n' $k \"\$(date +%s%N)\""
      block "$step"
      echo "printf '\n@@end %s %s %s\n' $k \$? \"\$(date +%s%N)\""
      echo "state '$work/$name.$k.after'"
    done
  } > "$work/$name.sh"
  local shell=(bash --norc --noprofile -i "$work/$name.sh") typed=/dev/null
  if [[ -n $terminal ]]; then
    shell=(script -qec "bash --norc --noprofile --noediting -i" /dev/null)
    typed=$work/$name.typed
    printf '. %q\nexit\n' "$work/$name.sh" > "$typed"
  fi
  (cd "$folder" && exec setsid -w env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" PS1= PS2= \
     ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "${shell[@]}") < "$typed" \
    > "$work/$name.out" 2>&1 &
  shell_group=$!
  wait "$shell_group" || true
  shell_group=""
  # A terminal ends its lines with a carriage return too.
  sed -i 's/\r$//' "$work/$name.out"
  # The output of each block, without blank lines and the lines of await's wait.
  awk -v prefix="$work/$name." '/^@@begin / { k = $2; file = prefix k; printf "" > file; next }
    /@@end / { sub(/@@end .*/, ""); if ($0 != "") print > file; file = ""; next }
    file != "" && $0 != "" && $0 !~ /^waiting [0-9]+ s for: / { print > file }' "$work/$name.out"
}
# began NAME K, ended NAME K FIELD: the block's start, and its end's status
# (FIELD 3) or time (FIELD 4); took NAME K: its time in ms.
began() { grep -m1 "^@@begin $2 " "$work/$1.out" | cut -d' ' -f3; }
ended() {
  local end
  end=$(grep -m1 -o "@@end $2 [0-9]* [0-9]*" "$work/$1.out" | cut -d' ' -f"$3")
  [[ -n $end ]] || fail "$1: step $2 did not end; the shell printed: $(tail -20 "$work/$1.out")"
  echo "$end"
}
took() { echo $((($(ended "$1" "$2" 4) - $(began "$1" "$2")) / 1000000)); }

# matches NAME K N: the output of step K is what the README shows for block N,
# where "..." stands for any text, and it ended with status 0.
matches() {
  local expected actual differs pattern line=0
  [[ $(ended "$1" "$2" 3) == 0 ]] || fail "$1: block $3 ended with status $(ended "$1" "$2" 3)"
  expected=$(shown "$3")
  actual=$(cat "$work/$1.$2")
  differs="$1: block $3 printed
$actual
and the README shows
$expected
and the process's last log lines were
$(tail -60 "$work/app.log")"
  [[ $(wc -l <<< "$expected") -eq $(wc -l <<< "$actual") ]] || fail "$differs"
  while IFS= read -r pattern; do
    line=$((line + 1))
    pattern=$(sed -e 's/[][\.*^$+?(){}|/]/\\&/g' -e 's/\\\.\\\.\\\./.*/g' <<< "$pattern")
    [[ $(sed -n "${line}p" <<< "$actual") =~ ^${pattern}$ ]] || fail "$differs"
  done <<< "$expected"
}

# refused NAME K LINE: step K printed just that line, ended with status 1,
# left the shell's variables, functions, folder and child processes as they
# were, and took no wait (its bound is far below the two minutes of a wait,
# and far above the time its checks take on a loaded machine).
refused() {
  local said
  said=$(cat "$work/$1.$2")
  [[ $said == "$3" ]] || fail "$1: step $2 printed '$said', not '$3'"
  [[ $(ended "$1" "$2" 3) == 1 ]] || fail "$1: step $2 ('$said') ended with status $(ended "$1" "$2" 3), not 1"
  diff "$work/$1.$2.before" "$work/$1.$2.after" > "$work/$1.$2.diff" ||
    fail "$1: step $2 changed the shell: $(cat "$work/$1.$2.diff")"
  [[ $(took "$1" "$2") -lt 5000 ]] || fail "$1: step $2 took $(took "$1" "$2") ms"
}
not_set="bash: examples: is not set: paste block 1 first"
nothing_to_stop="Nothing to stop: block 1 has not run in this shell."

# Pasted where they cannot work, in shells where block 1 has not run: every
# block says why at once, and changes nothing.
elsewhere=$work/elsewhere
never_run=$work/never-run
building=$work/building
idle=$work/idle
mkdir -p "$elsewhere" "$never_run/scripts" "$building/scripts" "$building/build/release" "$idle/scripts" \
  "$idle/build" "$idle/var"
for folder in "$never_run" "$building" "$idle"; do cp "$clone/scripts/run" "$folder/scripts/run"; done
ln -s "$build" "$idle/build/release"
declare -A first_line=(
  [elsewhere]="Paste the examples in the repository root: cd to it first ($elsewhere holds no scripts/run)."
  [never-run]="scripts/run has not run here: start it in another shell first."
  [building]="The first build of scripts/run is still running: paste this block again once the process serves."
  [idle]="No pnc-app runs on ./var: start scripts/run in another shell first, or wait until it serves.")
for state in elsewhere never-run building idle; do
  folder=$work/$state
  paste "$state" "$folder" $(seq 1 "$blocks")
  refused "$state" 1 "${first_line[$state]}"
  for n in $(seq 2 $((blocks - 1))); do
    refused "$state" "$n" "$not_set"
  done
  refused "$state" "$blocks" "$nothing_to_stop"
done

# The whole road in one shell, with block 1 and block 2 pasted twice and
# block 3 pasted in another folder first: each block prints what the README
# shows below it.
paste readme "$clone" 1 1 2 2 do:cd\ / 3 do:cd\ \"\$examples\" 3 4 5 6 7 8 9
examples_folder=$(sed -n 's/^Ready: the examples write their files into //p' "$work/readme.1")
[[ -n $examples_folder ]] || fail "block 1 named no folder: $(cat "$work/readme.1")"
matches readme 1 1
refused readme 2 "Block 1 ran already in this shell (its folder: $examples_folder): go on with the next block, or paste block 9 to start over."
matches readme 3 2
refused readme 4 "The stubs of block 2 run already: go on with block 3."
refused readme 5 "Block 3 runs in the examples' folder: cd $examples_folder first."
for n in 3 4 5 6 7 8 9; do
  matches readme $((n + 3)) "$n"
done
[[ ! -e $examples_folder ]] || fail "block 9 left the examples' folder: $(ls -A "$examples_folder")"
sed -n '/^folder /p; /^declare -x \(PATH\|PNC_ETC_DIR\|PNC_RUNTIME_DIR\)=/p' "$work/readme.1.before" > "$work/before-examples"
sed -n '/^folder /p; /^declare -x \(PATH\|PNC_ETC_DIR\|PNC_RUNTIME_DIR\)=/p' "$work/readme.12.after" > "$work/after-examples"
diff "$work/before-examples" "$work/after-examples" > "$work/examples.diff" ||
  fail "block 9 did not give the shell back its folder and settings: $(cat "$work/examples.diff")"
diff <(grep -v '^declare' "$work/readme.1.before") <(grep -v '^declare' "$work/readme.12.after") > "$work/left.diff" ||
  fail "block 9 left the shell elsewhere or processes behind: $(cat "$work/left.diff")"
diff <(grep '^declare' "$work/readme.1.before" | cut -d= -f1) <(grep '^declare' "$work/readme.12.after" | cut -d= -f1) \
  > "$work/variables.diff" || fail "block 9 left variables: $(cat "$work/variables.diff")"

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
readme_says "With authentic time and the VIN it requests its vehicle certificate at once"

# Run again on the same process and data folder: once the vehicle holds a
# certificate (the first blocks up to the vehicle certificate, then block 9),
# block 2 asks for a new one, says why it waits, and gets it.
# The element shows csrPending from the factory reset, so block 2 ends at
# once: block 4 comes once the process has found the new AuthenticTime stub.
readme_says "a certificate that block 4 posts before that finds no authentic time and does not install"
time_found="CServiceAuthentictimeProxyWrapper::HandleServiceCallback in : handles.size() = 1"
found_before=$(grep -c -F -- "$time_found" "$work/app.log" || true)
paste certified "$clone" 1 2 \
  "do:for _ in \$(seq 600); do [ \$(grep -c -F -- '$time_found' '$work/app.log') -gt $found_before ] && break; sleep 0.1; done" \
  4 9
matches certified 3 4
paste --terminal again "$clone" 1 2 9
grep -qxF "The vehicle holds a certificate: it asks for a new one once the key pair installation delay ends (up to 70 s after a start)." \
  "$work/again.2" || fail "the vehicle that holds a certificate was not asked for a new one: $(cat "$work/again.2")"
grep -qF '"pncVehicleCertificateState":"requestNew"' "$work/again.2" ||
  fail "block 2 posted no requestNew: $(cat "$work/again.2")"
tail -1 "$work/again.2" | grep -qxF "The vehicle asks for its certificate: csrPending" ||
  fail "the vehicle did not ask for a new certificate: $(cat "$work/again.2")"
# A shell in a terminal says Done, never Terminated, of each stub that block
# 9 ended before its wait took it; of one that wait took, it says nothing.
jobs_said=$(grep -E '^\[[0-9]+\][-+ ] ' "$work/again.3" || true)
if [[ -n $jobs_said ]] && grep -vqE '^\[[0-9]+\][-+ ] +Done +sleep infinity \| pnc-someip serve ' <<< "$jobs_said"; then
  fail "the shell said of the stubs at block 9: $jobs_said"
fi
readme_says 'and after block 9 a `Done` line for each that ended before `wait` took it'


# Block 1 run, then the process stops: every block but block 9 says so at
# once and changes nothing; block 9 still cleans up. The stop is Ctrl-C's.
paste stopped "$clone" 1 "do:kill -INT $app_pid; while running; do sleep 0.1; done" $(seq 2 "$blocks")
matches stopped 1 1
for n in $(seq 2 $((blocks - 1))); do
  refused stopped "$n" "No pnc-app runs on $clone/var: start scripts/run in another shell, then paste block $n again."
done
matches stopped "$blocks" "$blocks"
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "the process ended with status $status after Ctrl-C"
grep -qF " STOPPED SUCCESSFULLY!" "$work/app.log" || fail "no orderly stop: $(tail -20 "$work/app.log")"
# What the README names as no fault beside the peers shows in a normal run: at
# the stop, and four times at the contract installation.
readme_says "at every stop, \`PPCT error CServicePrivacysetupProxyWrapper::UnsubscribeResources In\`"
grep -qF " PPCT error CServicePrivacysetupProxyWrapper::UnsubscribeResources In" "$work/app.log" ||
  fail "no UnsubscribeResources error at the stop"
readme_says "at every contract installation, four lines"
[[ $(grep -cF " CertificateInstallationResData warn [Zorn_Mngr] Index: " "$work/app.log") -eq 4 ]] ||
  fail "not four FRAGMENT SIZE warnings at the one installation: $(grep -F "FRAGMENT SIZE" "$work/app.log")"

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
