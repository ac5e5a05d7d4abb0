#!/usr/bin/env python3
"""Puts the npm package together from the web build and packs it with npm.

Usage: npm_package.py --sources npm/ --module build/web/.../macbatch.js --version 1.2.0
                      --stage build/web/npm/package --into build/npm [--npm npm]

The package holds the page's module (emscripten's loader with the page's
interface after it, and macbatch.wasm) twice over, as a CommonJS file for
Node.js and as an ES module for browsers, each followed by the package's
names (programs-api.js) and its entry's few lines; index.mjs gives Node.js's
import the CommonJS one. Writes DIR/macbatch-VERSION.tgz.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import tempfile


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sources", type=pathlib.Path, required=True, help="the npm/ folder")
    parser.add_argument("--module", type=pathlib.Path, required=True, help="emscripten's macbatch.js")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--stage", type=pathlib.Path, required=True, help="a folder to put the package together in")
    parser.add_argument("--into", type=pathlib.Path, required=True, help="the folder of the tarball")
    parser.add_argument("--npm", default="npm")
    arguments = parser.parse_args()

    sources = arguments.sources
    read = lambda path: path.read_text(encoding="utf-8")
    module = read(arguments.module) + "\n" + read(sources / "programs-api.js")

    stage = arguments.stage
    shutil.rmtree(stage, ignore_errors=True)
    stage.mkdir(parents=True)
    (stage / "index.cjs").write_text(module + read(sources / "entry-node.cjs"), encoding="utf-8")
    (stage / "browser.mjs").write_text(module + read(sources / "entry-browser.mjs"), encoding="utf-8")
    for name in ["index.mjs", "index.d.ts", "README.md"]:
        shutil.copyfile(sources / name, stage / name)
    shutil.copyfile(arguments.module.with_suffix(".wasm"), stage / "macbatch.wasm")
    (stage / "package.json").write_text(read(sources / "package.json").replace("@PROJECT_VERSION@", arguments.version),
                                        encoding="utf-8")

    arguments.into.mkdir(parents=True, exist_ok=True)
    # Packing a folder needs no registry: an empty cache of its own and no network keep it so. The
    # tarball is packed beside its place and renamed into it, so that a pack cut short leaves none.
    with tempfile.TemporaryDirectory() as cache, tempfile.TemporaryDirectory(dir=arguments.into) as packed:
        environment = {**os.environ, "npm_config_cache": cache, "npm_config_userconfig": os.devnull,
                       "npm_config_update_notifier": "false",
                       "npm_config_fund": "false", "npm_config_audit": "false"}
        subprocess.run([arguments.npm, "pack", "--offline", "--silent", "--pack-destination",
                        str(pathlib.Path(packed).resolve())], cwd=stage, env=environment, check=True,
                       stdout=subprocess.DEVNULL)
        name = f"macbatch-{arguments.version}.tgz"
        os.replace(pathlib.Path(packed) / name, arguments.into / name)

if __name__ == "__main__":
    main()
