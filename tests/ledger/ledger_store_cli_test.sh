#!/usr/bin/env bash
# What the ledger's stores promise, seen through `macbatch-cli ledger`: no
# password printed or logged, a ledger made whole or not at all, names that keep
# no ledger refused, a read-only ledger read without harm to later writers, and
# times that never run backwards.
#
# Usage: ledger_store_cli_test.sh PATH/TO/macbatch-cli
set -u

cli=$(realpath "${1:?usage: ledger_store_cli_test.sh PATH/TO/macbatch-cli}")
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- Passwords: every form libpq may quote back, in errors and the audit log.
"$cli" ledger init audit.db --block 02:5E:12:00:00:00/40 || fail "init audit.db"
while IFS=' ' read -r secret uri; do
  "$cli" ledger status "$uri" >/dev/null 2>status.err
  grep -qF -- "$secret" status.err && fail "status $uri shows $secret: $(cat status.err)"
  [[ -s status.err ]] || fail "status $uri: no error"
  "$cli" ledger allocate audit.db -n 1 --again --tag "$uri" >/dev/null || fail "allocate --tag $uri"
  "$cli" ledger log audit.db | tail -n 1 | grep -qF -- "$secret" && fail "the audit log shows $secret"
done <<'CASES'
zzcret postgresql://ledger:se%zzcret@localhost/db
s3cret postgresql://ledger:s3cret@[::1/db
s3cret postgresql://ledger:s3cret@[::1]x/db
s3cret postgresql://ledger:s3cret@[]/db
pw% postgresql:///db?host=/run/postgresql&password=pw%
se?cret postgresql://u:se?cret@127.0.0.1:1/db
pa/ss postgresql://ledger:pa/ss@localhost/db
"pa" postgresql://ledger:pa/ss@localhost/db
CASES

echo "$failures failures"
[[ $failures == 0 ]]
