#!/usr/bin/env python3
"""A registry server on 127.0.0.1 that fails the way registry servers do, for the update tests.

Usage: registry_server.py FIXTURE_DIR COMMAND [ARGS...]

Starts the server on a free port, runs COMMAND with MACBATCH_TEST_SERVER=http://127.0.0.1:PORT in
its environment, stops the server and exits with COMMAND's status.

GET /SCENARIO/FILE serves FILE of the fixture as changed by SCENARIO ("new": the next edition, with
a name full of commas, quotes and a parenthesis; the others break oui.csv, or every file, in one
way each). cid.csv, which the fixture lacks (as Debian's copy does), is CID_TEXT but in "nocid"
(404) and "badcid" (a row of another registry). Any request without a macbatch user agent gets 418, as the IEEE's servers do.
GET /hits/SCENARIO/FILE says how often that file was asked for.
"""

import hashlib
import http.server
import os
import subprocess
import sys
import threading
import time
import zlib

LAST_MODIFIED = "Wed, 03 Jun 2026 10:00:00 GMT"
SCENARIOS = {"nocid", "badcid", "unasked304", "new", "redirect", "busy", "down", "half", "header", "cut", "empty", "truncated", "stall"}
TRICKY_ROW = 'MA-L,00000A,"Acme, Inc. ""Blue"" (Shenzhen), Ltd",1 Road\n'


CID_TEXT = ("Registry,Assignment,Organization Name,Organization Address\n"
            "CID,0AE4B1,Company ID Holder Inc,1 Road\n"
            "CID,1A2B3C,\"Second CID, Ltd\",2 Road\n")


def new_edition(fixture, name, scenario):
    if name == "cid.csv":
        if scenario == "nocid":
            raise OSError("no CID list here")
        return CID_TEXT.replace("CID,1A2B3C", "MA-L,1A2B3C") if scenario == "badcid" else CID_TEXT
    with open(os.path.join(fixture, name), encoding="utf-8") as source:
        text = source.read()
    if name == "oui.csv":
        text = text.replace("Old Vendor", "New Vendor") + TRICKY_ROW
    return text


def oui_rows(text):
    lines = text.splitlines(keepends=True)
    return lines[0], lines[1:]


