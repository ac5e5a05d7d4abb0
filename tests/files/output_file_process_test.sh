#!/usr/bin/env bash
# Drives macbatch-cli's -o where another user, a signal or the reader is
# involved: what a shell's redirection refuses, -o refuses; what it keeps, -o
# keeps. The two-user cases make throw-away users and need root (as in CI).
#
# Usage: output_file_process_test.sh PATH/TO/macbatch-cli
set -u

cli=${1:?usage: output_file_process_test.sh PATH/TO/macbatch-cli}
work=$(mktemp -d)
chmod 755 "$work"
user=mbf$$
group=mbf$$g
cleanup() {
  rm -rf "$work"
  if [[ $(id -u) == 0 ]]; then
    userdel "$user" 2>/dev/null
    groupdel "$group" 2>/dev/null
  fi
}
trap cleanup EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# as_user ARGS...: the program run as the throw-away user, streams in $work/out and $work/err.
as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups "$cli" "$@" >"$work/out" 2>"$work/err"
}

if [[ $(id -u) == 0 ]] && groupadd "$group" && useradd -M -U -G "$group" -s /usr/sbin/nologin "$user"; then
  # Another user's link in a sticky folder anyone may write (as /tmp) is not followed, so it cannot
  # aim root's output at a root-only file; a link of root's own there is.
  shared=$work/shared && mkdir -m 1777 "$shared"
  printf 'root only\n' >"$work/secret" && chmod 600 "$work/secret"
  ln -s "$work/secret" "$shared/theirs" && chown -h "$user" "$shared/theirs"
  "$cli" -n 2 -o "$shared/theirs" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 && $(cat "$work/secret") == "root only" ]] || fail "root followed another user's link: exit $status"
  grep -q "cannot write '$shared/theirs': .*Permission denied" "$work/err" || fail "link refused with: $(cat "$work/err")"
  [[ $(ls -A "$shared") == theirs ]] || fail "the refused link left $(ls -A "$shared")"
  # Nor when the link is a folder on the way to the name.
  mkdir "$work/private" && printf 'root only\n' >"$work/private/victim"
  ln -s "$work/private" "$shared/folder" && chown -h "$user" "$shared/folder"
  "$cli" -n 2 -o "$shared/folder/victim" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 && $(cat "$work/private/victim") == "root only" ]] ||
    fail "root followed another user's link to a folder: exit $status"
  ln -s "$work/mine.txt" "$shared/mine"
  "$cli" -n 2 -o "$shared/mine" 2>"$work/err" || fail "root's own link in the shared folder: $(cat "$work/err")"
  [[ $(wc -l <"$work/mine.txt") == 2 ]] || fail "root's own link was not followed"
  # Nor does another user's file planted there take root's output (owned by them, they could read
  # it); the user's own file there is theirs to replace.
  printf 'planted\n' >"$shared/planted.txt" && chmod 666 "$shared/planted.txt" && chown "$user" "$shared/planted.txt"
  "$cli" -n 2 -o "$shared/planted.txt" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 && $(cat "$shared/planted.txt") == planted ]] || fail "root wrote another user's file: exit $status"
  grep -q "another user's file in a shared folder (Permission denied)" "$work/err" || fail "planted: $(cat "$work/err")"
  as_user -n 2 -o "$shared/planted.txt" || fail "the owner's own file in the shared folder: $(cat "$work/err")"
  [[ $(wc -l <"$shared/planted.txt") == 2 ]] || fail "the owner's own file in the shared folder was not replaced"
  # The link's owner may follow it to a file of theirs.
  own=$work/own && mkdir "$own" && chown "$user" "$own"
  ln -s "$own/list.txt" "$shared/users" && chown -h "$user" "$shared/users"
  as_user -n 3 -o "$shared/users" || fail "the owner's own link: $(cat "$work/err")"
  [[ $(wc -l <"$own/list.txt" 2>/dev/null) == 3 ]] || fail "the owner's own link was not followed"

  # A read-only file: refused to its owner, as `echo x >file` is; the superuser may write it.
  printf 'kept\n' >"$own/read-only.txt" && chmod 444 "$own/read-only.txt" && chown "$user" "$own/read-only.txt"
  as_user -n 3 -o "$own/read-only.txt"
  status=$?
  [[ $status == 1 && $(cat "$own/read-only.txt") == kept ]] || fail "a read-only file was replaced: exit $status"
  grep -q "Permission denied" "$work/err" || fail "read-only refused with: $(cat "$work/err")"
  [[ $(ls -A "$own" | tr '\n' ' ') == "list.txt read-only.txt " ]] || fail "the refusal left $(ls -A "$own")"
  "$cli" -n 3 -o "$own/read-only.txt" 2>"$work/err" || fail "root could not write a read-only file: $(cat "$work/err")"
  [[ $(wc -l <"$own/read-only.txt") == 3 && $(stat -c %a:%U "$own/read-only.txt") == "444:$user" ]] ||
    fail "root's replacement of a read-only file: $(stat -c %a:%U "$own/read-only.txt")"

  # A file of a group the user belongs to keeps its group, so its members can still read it; one of
  # a group the user is not in takes the user's own, as any file the user makes.
  cases=("$group|$group" "root|$user")
  for case in "${cases[@]}"; do
    IFS='|' read -r before after <<<"$case"
    printf 'old\n' >"$own/shared.txt" && chown "$user:$before" "$own/shared.txt" && chmod 640 "$own/shared.txt"
    as_user -n 3 -o "$own/shared.txt" || fail "group $before: $(cat "$work/err")"
    [[ $(stat -c %G:%a "$own/shared.txt") == "$after:640" && $(wc -l <"$own/shared.txt") == 3 ]] ||
      fail "a 640 file of group $before became $(stat -c %G:%a "$own/shared.txt")"
  done

  # A folder the user may not write, or not even enter: the message says why.
  locked=$work/locked && mkdir -m 755 "$locked" && mkdir -m 700 "$locked/private"
  as_user -n 3 -o "$locked/new.txt"
  grep -q "^macbatch-cli: error: cannot write '$locked/new.txt': no file can be made in the folder '$locked' (Permission denied)$" \
    "$work/err" || fail "unwritable folder: $(cat "$work/err")"
  as_user -n 3 -o "$locked/private/new.txt"
  grep -q "^macbatch-cli: error: cannot write '$locked/private/new.txt': a folder on the way to it cannot be searched (Permission denied)$" \
    "$work/err" || fail "folder that cannot be entered: $(cat "$work/err")"
