#!/usr/bin/env bash
# The README's examples as a user runs them: a fresh process started by the
# lines of scripts/run that follow its build, then the blocks of README.md
# fenced as sh, pasted into interactive shells of their own. Both run in a
# folder laid out as a clone after scripts/run, with two substitutions: its
# build/release is this build (its scripts/run the lines after the build),
# and the zorn servers listen on ports of the test's own (port 0 in its etc/,
# the ports the process logs replacing 8300 and 8301 in the examples). Each
# block prints what the README shows below it. Pasted where it cannot work
# (another folder, a shell where block 1 has not run, twice, out of order,
# the first build still running or stopped, no process running), each block
# stops at once with one line and leaves the shell's variables, folder and
# processes as they were. The block fenced as bash, the road to a copy of the
# data folder, runs a second process beside the first. Besides, what the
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

# The waits look every tenth of a second with the shell's own reads, so that
# a look starts no process: the pause is a read that times out on a FIFO
# that nobody writes.
mkfifo "$work/pause"
exec {pause}<> "$work/pause"
pause() { read -r -t 0.1 -u "$pause" _ || true; }
# holds_line FILE TEXT: a line of the file holds the text.
holds_line() {
  local line
  [[ -e $1 ]] || return 1
  while IFS= read -r line; do
    [[ $line == *"$2"* ]] && return 0
  done < "$1"
  return 1
}
# wait_for_line FILE TEXT PID: waits, for two minutes at most, until the file
# that the process PID writes holds the text.
wait_for_line() {
  local tries
  for ((tries = 0; tries < 1200; tries++)); do
    holds_line "$1" "$2" && return 0
    kill -0 "$3" 2> /dev/null || fail "the process ended: $(tail -20 "$1")"
    pause
  done
  fail "no '$2' in $1 after two minutes; its end: $(tail -20 "$1")"
}

# The README and the design notes: their text with line breaks and runs of
# blanks read as one blank.
flat() { tr '\n' ' ' < "$1" | tr -s ' '; }
readme_text=$(flat "$repository/README.md")
# readme_says TEXT, docs_say NOTE TEXT: the README, or docs/NOTE.md, holds the text.
readme_says() { [[ $readme_text == *"$1"* ]] || fail "the README does not say: $1"; }
docs_say() { [[ $(flat "$repository/docs/$1.md") == *"$2"* ]] || fail "docs/$1.md does not say: $2"; }
# The README's blocks, read once: sh_block[N] is the Nth block fenced as sh
# (from 1); shown[N] and shown_more[N] the first and the second block fenced
# as text after it; road the block fenced as bash.
declare -a sh_block=() shown=() shown_more=()
road="" roads=0 blocks=0 texts=0 fence=""
while IFS= read -r line; do
  if [[ -z $fence ]]; then
    case $line in
      '```sh') blocks=$((blocks + 1)) texts=0 fence=sh ;;
      '```text') texts=$((texts + 1)) fence=text ;;
      '```bash') roads=$((roads + 1)) fence=bash ;;
      '```'*) fence=other ;;
    esac
  elif [[ $line == '```' ]]; then
    fence=""
  else
    case $fence,$texts in
      sh,*) sh_block[blocks]+=$line$'\n' ;;
      bash,*) road+=$line$'\n' ;;
      text,1) shown[blocks]+=$line$'\n' ;;
      text,2) shown_more[blocks]+=$line$'\n' ;;
    esac
  fi
done < "$repository/README.md"
[[ $blocks -eq 9 ]] || fail "the README has $blocks blocks fenced as sh, not 9"
[[ $roads -eq 1 ]] || fail "the README has $roads blocks fenced as bash, not 1 (the road to a copy)"
for n in $(seq 1 "$blocks"); do
  [[ -n ${shown[n]:-} ]] || fail "the README shows no output for block $n"
done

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

# The clone: its scripts/run runs the lines of the real one from "# The run
# itself" on, with this build.
clone=$work/clone
mkdir -p "$clone/build" "$clone/scripts" "$work/tmp" "$work/home"
ln -s "$build" "$clone/build/release"
cp -r "$repository/etc" "$clone/etc"
for server in pnc_zorn_conf cdn_conf; do
  sed -E -i 's/("port"[[:space:]]*:[[:space:]]*)[0-9]+/\10/' "$clone/etc/$server.json"