def changed(scenario, name, text):
    """The body for a file of a scenario, or None for the unchanged new edition."""
    if name != "oui.csv":
        return None
    header, rows = oui_rows(text)
    if scenario == "half":
        return header + "".join(rows[: len(rows) // 2])
    if scenario == "header":
        return "Registry,Assignment,Organization,Address\n" + "".join(rows)
    if scenario == "cut":
        return text[: text.index("Blue")]  # inside the quoted name of the last row
    if scenario == "empty":
        return ""
    return None


# ---- Answers a fetcher must refuse or survive, written byte by byte: cut short, silent, trickling,
# oversized, malformed. Each takes the handler and the file's body; only oui.csv gets them (but for
# "redirect308", which moves every file), the other files come as in "new".

def stall_seconds():
    return float(os.environ.get("MACBATCH_TEST_STALL", "6"))


def send_raw(handler, data):
    handler.wfile.write(data)
    handler.wfile.flush()
    handler.close_connection = True


def unframed_cut(handler, body):
    """No length and no chunks: the connection's end is the body's end, here after the second
    comma of the last row."""
    last = body.rindex(b"MA-L,00000A,")
    send_raw(handler, b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body[: last + len(b"MA-L,00000A,")])


def chunked_cut(handler, body):
    """Chunks for 95 % of the body, then the connection closes without the last, empty chunk."""
    kept = body[: len(body) * 95 // 100]
    chunks = b"".join(b"%x\r\n%s\r\n" % (len(kept[at : at + 100]), kept[at : at + 100])
                      for at in range(0, len(kept), 100))
    send_raw(handler, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks)


def silent(handler, body):
    """Accepts the request and says nothing."""
    time.sleep(stall_seconds())
    handler.close_connection = True


def header_stall(handler, body):
    """Stops inside the headers."""
    send_raw(handler, b"HTTP/1.1 200 OK\r\nContent-Le")
    time.sleep(stall_seconds())


def trickle(handler, body):
    """The whole answer, headers too, a few bytes at a time, each gap well inside a second."""
    answer = b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: %d\r\n\r\n" % len(body) + body
    step = len(answer) // 8 + 1
    for at in range(0, len(answer), step):
        handler.wfile.write(answer[at : at + step])
        handler.wfile.flush()
        time.sleep(0.3)
    handler.close_connection = True


def endless(handler, body):
    """Rows without end, no length given."""
    handler.wfile.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body)
    rows = b"".join(b"MA-L,%06X,Endless Maker,Street\n" % n for n in range(4096))
    try:
        while True:
            handler.wfile.write(rows)
    except OSError:
        pass
    handler.close_connection = True


def bomb(handler, body):
    """A gzip answer of a few hundred kB that expands to 256 MiB of rows, sent as it is packed."""
    handler.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n")
    packer = zlib.compressobj(1, zlib.DEFLATED, 31)
    rows = b"MA-L,000000,Bomb,Street\n" * 65536
    try:
        for part in [body] + [rows] * (256 * 1024 * 1024 // len(rows)):
            packed = packer.compress(part) + packer.flush(zlib.Z_SYNC_FLUSH)
            handler.wfile.write(b"%x\r\n%s\r\n" % (len(packed), packed))
        packed = packer.flush()
        handler.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(packed), packed))
    except OSError:
        pass
    handler.close_connection = True


def status_escape(handler, body):
    """A status line with escape sequences that would retitle a terminal and clear it."""
    words = b"Forbidden\x1b]0;owned\x07\x1b[2J"
    send_raw(handler, b"HTTP/1.1 403 " + words + b"\r\nContent-Length: 0\r\n\r\n")


def empty_reply(handler, body):
    """Closes the connection without a byte."""
    handler.close_connection = True


FAULTY_ANSWERS = {
    "unframed-cut": unframed_cut, "chunked-cut": chunked_cut, "silent": silent, "header-stall": header_stall,
    "trickle": trickle, "endless": endless, "bomb": bomb, "status-escape": status_escape,
    "empty-reply": empty_reply,
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    hits = {}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=(), length=None):
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        if parts[0] == "hits":
            count = self.hits.get("/" + "/".join(parts[1:]), 0)
            self.answer(200, str(count).encode())
            return
        with self.lock:
            self.hits[self.path] = self.hits.get(self.path, 0) + 1
            hit = self.hits[self.path]
        if not self.headers.get("User-Agent", "").startswith("macbatch/"):
            self.answer(418, b"<html><body>Request Rejected</body></html>", [("Content-Type", "text/html")])
            return
        if len(parts) != 2:
            self.answer(404, b"Not here")
            return
        scenario, name = parts
        if scenario == "redirect308":
            self.answer(308, b"", [("Location", "/new/" + name)])
            return
        if scenario not in SCENARIOS and scenario not in FAULTY_ANSWERS:
            self.answer(404, b"Not here")
            return
        try:
            text = new_edition(self.server.fixture, name, scenario)
        except OSError:
            self.answer(404, b"No such file")
            return
        if name == "oui.csv" and scenario in FAULTY_ANSWERS:
            FAULTY_ANSWERS[scenario](self, text.encode("utf-8"))
            return
        if scenario == "unasked304":  # a cache that answers 304 whatever was asked
            self.send_response(304)
            self.end_headers()
            return
        if scenario == "redirect":
            self.answer(301, b"", [("Location", "/new/" + name)])
            return
        if scenario == "busy" and hit == 1:
            self.answer(429, b"Too many requests", [("Retry-After", "7")])
            return
        if scenario == "down":
            self.answer(503, b"<html><body><h1>Service Unavailable</h1>Back soon</body></html>",
                        [("Content-Type", "text/html")])
            return
        body = changed(scenario, name, text)
        body = (text if body is None else body).encode("utf-8")
        if scenario == "truncated" and name == "oui.csv":
            self.answer(200, body[: len(body) // 2], length=len(body))
            self.close_connection = True
            return
        if scenario == "stall" and name == "oui.csv":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:40])
            self.wfile.flush()
            time.sleep(float(os.environ.get("MACBATCH_TEST_STALL", "6")))
            self.close_connection = True
            return
        etag = '"' + hashlib.sha1(body).hexdigest() + '"'
        validators = [("ETag", etag), ("Last-Modified", LAST_MODIFIED)]
        asked_tag = self.headers.get("If-None-Match")
        asked_date = self.headers.get("If-Modified-Since")
        if asked_tag == etag or (asked_tag is None and asked_date == LAST_MODIFIED):
            self.send_response(304)
            for key, value in validators:
                self.send_header(key, value)
            self.end_headers()
            return
        self.answer(200, body, validators + [("Content-Type", "text/csv")])


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.fixture = argv[1]
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    environment = dict(os.environ, MACBATCH_TEST_SERVER=f"http://127.0.0.1:{server.server_address[1]}")
    try:
        return subprocess.call(argv[2:], env=environment)
    finally:
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