else
  echo "skipped: the two-user cases need root, groupadd and useradd" >&2
fi

# A target whose whole path is as long as a path may be, with a one-letter name: the temporary
# name is longer than the target's, yet the file is made and then replaced.
deep=$work
while ((${#deep} < 4000)); do deep=$deep/$(printf 'd%.0s' {1..200}) && mkdir -p "$deep"; done
deep=$deep/$(printf 'e%.0s' $(seq $((4092 - ${#deep}))))
mkdir "$deep"
for round in new replaced; do
  "$cli" -n 3 -o "$deep/a" 2>"$work/err" || fail "$round target of $((${#deep} + 2)) bytes: $(tail -c 60 "$work/err")"
  [[ $(wc -l <"$deep/a") == 3 && $(ls -A "$deep") == a ]] || fail "$round long target: $(ls -A "$deep")"
done

# A reader that leaves early: /dev/stdout into a closed pipe, and a pipe whose reader stops, end as
# quietly as plain standard output does.
"$cli" -n 1000000 2>"$work/err" | head -n 1 >/dev/null
plain=${PIPESTATUS[0]}
"$cli" -n 1000000 -o /dev/stdout 2>"$work/err" | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
[[ $status == "$plain" && ! -s $work/err ]] || fail "-o /dev/stdout | head: exit $status, $(cat "$work/err")"
mkfifo "$work/pipe"
head -c 10 "$work/pipe" >/dev/null &
"$cli" -n 1000000 -o "$work/pipe" 2>"$work/err"
status=$?
wait
[[ $status == "$plain" && ! -s $work/err ]] || fail "-o into a pipe whose reader left: exit $status, $(cat "$work/err")"

# Ended by any signal whose default action ends the process: the old file stays, no temporary one
# remains, and the exit status says which signal it was.
dir=$work/signals && mkdir "$dir"
for signal in HUP INT QUIT ABRT USR1 USR2 ALRM TERM XCPU XFSZ VTALRM PROF IO PWR RTMIN RTMAX; do
  echo old >"$dir/big.txt"
  # A background job of a script starts with SIGINT and SIGQUIT ignored; a user's program does not.
  env --default-signal "$cli" --local --allow-duplicates -n 1000000000 -o "$dir/big.txt" 2>/dev/null &
  pid=$!
  for _ in $(seq 200); do [[ $(ls -A "$dir" | wc -l) -gt 1 ]] && break; sleep 0.02; done
  kill -s "$signal" $pid
  { wait $pid; } 2>/dev/null
  status=$?
  [[ $status == $((128 + $(kill -l "$signal"))) ]] || fail "SIG$signal: exit status $status"
  [[ $(cat "$dir/big.txt") == old && $(ls -A "$dir") == big.txt ]] || fail "SIG$signal left $(ls -A "$dir")"
done
# A file size limit raises SIGXFSZ in the write itself.
{ (
  ulimit -f 64
  exec env --default-signal "$cli" --local --allow-duplicates -n 100000 -o "$dir/big.txt" 2>/dev/null
); } 2>/dev/null
status=$?
[[ $status == $((128 + $(kill -l XFSZ))) && $(cat "$dir/big.txt") == old && $(ls -A "$dir") == big.txt ]] ||
  fail "past the file size limit: exit $status, left $(ls -A "$dir")"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
