#!/usr/bin/env bash
# Builds the web page: build/web/macbatch.html (one file, works from disk
# with no network) and build/web/site/ (the same page as files for hosting).
# Opens the one file in the browser where a display is set.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset web >/dev/null
cmake --build --preset web

page=build/web/macbatch.html
echo "one file:  $page ($(stat -c %s "$page") bytes)"
echo "for hosting: build/web/site/ (index.html, macbatch.js, macbatch.wasm, ...)"
if [ -n "${DISPLAY:-}" ]; then
  if command -v xdg-open >/dev/null; then xdg-open "$page"; else chromium "$page" & fi
fi
