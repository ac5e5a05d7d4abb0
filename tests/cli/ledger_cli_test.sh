#!/usr/bin/env bash
# Drives `macbatch-cli ledger` as a user at a shell does: outputs that would
# overwrite the ledger, outputs that fail after the commit, hostile tags, and
# the options that must not be ignored. The stores themselves are tested in
# tests/ledger.
#
# Usage: ledger_cli_test.sh PATH/TO/macbatch-cli
set -u

cli=$(realpath "${1:?usage: ledger_cli_test.sh PATH/TO/macbatch-cli}")
work=$(mktemp -d)
mounted=
cleanup() {
  [[ -n $mounted ]] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_exit CODE ARGS...: runs the program, keeping its streams in out and err.
expect_exit() {
  local expected=$1
  shift
  "$cli" "$@" >out 2>err
  local actual=$?
  [[ $actual == "$expected" ]] || fail "$* exited with $actual, not $expected: $(head -c 300 err)"
}

allocated_count() {
  "$cli" ledger export "$1" | awk -F, 'NR > 1 && $5 == "allocated"' | wc -l
}

# -o naming the ledger or one of its files, directly or through a link: refused
# before anything is allocated, and the ledger is left whole.
"$cli" ledger init b.db --block 02:5E:12:00:00:00/40 || fail "init b.db"
printf 'SN-1\nSN-2\n' >s.txt
ln -s b.db link-to-ledger
ln -s b.db-wal link-to-wal
mkdir sub
for target in b.db ./b.db sub/../b.db "$work/b.db" link-to-ledger b.db-wal b.db-shm b.db-journal link-to-wal; do
  expect_exit 1 ledger allocate b.db --tags s.txt -o "$target"
  grep -q "nothing was allocated" err || fail "-o $target: $(cat err)"
  [[ $(allocated_count b.db) == 0 ]] || fail "-o $target allocated units"
done
# The ledger named through a link: its side files lie beside the file the link names.
for target in b.db-wal b.db-shm b.db-journal; do
  expect_exit 1 ledger allocate link-to-ledger --tags s.txt -o "$target"
  grep -q "nothing was allocated" err || fail "-o $target through link-to-ledger: $(cat err)"
  [[ $(allocated_count b.db) == 0 ]] || fail "-o $target through link-to-ledger allocated units"
done
expect_exit 0 ledger status b.db
expect_exit 0 ledger allocate b.db --tags s.txt -o labels.csv
[[ $(cat labels.csv) == $'SN-1,02:5E:12:00:00:00\nSN-2,02:5E:12:00:00:01' ]] || fail "labels.csv: $(cat labels.csv)"

# An output that fails once the batch is committed: exit 3, and the message
# names the batch and the commands that list and release it.
check_recorded() {  # check_recorded WHAT LEDGER BATCH
  grep -q "batch $3 (5 units) was recorded" err || fail "$1: $(cat err)"
  grep -q "macbatch-cli ledger export '$2' --batch $3" err || fail "$1: no command that lists the batch"
  grep -q "macbatch-cli ledger release '$2' --batch $3" err || fail "$1: no command that releases the batch"
  [[ $("$cli" ledger export "$2" --batch "$3" | wc -l) == 6 ]] || fail "$1: export --batch $3 does not list it"
}
"$cli" ledger init o.db --block 02:5E:13:00:00:00/40 || fail "init o.db"
# A full device of the test's own (root only, as CI runs).
if mknod full-device c 1 7 2>/dev/null; then
  "$cli" ledger allocate o.db -n 5 --tag lost >full-device 2>err
  [[ $? == 3 ]] || fail "allocate onto a full device did not exit 3"
  check_recorded "a full standard output" o.db 1
  # The commands given can be pasted into a shell whatever the ledger is called.
  for name in "it's \$(touch pwned).db"; do
    "$cli" ledger init "./$name" --block 02:5E:15:00:00:00/40 || fail "init $name"
    "$cli" ledger allocate "./$name" -n 5 >full-device 2>err
    command=$(grep -o "release it with: .*" err | sed 's/^release it with: //')
    [[ -n $command ]] || fail "$name: no command that releases the batch: $(cat err)"
    (PATH=$(dirname "$cli"):$PATH && eval "$command") || fail "$name: the pasted command failed: $command"
    [[ ! -e pwned ]] || fail "$name: the pasted command ran a part of the name"
    [[ $("$cli" ledger export "./$name" | awk -F, 'NR > 1 && $5 == "released"' | wc -l) == 5 ]] ||
      fail "$name: the pasted command released nothing"
  done
else
  echo "SKIP: cannot make a device"
  "$cli" ledger allocate o.db -n 5 --tag lost >/dev/null
fi
if mkdir small && mount -t tmpfs -o size=16k tmpfs small 2>/dev/null; then
  mounted=$work/small
  head -c 16384 /dev/zero >small/filler 2>/dev/null
  expect_exit 3 ledger allocate o.db -n 5 --all -o small/batch.txt
  check_recorded "-o on a full file system" o.db 2
  [[ ! -e small/batch.txt ]] || fail "-o on a full file system left a part of the file"
  # One file per unit: none is put in place, and the message is the same.
  expect_exit 3 ledger allocate o.db -n 5 --all -o 'small/unit-{n}.txt'
  check_recorded "-o per unit on a full file system" o.db 3
  [[ $(ls small) == filler ]] || fail "-o per unit on a full file system left $(ls small)"
else
  echo "SKIP: cannot mount a small file system"
fi
expect_exit 0 ledger release o.db --batch 1
expect_exit 2 ledger release o.db --batch 99999999999999999999
expect_exit 2 ledger export o.db --batch 0

# Hostile tags: refused at entry, naming the file and the line, with nothing
# allocated. Each case: a name, the file's bytes (printf format), the line named.
"$cli" ledger init h.db --block 02:5E:14:00:00:00/40 || fail "init h.db"
hostile_files=(
  "png|\x89PNG\r\n\x1a\n\0\0\0\rIHDR|1"
  "utf-16 without a mark|S\0N\0-\0001\0\n\0|1"
  "invalid UTF-8|SN-1\nSN-\xc3(\n|2"
  "escape sequence|SN-1\n\e]0;owned\a\n|2"
  "C1 control|SN-1\nSN-2\nx\xc2\x9b31m|3"
  "tab inside|SN\t1|1"
  "repeated line|SN-1\nSN-2\nSN-1|3"
)
for case in "${hostile_files[@]}"; do
  IFS='|' read -r name bytes line <<<"$case"
  printf "$bytes" >hostile.txt
  expect_exit 1 ledger allocate h.db --tags hostile.txt
  grep -q "^macbatch-cli: error: hostile.txt:$line: .*nothing was allocated" err || fail "--tags $name: $(cat err)"
  grep -q $'\e' err && fail "--tags $name: the error holds a raw escape"
done
# Endless inputs are refused at their first bad line, not read whole; a tag is at most 1024 bytes.
head -c 1025 /dev/zero | tr '\0' x >long-tag.txt
for input in /dev/urandom long-tag.txt; do
  timeout 20 "$cli" ledger allocate h.db --tags "$input" >out 2>err
  [[ $? == 1 ]] || fail "--tags $input was not refused: $(cat err)"
done
grep -q "is longer than 1024 bytes" err || fail "a long tag: $(cat err)"
timeout 20 "$cli" ledger import h.db /dev/urandom >out 2>err
[[ $? == 1 ]] && grep -q "/dev/urandom:1: .* is not an address; nothing was imported" err ||
  fail "import /dev/urandom: $(cat err)"
hostile_tags=($'lot\nforged line' $'\e[31mred' $'a\x7f' '' $'\xff' $'\xc0\x80' $'\xed\xa0\x80' $'a\xe2\x80\xa8b')
for tag in "${hostile_tags[@]}"; do
  expect_exit 2 ledger allocate h.db --tag "$tag"
  expect_exit 2 ledger release h.db --tag "$tag"
done
[[ $(allocated_count h.db) == 0 ]] || fail "a hostile tag allocated units"
# Text that is fine: UTF-16 with its mark, non-ASCII, a right-to-left mark;
# formula characters quoted in CSV and not in JSON, the two otherwise equal.
printf '\xff\xfeG\0r\0\xf6\0\xdf\0e\0\n\0' >utf16.txt
expect_exit 0 ledger allocate h.db --tags utf16.txt
[[ $(cat out) == "Größe,02:5E:14:00:00:00" ]] || fail "--tags in UTF-16: $(cat out)"
printf '=1+2\n+1\n-1\n@SUM(A1)\n\xe2\x80\xaeRTL\n序列,"7"\n' >formulas.txt
expect_exit 0 ledger allocate h.db --tags formulas.txt -o labels.csv
expected_labels=$'"\'=1+2",02:5E:14:00:00:01\n"\'+1",02:5E:14:00:00:02\n"\'-1",02:5E:14:00:00:03\n"\'@SUM(A1)",02:5E:14:00:00:04\n\xe2\x80\xaeRTL,02:5E:14:00:00:05\n"序列,""7""",02:5E:14:00:00:06'
[[ $(cat labels.csv) == "$expected_labels" ]] || fail "labels.csv: $(cat labels.csv)"
"$cli" ledger export h.db >export.csv && "$cli" ledger export h.db --json >export.json || fail "export h.db"
python3 - export.csv export.json <<'PY' || fail "CSV and JSON exports disagree"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
units = json.load(open(sys.argv[2], encoding="utf-8"))
shown = [r["tag"][1:] if r["tag"][:2] in ("'=", "'+", "'-", "'@") else r["tag"] for r in rows]
sys.exit(shown != [u["tag"] for u in units] or len(units) != 7)
PY
# On a terminal a stored mark that turns the text around is shown escaped.
"$cli" ledger allocate h.db --tag $'\xe2\x80\xaeRTL-batch' >/dev/null || fail "allocate --tag with a mark"
if command -v script >/dev/null; then
  # script runs the command with the user's shell, which need not know $'...'.
  for command in "find h.db "$'\xe2\x80\xae'"RTL" "export h.db" "log h.db" \
    "allocate h.db --tag "$'\xe2\x80\xae'"RTL-t --template {tag}"; do
    script -qec "$cli ledger $command" /dev/null >terminal.txt 2>&1
    grep -q '\\u202ERTL' terminal.txt && ! grep -q $'\xe2\x80\xae' terminal.txt ||
      fail "ledger $command on a terminal: $(cat terminal.txt)"
  done
fi

# find: a tag that reads as an address is found as a tag, and both are listed
# when both match.
"$cli" ledger init f.db --block 20:26:12:01:00:00/40 || fail "init f.db"
"$cli" ledger allocate f.db -n 2 >/dev/null && "$cli" ledger allocate f.db --tag 202612010001 >/dev/null ||
  fail "allocate f.db"
expect_exit 0 ledger find f.db 202612010001
[[ $(cut -d, -f1,3 out | tr '\n' ' ') == "address,tag 20:26:12:01:00:01, 20:26:12:01:00:02,202612010001 " ]] ||
  fail "find of an address that is a tag too: $(cat out)"

# --show-vendor and --json name the organisation --lookup names; a layout
# that tagged lines cannot take is refused, not ignored.
"$cli" ledger init v.db --block 70:B3:D5:12:30:00/36 --step 4 || fail "init v.db"
vendor=$("$cli" --lookup 70:B3:D5:12:30:00 | cut -f2)
expect_exit 0 ledger allocate v.db --show-vendor
[[ $(cat out) == "70:B3:D5:12:30:00	$vendor" ]] || fail "allocate --show-vendor: $(cat out), --lookup: $vendor"
expect_exit 0 ledger allocate v.db --json
grep -qF "\"vendor\": \"$vendor\"" out || fail "allocate --json: $(cat out)"
expect_exit 0 ledger allocate v.db --tags s.txt --show-vendor
[[ $(head -n 1 out) == "SN-1,70:B3:D5:12:30:08,$vendor" ]] || fail "--tags --show-vendor: $(cat out)"
for layout in --joined --wrap "--prefix=[" "--suffix=]" --json; do
  expect_exit 2 ledger allocate v.db --tags s.txt "$layout"
done

# Templates: a unit is printed once, its further addresses as {mac1} …, its
# tag as {tag}. Each case: the request's options, then the output's lines.
"$cli" ledger init t.db --block 02:5E:16:00:00:00/40 --step 2 || fail "init t.db"
printf 'SN-1\nSN-2\n' >t.txt
template_cases=(
  "--tags t.txt --template {tag}={mac}+{mac1:bare}|SN-1=02:5E:16:00:00:00+025E16000001 SN-2=02:5E:16:00:00:02+025E16000003"
  "-n 2 --tag lot --template {n}/{count}:{tag},{mac:hyphen} --lower|1/2:lot,02-5e-16-00-00-04 2/2:lot,02-5e-16-00-00-06"
  "-n 1 --preset uboot-env|ethaddr=02:5E:16:00:00:08 eth1addr=02:5E:16:00:00:09"
)
for case in "${template_cases[@]}"; do
  IFS='|' read -r options expected <<<"$case"
  # shellcheck disable=SC2086
  expect_exit 0 ledger allocate t.db $options
  [[ $(tr '\n' ' ' <out) == "$expected " ]] || fail "allocate $options: $(cat out)"
done
# A field the units cannot fill, and --all beside a template: usage errors before anything is taken.
before=$(allocated_count t.db)
for options in "--template {mac2}" "--template {tag}" "--template {mac} --all" "--preset uboot-env --all"; do
  # shellcheck disable=SC2086
  expect_exit 2 ledger allocate t.db $options
done
[[ $(allocated_count t.db) == "$before" ]] || fail "a refused template allocated units"

# One file per unit (-o naming {tag} or {n}): each unit's text in its own file,
# written all or none; asked again with --once, the same files.
mkdir env
printf 'SN-3\nSN-4\nSN-5\n' >boards.txt
expect_exit 0 ledger allocate t.db --tags boards.txt --preset uboot-env -o 'env/{tag}.env' --once
[[ $(ls env | tr '\n' ' ') == "SN-3.env SN-4.env SN-5.env " && ! -s out ]] || fail "files per unit: $(ls env)"
[[ $(cat env/SN-4.env) == $'ethaddr=02:5E:16:00:00:0C\neth1addr=02:5E:16:00:00:0D' ]] ||
  fail "env/SN-4.env: $(cat env/SN-4.env)"
sha256sum env/* >sums
before=$(allocated_count t.db)
expect_exit 0 ledger allocate t.db --tags boards.txt --preset uboot-env -o 'env/{tag}.env' --once
sha256sum -c --quiet sums || fail "asked again, the files differ"
[[ $(allocated_count t.db) == "$before" ]] || fail "asked again, units were allocated"
expect_exit 0 ledger allocate t.db -n 3 --all -o 'env/board-{n:02}.txt'
[[ $(cat env/board-02.txt) == $'02:5E:16:00:00:12\n02:5E:16:00:00:13' ]] || fail "env/board-02.txt: $(cat env/board-02.txt)"
expect_exit 0 ledger allocate t.db -n 1 -o 'env/{mac:bare}-{mac1:bare}.txt'
[[ -s env/025E16000016-025E16000017.txt ]] || fail "a file named by its unit's addresses: $(ls env)"
# Refused before anything is allocated, and no file written: tags that would
# lead a file out of its folder, two units in one file, a unit's file that is
# the ledger, a unit's file that cannot be made. Each case: the tags (printf
# format), the name, what the message says.
refused_cases=(
  'ok-1\na/b|env/{tag}.env|holds '"'"'/'"'"
  'ok-1\n..|env/{tag}|names a folder'
  'ok-1\n.|env/{tag}|names a folder'
  'ok-1\nok-2|env/same-{tag:.1}|would both be written to'
  't.db\nok-2|{tag}|is the ledger'
  'ok-1\nok-2|env/{tag}/x|cannot write'
)
mkdir env/ok-1
for case in "${refused_cases[@]}"; do
  IFS='|' read -r tags name says <<<"$case"
  printf "$tags\n" >refused.txt
  before=$(allocated_count t.db)
  ls -R env >files.before
  expect_exit 1 ledger allocate t.db --tags refused.txt -o "$name"
  grep -qF "$says" err && grep -q "nothing was allocated" err || fail "-o $name with $tags: $(cat err)"
  [[ $(allocated_count t.db) == "$before" ]] || fail "-o $name with $tags allocated units"
  ls -R env | cmp -s - files.before || fail "-o $name with $tags left files: $(ls -R env)"
done
expect_exit 1 ledger allocate t.db --tag lot-2 -n 2 -o 'env/{tag}.txt'
grep -q "units 1 and 2 would both be written to 'env/lot-2.txt'" err || fail "two units in one file: $(cat err)"
expect_exit 2 ledger allocate t.db -n 2 -o 'env/{n}-{nope}.txt'

echo "ledger_cli_test: $failures failures"
[[ $failures == 0 ]]
