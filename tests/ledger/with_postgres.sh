#!/bin/bash
# with_postgres.sh COMMAND...
#
# Runs COMMAND with MACBATCH_TEST_POSTGRES naming a throw-away PostgreSQL
# server: a new cluster in a temporary folder, owned by an unprivileged user
# when run as root (the server refuses root), listening on a Unix socket in
# that folder only, and stopped and removed at the end. A server that cannot
# start fails the run.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -x $bin/initdb ]] || { echo "with_postgres.sh: no PostgreSQL server installed (Debian's postgresql)" >&2; exit 1; }

folder=$(mktemp -d /tmp/macbatch-postgres.XXXXXX)
as_server() { "$@"; }
if [[ $(id -u) == 0 ]]; then
  chown nobody "$folder"
  as_server() { runuser -u nobody -- "$@"; }
fi
stop() {
  as_server "$bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT

if ! as_server "$bin/initdb" -D "$folder/data" -U ledger -A trust --no-sync >"$folder/initdb.log" 2>&1; then
  cat "$folder/initdb.log" >&2
  exit 1
fi
if ! as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
     -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c max_connections=60" start >/dev/null; then
  cat "$folder/server.log" >&2
  exit 1
fi
export MACBATCH_TEST_POSTGRES="postgresql:///postgres?host=$folder&user=ledger"
# For scripts that make a database of their own per case.
export MACBATCH_TEST_POSTGRES_HOST=$folder MACBATCH_TEST_POSTGRES_BIN=$bin
"$@"
