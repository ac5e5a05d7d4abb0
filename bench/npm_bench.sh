#!/usr/bin/env bash
# The npm package in Node.js against macbatch-cli, side by side: a million
# seeded addresses as batch() gives them (an array of strings, the module
# already made) and as macbatch-cli writes them to a pipe, each the best of
# five in processor time (the build machine is shared), and the ratio.
#
# Usage: npm_bench.sh PATH/TO/macbatch-cli [PACKAGE_FOLDER]
#   macbatch-cli a Release build (cmake --preset bench); PACKAGE_FOLDER what
#   the tarball holds, build/web/npm/package after the web build.
set -euo pipefail

cli=${1:?usage: npm_bench.sh PATH/TO/macbatch-cli [PACKAGE_FOLDER]}
package=${2:-build/web/npm/package}
here=$(cd "$(dirname "$0")" && pwd)

# The CLI's own processor time (to the microsecond: /usr/bin/time counts in
# hundredths), its output read from a pipe as a program would read it.
cli_best=$(python3 - "$cli" <<'PY'
import resource, subprocess, sys
best = None
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with subprocess.Popen([sys.argv[1], "-n", "1000000", "--seed", "1"], stdout=subprocess.PIPE) as cli:
        while cli.stdout.read(1 << 16):
            pass
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    best = used if best is None else min(best, used)
print(f"{best:.4f}")
PY
)
read -r node_cpu node_wall < <(node "$here/npm_bench.mjs" "$package")

printf '%-44s %8s\n' "a million addresses" "CPU s"
printf '%-44s %8.3f\n' "macbatch-cli -n 1000000 --seed 1, to a pipe" "$cli_best"
printf '%-44s %8.3f   (%.3f s on the clock)\n' "Node.js: mb.batch(1000000, {seed: 1})" "$node_cpu" "$node_wall"
awk -v n="$node_cpu" -v c="$cli_best" 'BEGIN { printf "Node.js / macbatch-cli: %.1f times (target: at most 3)\n", n / (c > 0 ? c : 0.01) }'
