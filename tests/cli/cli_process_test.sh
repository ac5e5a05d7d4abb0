#!/usr/bin/env bash
# Drives the built macbatch-cli as a shell user would: exit codes, standard
# streams, a closed pipe, the help, -o on every kind of target, --lookup at a
# terminal and on bad input.
#
# Usage: cli_process_test.sh PATH/TO/macbatch-cli
set -u

cli=${1:?usage: cli_process_test.sh PATH/TO/macbatch-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_exit CODE ARGS...: runs the program, keeping its streams in $work/out and $work/err.
expect_exit() {
  local expected=$1
  shift
  "$cli" "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  [[ $actual == "$expected" ]] || fail "$* exited with $actual, not $expected: $(head -c 300 "$work/err")"
}

# Exit codes and which stream says what.
expect_exit 0 -n 3
[[ $(wc -l <"$work/out") == 3 && ! -s $work/err ]] || fail "-n 3 printed $(wc -l <"$work/out") lines"
expect_exit 0 -n 0
[[ ! -s $work/out && ! -s $work/err ]] || fail "-n 0 printed something"
expect_exit 1 --oui 00:11:22 -n 16777217
[[ ! -s $work/out ]] || fail "a count beyond the pool printed addresses"
grep -q "^macbatch-cli: error: cannot make 16777217 distinct addresses" "$work/err" || fail "no error for the count"
expect_exit 1 --vendor "no organisation is called this"
expect_exit 2 -n -1
grep -q "^macbatch-cli: error: --count: '-1' is not a count" "$work/err" || fail "-n -1: $(cat "$work/err")"
expect_exit 2 --oui ZZ:00:11
grep -q "^macbatch-cli: error: --oui: 'ZZ:00:11' is not a prefix" "$work/err" || fail "--oui: $(cat "$work/err")"
expect_exit 2 --no-such-option
# --block draws from a block beside the prefixes, each address once; a multicast block is refused.
expect_exit 0 -n 6 --block 02:00:00:00:00:10..02:00:00:00:00:13 --block 70:B3:D5:12:30:00/47
[[ $(sort -u "$work/out" | tr '\n' ' ') == "02:00:00:00:00:10 02:00:00:00:00:11 02:00:00:00:00:12 02:00:00:00:00:13 70:B3:D5:12:30:00 70:B3:D5:12:30:01 " ]] ||
  fail "--block drew $(tr '\n' ' ' <"$work/out")"
expect_exit 2 --block 01:00:5E:00:00:00/24
grep -q "^macbatch-cli: error: --block: '01:00:5E:00:00:00/24' holds multicast addresses" "$work/err" ||
  fail "--block multicast: $(cat "$work/err")"
[[ ! -s $work/out ]] || fail "a usage error printed to standard output"

# --help and --version on standard output.
expect_exit 0 --help
grep -q "^Examples:" "$work/out" && grep -q "macbatch-cli --lookup" "$work/out" || fail "--help shows no examples"
[[ ! -s $work/err ]] || fail "--help wrote to standard error"
expect_exit 0 --version
grep -Eq "^macbatch-cli [0-9]" "$work/out" || fail "--version printed $(cat "$work/out")"

# A reader that stops early ends the program quietly.
"$cli" -n 100000000 2>"$work/err" | head -n 3 >"$work/out"
statuses=("${PIPESTATUS[@]}")
[[ ${statuses[0]} == 0 && ${statuses[1]} == 0 ]] || fail "| head -n 3 gave statuses ${statuses[*]}"
[[ $(wc -l <"$work/out") == 3 && ! -s $work/err ]] || fail "| head -n 3: $(cat "$work/err")"

# A device that is full is an error.
if [[ -w /dev/full ]]; then
  "$cli" -n 100000 >/dev/full 2>"$work/err"
  [[ $? == 1 ]] && grep -q "^macbatch-cli: error: write error" "$work/err" || fail "/dev/full: $(cat "$work/err")"
fi

# Nothing goes unsaid: --help into a full device, standard input that cannot be read.
if [[ -w /dev/full ]]; then
  for option in --help --version; do
    "$cli" $option >/dev/full 2>"$work/err"
    [[ $? == 1 ]] && grep -q "^macbatch-cli: error: write error" "$work/err" || fail "$option >/dev/full: $(cat "$work/err")"
  done
fi
"$cli" --lookup </ >"$work/out" 2>"$work/err"
[[ $? == 1 ]] && grep -q "^macbatch-cli: error: cannot read standard input: Is a directory" "$work/err" ||
  fail "--lookup </: $(cat "$work/err")"

# A fault that no layer words (here a damaged ledger's setting) is still an error, never an abort.
if command -v sqlite3 >/dev/null; then
  expect_exit 0 ledger init "$work/damaged.db" --block 02:5E:12:00:00:00/40
  sqlite3 "$work/damaged.db" "UPDATE ledger_meta SET value='zz' WHERE name='step'"
  expect_exit 1 ledger status "$work/damaged.db"
  grep -q "^macbatch-cli: error: " "$work/err" || fail "a damaged ledger: $(cat "$work/err")"
fi

# Line ends: LF by default here, CR LF on request, as the window's copy.
expect_exit 0 --seed 1 -n 2 --joined --wrap --crlf
prefix=$':global macs\r\n:set macs []\r\n:set []'
[[ $(head -c ${#prefix} "$work/out") == "$prefix" ]] || fail "--crlf prefix: $(head -c ${#prefix} "$work/out" | od -c)"
[[ $(tail -c 19 "$work/out") == $'")\r\n:local vindex 0' ]] || fail "--crlf suffix: $(tail -c 19 "$work/out" | od -c)"

# -o writes the file whole, replaces an older one, and leaves nothing else.
mkdir "$work/files"
echo "older" >"$work/files/batch.txt"
expect_exit 0 --seed 3 -n 1000 -o "$work/files/batch.txt"
[[ $(wc -l <"$work/files/batch.txt") == 1000 && $(ls -A "$work/files") == batch.txt ]] || fail "-o did not write"
expect_exit 1 --oui 00:11:22 -n 16777217 -o "$work/files/batch.txt"
[[ $(wc -l <"$work/files/batch.txt") == 1000 && $(ls -A "$work/files") == batch.txt ]] || fail "-o spoilt the file"
expect_exit 1 -n 5 -o "$work/files/missing/batch.txt"
grep -q "cannot write '$work/files/missing/batch.txt'" "$work/err" || fail "-o missing folder: $(cat "$work/err")"
expect_exit 1 -n 5 -o "$work/files/batch.txt/inner.txt"
[[ $(ls -A "$work/files") == batch.txt ]] || fail "a failed -o left files behind: $(ls -A "$work/files")"

# -o on each kind of target: what stands there afterwards (kind, mode, lines)
# and what else the folder holds (never a temporary file).
# Each case: name | how to prepare it in $dir | the path looked at afterwards |
# expected kind | expected mode | expected lines | expected names in the folder.
saved_umask=$(umask)
umask 022
long=$(printf 'n%.0s' {1..250})
cases=(
  "new.txt||new.txt|regular file|644|7|new.txt"
  "private.txt|echo old >private.txt; chmod 600 private.txt|private.txt|regular file|600|7|private.txt"
  "link.txt|echo old >real.txt; chmod 640 real.txt; ln -s real.txt link.txt|real.txt|regular file|640|7|link.txt real.txt"
  "link.txt|ln -s made.txt link.txt|made.txt|regular file|644|7|link.txt made.txt"
  "link.txt|ln -s made.txt link.txt|link.txt|symbolic link|777|0|link.txt made.txt"
  "$long|echo old >$long|$long|regular file|644|7|$long"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name prepare checked kind mode lines names <<<"$case"
  dir=$work/target && rm -rf "$dir" && mkdir "$dir"
  (cd "$dir" && eval "$prepare")
  expect_exit 0 --seed 5 -n 7 -o "$dir/$name"
  what="-o ${name:0:20} ($prepare)"
  [[ $(stat -c %F "$dir/$checked") == "$kind" ]] || fail "$what: $checked is a $(stat -c %F "$dir/$checked")"
  [[ $(stat -c %a "$dir/$checked") == "$mode" ]] || fail "$what: $checked has mode $(stat -c %a "$dir/$checked")"
  [[ $kind != "regular file" || $(wc -l <"$dir/$checked") == "$lines" ]] || fail "$what: $(wc -l <"$dir/$checked") lines"
  [[ $(ls -A "$dir" | sort | tr '\n' ' ') == "$names " ]] || fail "$what: the folder holds $(ls -A "$dir")"
done
umask "$saved_umask"

# A pipe with a reader, and a device made here (never the system's /dev/null, which a faulty
# build would replace): written directly, and still a pipe and a device afterwards.
dir=$work/target && rm -rf "$dir" && mkdir "$dir"
mkfifo "$dir/pipe"
cat "$dir/pipe" >"$work/piped" &
expect_exit 0 --seed 5 -n 7 -o "$dir/pipe"
wait $!
[[ $(wc -l <"$work/piped") == 7 && -p $dir/pipe && $(ls -A "$dir") == pipe ]] || fail "-o pipe: $(wc -l <"$work/piped") lines"
if mknod "$dir/null" c 1 3 2>/dev/null; then
  expect_exit 0 -n 7 -o "$dir/null"
  [[ -c $dir/null && $(ls -A "$dir" | tr '\n' ' ') == "null pipe " ]] || fail "-o device: $(ls -lA "$dir")"
fi
"$cli" -n 2 -o /dev/stdout >"$work/out" 2>"$work/err"
[[ $? == 0 && $(wc -l <"$work/out") == 2 && -f $work/out ]] || fail "-o /dev/stdout: $(cat "$work/err")"

# Names that cannot be written: a folder, a missing folder. Nothing is left behind.
mkdir "$dir/folder"
for target in "$dir/folder" "$dir/missing/x.txt"; do
  expect_exit 1 -n 3 -o "$target"
  grep -q "^macbatch-cli: error: cannot write '$target': " "$work/err" || fail "-o $target: $(cat "$work/err")"
done
[[ -z $(ls -A "$dir/folder") ]] || fail "-o folder left $(ls -A "$dir/folder")"

# Ended by a signal mid-run: the old file stays and no temporary file remains.
for signal in INT TERM HUP; do
  echo old >"$dir/big.txt"
  # A background job of a script starts with SIGINT ignored; a user's program does not.
  env --default-signal=INT "$cli" --local --allow-duplicates -n 1000000000 -o "$dir/big.txt" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do [[ $(ls -A "$dir" | wc -l) -gt 4 ]] && break; sleep 0.05; done
  sleep 0.2
  kill -s $signal $pid
  wait $pid
  status=$?
  [[ $status -gt 128 ]] || fail "SIG$signal: exit status $status"
  left=$(ls -A "$dir" | grep -vxE 'big.txt|folder|null|pipe')
  [[ $(cat "$dir/big.txt") == old && -z $left ]] || fail "SIG$signal left $left"
done

# --lookup at a terminal answers each line as it is typed, before the input ends.
python3 - "$cli" <<'PYTHON' || fail "--lookup at a terminal gave no answer before the input ended"
import os, pty, select, sys, time
pid, terminal = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "--lookup"])
os.write(terminal, b"02:00:00:00:00:01\n")
seen, deadline = b"", time.monotonic() + 20
while b"locally administered" not in seen and time.monotonic() < deadline:
    if select.select([terminal], [], [], 0.5)[0]:
        seen += os.read(terminal, 4096)
answered = b"locally administered" in seen
os.write(terminal, b"\x04")
os.waitpid(pid, 0)
sys.exit(0 if answered else 1)
PYTHON

# Through pipes too: a program that writes a line and waits for its answer gets it (no deadlock).
python3 - "$cli" <<'PYTHON' || fail "--lookup through a pipe held its answers"
import select, subprocess, sys, time
lookup = subprocess.Popen([sys.argv[1], "--lookup"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
deadline = time.monotonic() + 20
for line in [b"02:00:00:00:00:01", b"FF:FF:FF:FF:FF:FF", b"02:00:00:00:00:02"]:
    lookup.stdin.write(line + b"\n")
    lookup.stdin.flush()
    seen = b""
    while not seen.endswith(b"\n") and time.monotonic() < deadline:
        if select.select([lookup.stdout], [], [], 0.5)[0]:
            seen += lookup.stdout.read1(4096)
    if not seen.startswith(line + b"\t"):
        lookup.kill()
        sys.exit(f"no answer to {line} before the next line, got {seen!r}")
lookup.stdin.close()
sys.exit(lookup.wait())
PYTHON

# Error messages show input made printable: no escape sequence reaches the terminal.
printf '\033]0;PWNED\007\033[2J\n' | "$cli" --lookup >"$work/out" 2>"$work/err"
[[ $? == 1 ]] && ! grep -q $'\033' "$work/err" && grep -qF "'\\x1B]0;PWNED\\x07\\x1B[2J'" "$work/err" ||
  fail "an escape sequence went through: $(od -c "$work/err" | head -3)"

# Names, texts and stray arguments in messages: no escape sequence or line end reaches the terminal raw.
hostile=$'x\033]0;PWNED\007\ny'
printf 'zz\n' >"$work/$hostile"
for arguments in "-o|$work/missing/$hostile" "--exclude|$work/$hostile" "--vendor|$hostile" "--list-vendors|$hostile" \
  "--oui|$hostile" "--format|$hostile" "registry|info|$hostile" "--lookup|00:1B:63:84:45:E6|--registry|$work/$hostile" "--lookup|$hostile"; do
  IFS='|' read -r -a argv <<<"$arguments"
  "$cli" "${argv[@]}" >/dev/null 2>"$work/err"
  [[ $? != 0 && $(wc -l <"$work/err") -le 2 ]] && ! grep -q $'\033' "$work/err" && grep -qF '\x1B]0;PWNED' "$work/err" ||
    fail "${argv[0]} let the text through raw: $(od -c "$work/err" | head -3)"
done

# registry info: a full device is an error, and -o gets the text.
if mknod "$work/full" c 1 7 2>/dev/null; then
  "$cli" registry info >"$work/full" 2>"$work/err"
  [[ $? == 1 ]] && grep -q "^macbatch-cli: error: write error" "$work/err" || fail "registry info >full: $(cat "$work/err")"
fi
# registry update: an empty name is refused rather than taken for the current folder; an address
# with escapes in it is never echoed raw; a report that cannot be written is an error.
expect_exit 2 registry update --from ""
expect_exit 2 --registry= --lookup 00:1B:63:84:45:E6
mkdir -p "$work/home"
HOME=$work/home XDG_DATA_HOME=$work/home "$cli" registry update --from $'http://127.0.0.1:1/a\e[2J\nb' 2>"$work/err"
[[ $? == 1 ]] && ! grep -q $'\033' "$work/err" || fail "registry update --from with escapes: $(od -c "$work/err" | head -3)"
if [[ -e $work/full ]]; then
  cp "$(dirname "$0")"/../update/fixture/*.csv "$work/home/"
  HOME=$work/home XDG_DATA_HOME=$work/home "$cli" registry update --force --from "$work/home" >"$work/full" 2>"$work/err"
  [[ $? == 1 ]] && grep -q "its report cannot be written" "$work/err" || fail "registry update >full: $(cat "$work/err")"
fi
expect_exit 0 -o "$work/info.txt" registry info
[[ ! -s $work/out ]] && grep -q "^copy: " "$work/info.txt" || fail "registry info -o: $(cat "$work/out")"

# Lookup from standard input.
printf '00:00:0C:12:34:56\n\n02:00:00:00:00:01\n' | "$cli" --lookup >"$work/out" 2>"$work/err"
[[ $? == 0 && $(sed -n 2p "$work/out") == $'02:00:00:00:00:01\tlocally administered' ]] || fail "lookup: $(cat "$work/out")"

# Every address of a prefix, no duplicates. Its speed is measured in bench/, not here: a clock in a
# test fails on a loaded machine.
count=$("$cli" --oui 00:11:22 -n 16777216 --format bare | LC_ALL=C sort -u | wc -l)
[[ $count == 16777216 ]] || fail "every address of a prefix gave $count distinct ones"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all process checks passed"
