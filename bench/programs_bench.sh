#!/usr/bin/env bash
# A million addresses made inside other programs, side by side in one run:
#   macbatch.batch(10**6) in Python       against  macbatch-cli -n 1000000 to a pipe   (target: within 3x)
#   the pure-Python way users write today against  macbatch.batch(10**6)               (target: 20x slower or more)
#   createMacbatch() in Node               against  macbatch-cli                         (target: within 3x)
# Processor time (user and system, the best of several runs), since the machine is shared and the
# clock on the wall counts the others; a child's time is its own (getrusage of the children).
#
# Usage: programs_bench.sh [BUILD]   (default build/package: cmake --preset package builds the
#        optimised macbatch-cli and the Python module there)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/package}
cli=$build/src/cli/macbatch-cli
[[ -x $cli && -d $build/src/python/macbatch ]] || { echo "programs_bench.sh: build $build first (cmake --preset package)" >&2; exit 2; }
export MACBATCH_CLI=$cli PYTHONPATH=$build/src/python${PYTHONPATH:+:$PYTHONPATH}

# Node: the npm package as the web build puts it together (what its tarball holds), timed first and
# set against the same CLI below; left out, and said so, without that build or without node.
package=${MACBATCH_NPM_PACKAGE:-build/web/npm/package}
NODE_SECONDS= NODE_FLOOR=
if [[ -f $package/index.cjs ]] && command -v node >/dev/null; then
  read -r NODE_SECONDS _ NODE_FLOOR < <(node --expose-gc bench/npm_bench.mjs "$package")
fi
export NODE_SECONDS NODE_FLOOR

/usr/bin/python3 - <<'PYTHON'
import os, random, resource, subprocess, time

import macbatch

COUNT, RUNS = 10**6, 7
CLI = os.environ["MACBATCH_CLI"]


def best(work):
    """The least processor time of RUNS runs of work(), in seconds."""
    times = []
    for _ in range(RUNS):
        started = time.process_time()
        work()
        times.append(time.process_time() - started)
    return min(times)


def child_best(command):
    """The same for a program whose standard output is a pipe this process reads to the end."""
    times = []
    for _ in range(RUNS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        with subprocess.Popen(command, stdout=subprocess.PIPE) as child:
            while child.stdout.read(1 << 20):
                pass
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return min(times)


def pure_python(count):
    """What a test suite writes without macbatch: 48 random bits, a set against repeats."""
    seen, made = set(), []
    while len(made) < count:
        value = random.getrandbits(48)
        if value in seen:
            continue
        seen.add(value)
        made.append(":".join(f"{octet:02X}" for octet in value.to_bytes(6, "big")))
    return made


assert macbatch.batch(1000, seed=1) == subprocess.run([CLI, "-n", "1000", "--seed", "1"], capture_output=True,
                                                       check=True).stdout.decode().split()
cli_seconds = child_best([CLI, "-n", str(COUNT)])
module_seconds = best(lambda: macbatch.batch(COUNT))
iterator_seconds = best(lambda: sum(1 for _ in macbatch.addresses(COUNT)))
pure_seconds = best(lambda: pure_python(COUNT))
# The floor under the module: the same million str made and listed with next to nothing drawn
# (one address, which may repeat). No module that hands out str objects makes them for less.
strings_seconds = best(lambda: macbatch.batch(COUNT, pool=["00:11:22:33:44:55/48"], distinct=False, seed=1))
print(f"processor seconds for {COUNT} addresses, best of {RUNS}")
print(f"  macbatch-cli -n {COUNT} to a pipe          {cli_seconds:7.3f}")
print(f"  macbatch.batch(10**6)                       {module_seconds:7.3f}   {module_seconds / cli_seconds:5.2f}x the CLI (target <= 3)")
print(f"  macbatch.addresses(10**6), iterated         {iterator_seconds:7.3f}   {iterator_seconds / cli_seconds:5.2f}x the CLI")
print(f"  pure Python: getrandbits(48), a set         {pure_seconds:7.3f}   {pure_seconds / module_seconds:5.1f}x macbatch.batch (target >= 20)")
print(f"  floor: a million str, nothing drawn        {strings_seconds:7.3f}   pure Python {pure_seconds / strings_seconds:5.1f}x it at most")
if os.environ.get("NODE_SECONDS"):
    node_seconds = float(os.environ["NODE_SECONDS"])
    print(f"  Node.js: createMacbatch(), batch(1000000)   {node_seconds:7.3f}   {node_seconds / cli_seconds:5.2f}x the CLI (target <= 3)")
    # Making the million strings alone, from text already made, in the cheapest way found (split(),
    # JSON.parse() and a string from each address's bytes all cost more): the floor under any module
    # that returns JavaScript strings, before anything is drawn.
    strings_floor = float(os.environ["NODE_FLOOR"])
    print(f"  floor: a million strings cut from text      {strings_floor:7.3f}   {strings_floor / cli_seconds:5.2f}x the CLI")
    node_floor = cli_seconds + strings_floor
    print(f"  floor: the CLI + decoding and cutting text  {node_floor:7.3f}   {node_floor / cli_seconds:5.2f}x the CLI")
else:
    print("  Node.js: no npm package (cmake --preset web && cmake --build --preset web) or no node")
PYTHON
