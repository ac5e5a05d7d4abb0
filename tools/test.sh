#!/usr/bin/env bash
# Builds every flavour and runs every test: the native ones under ASan and
# UBSan, then each fuzzer for a few seconds, then the Windows ones under Wine,
# then every target with Clang (built only), then the web page in a headless
# browser and the npm package in Node.js, then the packages and the Python module.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

for flavour in native windows; do
  echo "== $flavour =="
  cmake --preset "$flavour" >/dev/null
  cmake --build --preset "$flavour"
  ctest --preset "$flavour"
  if [ "$flavour" = native ]; then
    echo "== fuzz =="
    bash tools/fuzz.sh 5
  fi
done

# Every target with Clang as well, warnings as errors: built only, the tests above already ran.
echo "== clang =="
cmake --preset clang >/dev/null
cmake --build --preset clang

# The web page in headless Chromium, from file:// with the network refused,
# set against the macbatch-cli built above.
echo "== web =="
cmake --preset web >/dev/null
cmake --build --preset web
/usr/bin/python3 tests/web/page_test.py build/web/macbatch.html build/native/src/cli/macbatch-cli \
  build/web/screenshots

# The npm package made by the web build, installed from its tarball with no
# network, set against the same macbatch-cli.
echo "== npm =="
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/web/CMakeCache.txt)
bash tests/npm/npm_test.sh "build/npm/macbatch-$version.tgz" build/native/src/cli/macbatch-cli

# The packages, installed and unpacked as a user would.
echo "== packages =="
bash tools/package.sh
python3 tests/packages/package_test.py build/packages build/windows

# The Python module from the package's build, held to that build's macbatch-cli, with the ledger
# on both stores.
echo "== python =="
PYTHONPATH="$PWD/build/package/src/python" MACBATCH_CLI="$PWD/build/package/src/cli/macbatch-cli" \
  bash tests/ledger/with_postgres.sh /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python

# Little memory, with the package's build: AddressSanitizer cannot run under a limit of virtual memory.
echo "== memory =="
bash tests/cli/cli_memory_test.sh build/package/src/cli/macbatch-cli

# The ledger used by many processes at once, killed at random moments and on a
# full disk, once per store, with the package's build.
echo "== ledger processes =="
bash tests/ledger/ledger_process_test.sh build/package/src/cli/macbatch-cli
bash tests/ledger/with_postgres.sh bash tests/ledger/ledger_process_test.sh build/package/src/cli/macbatch-cli
