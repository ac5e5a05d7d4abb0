#!/usr/bin/env python3
"""Puts the web page together, as one file and as separate files for hosting.

Usage: inline_web.py --page web/ --module build/.../macbatch.js
                     --single build/web/macbatch.html --site build/web/site

The single file holds the style, the scripts, the worker and the WebAssembly
(base64) inline, so that it works when opened from disk with no network. The
worker's text (module, WebAssembly, worker.js) stands in a script block of type
text/plain that the page turns into a blob for the worker.
"""

import argparse
import base64
import pathlib
import shutil


def script_text(text):
    """`text` safe inside a script element: nothing in it can close the element."""
    return text.replace("</script", "<\\/script").replace("<!--", "<\\!--")


def replace_once(page, old, new):
    if page.count(old) != 1:
        raise SystemExit(f"inline_web.py: expected {old!r} once in index.html")
    return page.replace(old, new)


def single_file(page_dir, module):
    page = (page_dir / "index.html").read_text(encoding="utf-8")
    read = lambda name: (page_dir / name).read_text(encoding="utf-8")
    wasm = base64.b64encode(module.with_suffix(".wasm").read_bytes()).decode("ascii")
    worker = "\n".join([
        module.read_text(encoding="utf-8"),
        f'self.macbatchWasmBase64 = "{wasm}";',
        read("worker.js"),
    ])
    page = replace_once(page, '<link rel="stylesheet" href="style.css">', f"<style>\n{read('style.css')}</style>")
    page = replace_once(page, '<script src="texts.js"></script>',
                        '<script type="text/plain" id="macbatch-worker">\n' + script_text(worker) +
                        "\n</script>\n<script>\n" + script_text(read("texts.js")) + "</script>")
    page = replace_once(page, '<script src="page.js"></script>',
                        "<script>\n" + script_text(read("page.js")) + "</script>")
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", type=pathlib.Path, required=True, help="the folder of index.html and the rest")
    parser.add_argument("--module", type=pathlib.Path, required=True, help="emscripten's macbatch.js")
    parser.add_argument("--single", type=pathlib.Path, required=True, help="the one-file page to write")
    parser.add_argument("--site", type=pathlib.Path, required=True, help="the folder of separate files to write")
    arguments = parser.parse_args()

    arguments.single.write_text(single_file(arguments.page, arguments.module), encoding="utf-8")
    arguments.site.mkdir(parents=True, exist_ok=True)
    for name in ["index.html", "style.css", "texts.js", "page.js", "worker.js"]:
        shutil.copyfile(arguments.page / name, arguments.site / name)
    for built in [arguments.module, arguments.module.with_suffix(".wasm")]:
        shutil.copyfile(built, arguments.site / built.name)


if __name__ == "__main__":
    main()
