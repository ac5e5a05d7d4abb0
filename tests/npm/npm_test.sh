#!/usr/bin/env bash
# Installs the npm package from its tarball into a fresh project, as a user
# would, with an empty cache, --offline and a registry that answers nothing,
# so that the tarball alone must do; then runs the Node.js tests against that
# project and macbatch-cli.
#
# Usage: npm_test.sh build/npm/macbatch-VERSION.tgz PATH/TO/macbatch-cli
set -euo pipefail

usage="usage: npm_test.sh macbatch-VERSION.tgz PATH/TO/macbatch-cli"
tarball=$(realpath "${1:?$usage}")
cli=$(realpath "${2:?$usage}")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$work/project
mkdir "$project" "$work/cache"
cd "$project"
echo '{"name": "consumer", "version": "1.0.0", "private": true}' >package.json
# Nor may the user's own npm settings (a mirror, a proxy) play any part.
npm_config_cache=$work/cache npm_config_userconfig=$work/npmrc npm_config_update_notifier=false \
  npm install --offline --no-audit --no-fund --registry http://127.0.0.1:9/ "$tarball" >/dev/null

# The package as the project's own code reaches it, by its name, through each of its entries.
echo "export * from 'macbatch';" >imported.mjs
echo "module.exports = require('macbatch');" >required.cjs

MACBATCH_PROJECT=$project MACBATCH_CLI=$cli node --test "$here/package_test.mjs"
