#!/usr/bin/python3
"""Times a million distinct addresses made in the web page against macbatch-cli.

Usage: /usr/bin/python3 bench/web_bench.py build/web/macbatch.html build/bench/src/cli/macbatch-cli

The page runs in headless Chromium from file://, as a user opens it; its time
is from the click on Generate to the batch in view (drawn in the worker,
printed, handed to the page), measured by the page itself, with the worker's
share. macbatch-cli (a Release build) writes the same count to /dev/null. Each
side's best of five runs is printed side by side (wall-clock time; the native
program's processor time too, which other work on the machine disturbs less),
with the size of the single-file page.
Targets: the page within three times the native time, the file under 3 MB.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402

COUNT = 1_000_000
RUNS = 5


def native_seconds(cli):
    """The best of the runs' wall-clock and processor (user + system) seconds."""
    best_wall = best_cpu = None
    for _ in range(RUNS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        started = time.perf_counter()
        subprocess.run([cli, "-n", str(COUNT)], stdout=subprocess.DEVNULL, check=True)
        wall = time.perf_counter() - started
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu


def page_seconds(page_path):
    page_test.PAGE = page_path
    folder = tempfile.mkdtemp(prefix="macbatch-web-bench-")
    driver = page_test.start_browser("en-US", folder)
    try:
        page = page_test.Page(driver, folder)
        page.set_text("Count", str(COUNT))
        best = None
        for _ in range(RUNS):
            page.generate(seconds=120)
            elapsed = float(driver.execute_script("return document.body.dataset.lastBatchMs")) / 1000
            if best is None or elapsed < best:
                best = elapsed
                parts = json.loads(driver.execute_script("return document.body.dataset.lastBatchParts"))
        return best, parts
    finally:
        driver.quit()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page_path, cli = sys.argv[1], sys.argv[2]
    native, native_cpu = native_seconds(cli)
    in_page, parts = page_seconds(page_path)
    size = os.path.getsize(page_path)
    print(f"{COUNT:,} distinct addresses, best of {RUNS}:")
    print(f"  macbatch-cli (native)   {native:8.3f} s   ({native_cpu:.3f} s of processor time)")
    print(f"  web page (WebAssembly)  {in_page:8.3f} s   {in_page / native:5.1f} x native   (target: within 3 x)")
    print("    of which in the worker: " + ", ".join(f"{name} {ms / 1000:.3f} s" for name, ms in parts.items()))
    print(f"  single file {page_path}: {size / 1e6:.2f} MB   (target: under 3 MB)")


if __name__ == "__main__":
    main()