done
start=$(sed -n '/^# The run itself/,$p' "$repository/scripts/run")
[[ -n "$start" ]] || fail "scripts/run has no line '# The run itself'"
printf '#!/usr/bin/env bash\nset -euo pipefail\nroot=%q build=%q\n%s\n' "$clone" "$clone/build/release" "$start" \
  > "$clone/scripts/run"
chmod +x "$clone/scripts/run"

(cd "$clone" && exec env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
   UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" PNC_LOG_LEVEL=info scripts/run) > "$work/app.log" 2>&1 &
app_pid=$!
wait_for_line "$work/app.log" "Zorn server pnc_zorn serves on " "$app_pid"
wait_for_line "$work/app.log" "Zorn server cdn serves on " "$app_pid"
served() { sed -n "s/.*Zorn server $1 serves on http:\/\/\([0-9.:]*\).*/\1/p" "$work/app.log" | head -1; }
zorn=$(served pnc_zorn)
cdn=$(served cdn)
# block N: the Nth block fenced as sh, on the test's ports.
block() {
  local text=${sh_block[$1]//127.0.0.1:8300/$zorn}
  printf '%s' "${text//127.0.0.1:8301/$cdn}"
}

# Every tool of the Tools section is on the examples' PATH.
path_line=$(block 1 | grep -m1 'export PATH=') || fail "the README's examples set no PATH"
for tool in "$repository"/tools/*/; do
  name=$(basename "$tool")
  [[ $path_line == *"/$name:"* ]] || fail "$name is not on the examples' PATH: $path_line"
done
for port in 8300 8301; do
  [[ ${sh_block[*]} == *"127.0.0.1:$port"* ]] || fail "the README's examples name no 127.0.0.1:$port"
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

# paste_start [--terminal] NAME FOLDER STEP..., paste_end NAME: pastes the
# steps into one new interactive shell in FOLDER, as a user pastes them into
# a terminal, with a new shell's environment, and waits until the shell
# ends; paste does both. A step is a block's number, "road" for the block
# fenced as bash, or "do:" and a line of the test's own. Around each block
# the shell notes its time, its status and its state (variables, functions,
# folder, child processes), with its own builtins, so that the notes start no
# process. The output of block k (the k-th step) is in $work/NAME.k, its
# states in $work/NAME.k.before and .after, its status in
# status[NAME.k] and its time in ms in took[NAME.k]. A shell that reads its
# steps from a file says nothing of its jobs; with --terminal the shell has a
# terminal of its own (script(1)), where one typed line sources the steps,
# and it says what a user's shell says when jobs end.
declare -A status=() took=()
paste_start() {
  local terminal=""
  if [[ $1 == --terminal ]]; then
    terminal=yes
    shift
  fi
  local name=$1 folder=$2 step k=0
  shift 2
  {
    cat << 'END'
state() {
  local children child argument
  {
    declare -p
    declare -F
    echo "folder $PWD"
    read -r -a children < "/proc/$$/task/$$/children"
    for child in "${children[@]}"; do
      printf 'child %s' "$child"
      while IFS= read -r -d '' argument; do printf ' %s' "$argument"; done < "/proc/$child/cmdline"
      echo
    done
  } > "$1" 2>&1
}
END
    for step in "$@"; do
      if [[ $step == do:* ]]; then
        echo "${step#do:}"
        continue
      fi
      k=$((k + 1))
      echo "state '$work/$name.$k.before'"
      echo "printf '@@begin %s %s\n' $k \"\$EPOCHREALTIME\""
      if [[ $step == road ]]; then printf '%s' "$road"; else block "$step"; fi
      echo "printf '\n@@end %s %s %s\n' $k \$? \"\$EPOCHREALTIME\""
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
}
paste_end() {
  local name=$1 k code ms
  wait "$shell_group" || true
  shell_group=""
  # The output of each block, without blank lines and the lines of await's
  # wait (a terminal ends its lines with a carriage return too); then each
  # block's status and time.
  awk -v prefix="$work/$name." '{ sub(/\r$/, "") }
    /^@@begin / { k = $2; began[k] = $3; file = prefix k; printf "" > file; next }
    /@@end / {
      at = index($0, "@@end ")
      if (at > 1 && file != "") print substr($0, 1, at - 1) > file
      split(substr($0, at), end, " ")
      printf "%s %s %d\n", end[2], end[3], (end[4] - began[end[2]]) * 1000 > (prefix "ends")
      file = ""
      next
    }
    file != "" && $0 != "" && $0 !~ /^waiting [0-9]+ s for: / { print > file }' "$work/$name.out"
  [[ -e $work/$name.ends ]] || fail "$name: no block ended; the shell printed: $(tail -20 "$work/$name.out")"
  while read -r k code ms; do
    status[$name.$k]=$code
    took[$name.$k]=$ms
  done < "$work/$name.ends"
}
paste() {
  local name=$1
  [[ $name == --terminal ]] && name=$2
  paste_start "$@"
  paste_end "$name"
}
# ended NAME K: fails unless step K ended; its status is status[NAME.K].
ended() {
  [[ -n ${status[$1.$2]:-} ]] || fail "$1: step $2 did not end; the shell printed: $(tail -20 "$work/$1.out")"
}
# output NAME K: sets said to what step K printed.
output() {
  local lines
  mapfile -t lines < "$work/$1.$2"
  printf -v said '%s\n' "${lines[@]}"
  said=${said%$'\n'}
}

# matches NAME K N [more]: the output of step K is what the README shows for
# block N (the second box below it with "more"), where "..." stands for any
# text, and it ended with status 0. The job lines that a shell in a terminal
# adds as a stub starts ("[1] 4711") are not the block's.
matches() {
  local shown_text expected=() actual=() line pattern part i
  ended "$1" "$2"
  [[ ${status[$1.$2]} == 0 ]] || fail "$1: block $3 ended with status ${status[$1.$2]}: $(tail -20 "$work/$1.out")"
  if [[ ${4:-} == more ]]; then shown_text=${shown_more[$3]:-}; else shown_text=${shown[$3]}; fi
  [[ -n $shown_text ]] || fail "the README shows no second output for block $3"
  shown_text=${shown_text//127.0.0.1:8300/$zorn}
  shown_text=${shown_text//127.0.0.1:8301/$cdn}
  mapfile -t expected <<< "${shown_text%$'\n'}"
  while IFS= read -r line; do
    [[ $line =~ ^\[[0-9]+\]\ [0-9]+$ ]] || actual+=("$line")
  done < "$work/$1.$2"
  if [[ ${#expected[@]} -eq ${#actual[@]} ]]; then
    for ((i = 0; i < ${#expected[@]}; i++)); do
      # Each part between "..." matched as it stands (%q writes '' for an empty one).
      pattern="" part=${expected[i]}
      while [[ $part == *...* ]]; do
        printf -v pattern '%s%q*' "$pattern" "${part%%...*}"
        part=${part#*...}
      done
      printf -v pattern '%s%q' "$pattern" "$part"
      pattern=${pattern//\'\'/}
      [[ ${actual[i]} == $pattern ]] || break
    done
    ((i == ${#expected[@]})) && return 0
  fi
  fail "$1: block $3 printed
$(printf '%s\n' "${actual[@]}")
and the README shows
$(printf '%s\n' "${expected[@]}")
and the process's last log lines were
$(tail -60 "$work/app.log")"
}

# state_of FILE: the state a file notes, without the variables that the
# shell changes by itself.
state_of() {
  local line by_itself='^declare -[^ ]+ (BASH_[A-Z_]+|BASHPID|SECONDS|RANDOM|SRANDOM|EPOCH[A-Z]+|LINENO|PIPESTATUS|FUNCNAME|HISTCMD|_)(=|$)'
  noted=""
  while IFS= read -r line; do
    [[ $line =~ $by_itself ]] || noted+=$line$'\n'
  done < "$1"
}
# refused NAME K LINE: step K printed just that line, ended with status 1,
# left the shell's variables, functions, folder and child processes as they
# were, and took no wait (its bound is far below the two minutes of a wait,
# and far above the time its checks take on a loaded machine).
refused() {
  local before said
  output "$1" "$2"
  [[ $said == "$3" ]] || fail "$1: step $2 printed '$said', not '$3'"
  ended "$1" "$2"
  [[ ${status[$1.$2]} == 1 ]] || fail "$1: step $2 ('$said') ended with status ${status[$1.$2]}, not 1"
  state_of "$work/$1.$2.before"
  before=$noted
  state_of "$work/$1.$2.after"
  [[ $before == "$noted" ]] ||
    fail "$1: step $2 changed the shell: $(diff "$work/$1.$2.before" "$work/$1.$2.after")"
  [[ ${took[$1.$2]} -lt 5000 ]] || fail "$1: step $2 took ${took[$1.$2]} ms"
}
not_set="bash: examples: is not set: paste block 1 first"
nothing_to_stop="Nothing to stop: block 1 has not run in this shell."

# The whole road in one shell, with blocks pasted twice, out of order and in
# another folder: each block that can work prints what the README shows
# below it, each other one says why it does not.
paste readme "$clone" 1 1 2 2 do:cd\ / 3 do:cd\ \"\$examples\" 3 3 5 4 4 5 6 7 8 3 9
output readme 1
examples_folder=${said#Ready: the examples write their files into }
[[ $examples_folder != "$said" ]] || fail "block 1 named no folder: $said"
matches readme 1 1
refused readme 2 "Block 1 ran already in this shell (its folder: $examples_folder): go on with the next block, or paste block 9 to start over."
matches readme 3 2
refused readme 4 "The stubs of block 2 run already: go on with block 3."
refused readme 5 "Block 3 runs in the examples' folder: cd $examples_folder first."
matches readme 6 3
refused readme 7 "Block 3 ran already: go on with block 4."
refused readme 8 "Block 5 comes later: paste block 4 first."
matches readme 9 4
refused readme 10 "Block 4 ran already: go on with block 5."
for n in 5 6 7 8; do
  matches readme $((n + 6)) "$n"
done
refused readme 15 "Block 3 ran already: go on with block 9."
matches readme 16 9
[[ ! -e $examples_folder ]] || fail "block 9 left the examples' folder: $(ls -A "$examples_folder")"
state_of "$work/readme.1.before"
printf '%s' "$noted" > "$work/shell-before"
state_of "$work/readme.16.after"
printf '%s' "$noted" > "$work/shell-after"
settings='/^folder /p; /^declare -x \(PATH\|PNC_ETC_DIR\|PNC_RUNTIME_DIR\)=/p'
diff <(sed -n "$settings" "$work/shell-before") <(sed -n "$settings" "$work/shell-after") > "$work/examples.diff" ||
  fail "block 9 did not give the shell back its folder and settings: $(cat "$work/examples.diff")"
diff <(grep -v '^declare' "$work/shell-before") <(grep -v '^declare' "$work/shell-after") > "$work/left.diff" ||
  fail "block 9 left the shell elsewhere or processes behind: $(cat "$work/left.diff")"
diff <(grep '^declare' "$work/shell-before" | cut -d= -f1) <(grep '^declare' "$work/shell-after" | cut -d= -f1) \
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
readme_says "With authentic time and the VIN the process requests its vehicle certificate at once"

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
  3 4 9
matches certified 3 3
matches certified 4 4

# The road to a copy beside the original, pasted as it stands while the
# original runs: the copy's process serves on the copy's token, and Ctrl-C
# stops it in order.
paste_start copy "$clone" road
wait_for_line "$work/copy.out" "Zorn server pnc_zorn serves on " "$shell_group"
read -r copy_pid < "$clone/var2/Key_Value_Port.json.lock"
[[ $copy_pid != "$app_pid" ]] || fail "the copy's data folder names the original's process"
holds_line "$clone/var2/token/tokens/pnc.lock" "$clone/var2/token/tokens" ||
  fail "the copy's process does not hold the copy's token folder: $(cat "$clone/var2/token/tokens/pnc.lock")"
kill -INT "$copy_pid"
paste_end copy
ended copy 1
[[ ${status[copy.1]} == 0 ]] || fail "the road to a copy ended with status ${status[copy.1]}: $(tail -20 "$work/copy.out")"
holds_line "$work/copy.1" " STOPPED SUCCESSFULLY!" || fail "the copy did not stop in order: $(tail -20 "$work/copy.1")"
# Every line of the road worked: the shell said no error of its own, and the
# copy's token became its own before scripts/run started.
if grep '^bash: ' "$work/copy.1"; then fail "the road to a copy failed in a new shell"; fi
holds_line "$work/copy.1" "created var2/token/softhsm2.conf" ||
  fail "pnc-provision of the road gave the copy no token of its own: $(head -20 "$work/copy.1")"
kill -0 "$app_pid" || fail "the original ended beside its copy: $(tail -20 "$work/app.log")"
rm -rf "$clone/var2" "$clone/etc2"

# What the README says of answers and lines that the examples do not show:
# the process tests of the factory reset's answer and of a port in use hold
# the process to it.
readme_says 'once the process has restarted, the answer names "lastReset" before "isFactoryDefault"'
readme_says 'for `pnc_zorn` the same in an `MPV` line naming `pnc_zorn_conf.json`'

# Pasted where they cannot work, in shells where block 1 has not run: every
# block says why at once, and changes nothing. A build runs while its
# scripts/run holds the lock on build/release; one that stopped holds none.
elsewhere=$work/elsewhere
never_run=$work/never-run
building=$work/building
stopped_build=$work/stopped-build
idle=$work/idle
mkdir -p "$elsewhere" "$never_run/scripts" "$building/scripts" "$building/build/release" "$stopped_build/scripts" \
  "$stopped_build/build/release" "$idle/scripts" "$idle/build" "$idle/var"
for folder in "$never_run" "$building" "$stopped_build" "$idle"; do cp "$repository/scripts/run" "$folder/scripts/run"; done
ln -s "$build" "$idle/build/release"
declare -A first_line=(
  [elsewhere]="Paste the examples in the repository root: cd to it first ($elsewhere holds no scripts/run)."
  [never-run]="scripts/run has not run here: start it in another shell first."
  [building]="The first build of scripts/run is still running: paste this block again once the process serves."
  [stopped-build]="The first build of scripts/run stopped before it ended: start scripts/run again in another shell."
  [idle]="No pnc-app runs on ./var: start scripts/run in another shell first, or wait until it serves.")
for state in elsewhere never-run building stopped-build idle; do
  folder=$work/$state
  [[ $state != building ]] || { exec {build_lock}< "$building/build/release"; flock "$build_lock"; }
  paste "$state" "$folder" $(seq 1 "$blocks")
  [[ $state != building ]] || exec {build_lock}<&-
  refused "$state" 1 "${first_line[$state]}"
  for n in $(seq 2 $((blocks - 1))); do
    refused "$state" "$n" "$not_set"
  done
  refused "$state" "$blocks" "$nothing_to_stop"
done

paste --terminal again "$clone" 1 2 9
matches again 2 2 more
grep -qF '"pncVehicleCertificateState":"requestNew"' "$work/again.2" ||
  fail "block 2 posted no requestNew: $(cat "$work/again.2")"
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
app_status=0
wait "$app_pid" || app_status=$?
app_pid=""
[[ $app_status -eq 0 ]] || fail "the process ended with status $app_status after Ctrl-C"
grep -qF " STOPPED SUCCESSFULLY!" "$work/app.log" || fail "no orderly stop: $(tail -20 "$work/app.log")"
# What the README names as no fault beside the peers shows in a normal run: at
# the stop, and four times at the contract installation.
readme_says "at every stop, \`PPCT error CServicePrivacysetupProxyWrapper::UnsubscribeResources In\`"
grep -qF " PPCT error CServicePrivacysetupProxyWrapper::UnsubscribeResources In" "$work/app.log" ||
  fail "no UnsubscribeResources error at the stop"
readme_says "at every contract installation, four lines"
[[ $(grep -cF " CertificateInstallationResData warn [Zorn_Mngr] Index: " "$work/app.log") -eq 4 ]] ||
  fail "not four FRAGMENT SIZE warnings at the one installation: $(grep -F "FRAGMENT SIZE" "$work/app.log")"

# pkcs11-tool, run as docs/token-folder.md gives it once the process has
# stopped, prints the binary labels' octets: the trust anchor key 1_10 as a
# control character and a line break.
pkcs11_line=$(grep -o 'SOFTHSM2_CONF=DIR/softhsm2.conf pkcs11-tool [^`]*' "$repository/docs/token-folder.md") ||
  fail "docs/token-folder.md gives no pkcs11-tool line"
(cd "$clone" && env -i PATH="$PATH" bash -c "${pkcs11_line//DIR/var/token}") > "$work/pkcs11.out" 2>&1 ||
  fail "the pkcs11-tool line failed: $(cat "$work/pkcs11.out")"
grep -A1 -F "$(printf 'label:      \001')" "$work/pkcs11.out" | grep -qx '' ||
  fail "pkcs11-tool shows no label as a control character and a line break: $(cat -A "$work/pkcs11.out" | head -20)"
docs_say token-folder "1_10 as a control character and a line break"
echo "README examples passed"
