#!/usr/bin/env python3
"""macbatch-cli registry update, info and changes, driven as a user would, against registry_server.py.

Usage (under registry_server.py): cli_update_test.py MACBATCH_CLI FIXTURE_DIR
"""

import json
import os
import pty
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

CLI = None
FIXTURE = None
SERVER = os.environ.get("MACBATCH_TEST_SERVER", "")
HEADER = "Registry,Assignment,Organization Name,Organization Address\n"


class UserCopyCase(unittest.TestCase):
    """A user data folder of the test's own, holding the fixture as the updated copy."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="macbatch-update-")
        self.copy = os.path.join(self.home, "macbatch", "registry")
        shutil.copytree(FIXTURE, self.copy)
        self.environment = dict(os.environ, XDG_DATA_HOME=self.home, HOME=self.home)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def cli(self, *arguments):
        return subprocess.run([CLI, *arguments], env=self.environment, capture_output=True, text=True, timeout=60)

    def vendor_of(self, address):
        result = self.cli("--lookup", address)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return result.stdout.rstrip("\n").split("\t", 1)[1]


class RegistryUpdateCommand(UserCopyCase):

    def test_a_good_update_switches_lookups_and_says_one_line_a_file(self):
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "Old Vendor 1")
        result = self.cli("registry", "update", "--from", SERVER + "/new")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual([line.split(":")[0] for line in lines[:5]],
                         ["oui.csv", "mam.csv", "oui36.csv", "iab.csv", "cid.csv"])
        self.assertEqual(lines[5], "Updated the registry in " + self.copy)
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "New Vendor 1")
        self.assertEqual(self.vendor_of("00:00:0A:12:34:56"), 'Acme, Inc. "Blue" (Shenzhen), Ltd')
        again = self.cli("registry", "update", "--from", SERVER + "/new")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("is up to date", again.stdout)
        info = self.cli("registry", "info")
        self.assertEqual(info.stdout.splitlines()[:2], ["copy: updated", "folder: " + self.copy])
        self.assertRegex(info.stdout, r"oui.csv +2026-06-03 +12 assignments")  # the server's Last-Modified

    def test_on_a_terminal_each_file_is_drawn_in_place(self):
        controller, terminal = pty.openpty()
        process = subprocess.Popen([CLI, "registry", "update", "--from", SERVER + "/new"], env=self.environment,
                                   stdout=terminal, stderr=subprocess.PIPE)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's other end has closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        self.assertEqual(process.wait(timeout=60), 0, process.stderr.read())
        process.stderr.close()
        text = shown.decode()
        self.assertIn("\roui.csv: ", text)
        self.assertIn("\r\x1b[Koui.csv: ", text)  # the progress line is cleared for the file's own line
        self.assertIn("Updated the registry in", text)

    def test_a_failure_keeps_the_copy_and_exits_1_with_the_cause(self):
        for scenario, cause in [("half", "oui.csv: 6 rows, fewer than 90 %"),
                                ("down", "HTTP 503 Service Unavailable")]:
            with self.subTest(scenario):
                result = self.cli("registry", "update", "--from", SERVER + "/" + scenario)
                self.assertEqual(result.returncode, 1)
                self.assertIn(cause, result.stderr)
                self.assertIn("the copy in use stays", result.stderr)
                self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "Old Vendor 1")
            if scenario == "half":
                forced = self.cli("registry", "update", "--force", "--from", SERVER + "/half")
                self.assertEqual(forced.returncode, 0, forced.stderr)
                shutil.rmtree(self.copy)
                shutil.copytree(FIXTURE, self.copy)

    def test_from_takes_a_scheme_in_any_case_and_refuses_other_schemes(self):
        upper = self.cli("registry", "update", "--from", SERVER.replace("http://", "HTTP://") + "/new")
        self.assertEqual(upper.returncode, 0, upper.stderr)
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "New Vendor 1")
        for source in ["ftp://127.0.0.1/registry", "file://" + FIXTURE, "FILE://" + FIXTURE, "gopher://x/\x1b[2J"]:
            with self.subTest(source):
                result = self.cli("registry", "update", "--from", source)
                self.assertEqual(result.returncode, 2)
                self.assertIn("only http and https addresses, or a folder, are sources", result.stderr)
                self.assertNotIn("\x1b", result.stderr)

    def test_an_unwritable_data_folder_is_named_with_its_cause_before_any_download(self):
        data = os.path.join(self.home, "macbatch")
        hits = SERVER + "/hits/new/oui.csv"
        asked = urllib.request.urlopen(hits).read()
        command = [CLI, "registry", "update", "--from", SERVER + "/new"]
        if os.geteuid() == 0:  # root writes anywhere: an ordinary user is refused the folder
            os.chmod(self.home, 0o755)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        else:
            os.chmod(data, 0o555)
        try:
            result = subprocess.run(command, env=self.environment, capture_output=True, text=True, timeout=60)
        finally:
            os.chmod(data, 0o755)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, re.escape(data) + r"[^\n]*: cannot be \w+ \(Permission denied\)")
        self.assertEqual(urllib.request.urlopen(hits).read(), asked)
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "Old Vendor 1")

    def test_https_is_trusted_by_ssl_cert_file_and_never_left_for_http(self):
        # A TLS server of the test's own, with a certificate made for it: one path serves the new
        # edition (so the certificate is trusted), every other redirects to plain http.
        import http.server
        import ssl
        folder = tempfile.mkdtemp(prefix="macbatch-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        certificate, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                name = self.path.rsplit("/", 1)[-1]
                if self.path.startswith("/secure/"):
                    asked = urllib.request.Request(SERVER + "/new/" + name, headers={"User-Agent": "macbatch/test"})
                    with urllib.request.urlopen(asked) as plain:
                        body = plain.read()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                else:
                    self.send_response(301)
                    self.send_header("Location", SERVER + "/new/" + name)
                    self.send_header("Content-Length", "0")
                    self.end_headers()

            def log_message(self, *arguments):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.shutdown)
        address = "https://127.0.0.1:%d" % server.server_address[1]
        self.environment["SSL_CERT_FILE"] = certificate

        downgraded = self.cli("registry", "update", "--from", address + "/plain")
        self.assertEqual(downgraded.returncode, 1)
        self.assertIn("a redirect away from https is refused", downgraded.stderr)
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "Old Vendor 1")
        secure = self.cli("registry", "update", "--from", address + "/secure")
        self.assertEqual(secure.returncode, 0, secure.stderr)
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "New Vendor 1")

    def test_an_unwritable_copy_folder_is_named_before_any_download(self):
        # The folder beside it may be written (the lock goes there), the copy's own not.
        hits = SERVER + "/hits/new/oui.csv"
        asked = urllib.request.urlopen(hits).read()
        command = [CLI, "registry", "update", "--from", SERVER + "/new"]
        if os.geteuid() == 0:
            os.chmod(self.home, 0o755)
            os.chown(os.path.dirname(self.copy), 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        os.chmod(self.copy, 0o555)
        try:
            result = subprocess.run(command, env=self.environment, capture_output=True, text=True, timeout=60)
        finally:
            os.chmod(self.copy, 0o755)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, re.escape(self.copy) + r": cannot be written \(Permission denied\)")
        self.assertEqual(urllib.request.urlopen(hits).read(), asked)

    def test_an_unreadable_copy_is_named_and_the_next_one_used(self):
        with open(os.path.join(self.copy, "mam.csv"), "w") as broken:
            broken.write(HEADER + "MA-M,nonsense,X,Y\n")
        result = self.cli("--lookup", "00:00:0C:00:00:00")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("warning: the updated registry copy in " + self.copy, result.stderr)
        self.assertIn("mam.csv:2:", result.stderr)
        self.assertEqual(result.stdout, "00:00:0C:00:00:00\tCisco Systems, Inc\n")

    def test_a_run_killed_at_any_moment_leaves_a_complete_copy(self):
        # Two editions large enough that an update takes a while; each run is killed at a random
        # moment, and lookups must then give one edition or the other, never an error or "unknown".
        editions = []
        for edition in ("First", "Second"):
            folder = os.path.join(self.home, edition)
            os.mkdir(folder)
            for name, kind, digits in [("oui.csv", "MA-L", 6), ("mam.csv", "MA-M", 7),
                                       ("oui36.csv", "MA-S", 9), ("iab.csv", "IAB", 9)]:
                with open(os.path.join(folder, name), "w") as out:
                    out.write(HEADER)
                    for row in range(20000 if kind == "MA-L" else 2000):
                        out.write(f'{kind},{row:0{digits}X},"{edition} Maker {row}, Ltd.",Street\n')
            editions.append(folder)
        started = time.monotonic()
        self.assertEqual(self.cli("registry", "update", "--force", "--from", editions[0]).returncode, 0)
        duration = time.monotonic() - started
        generator = random.Random(17)
        for attempt in range(8):
            process = subprocess.Popen([CLI, "registry", "update", "--from", editions[(attempt + 1) % 2]],
                                       env=self.environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(generator.uniform(0, duration))
            process.send_signal(signal.SIGKILL)
            process.wait()
            vendor = self.vendor_of("00:10:00:00:00:00")
            self.assertIn(vendor, ("First Maker 4096, Ltd.", "Second Maker 4096, Ltd."))


TIMESTAMP = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"


class WhatAnUpdateChanged(UserCopyCase):
    """The summary, the list kept with the edition, the dates of update and check, and the CID list."""

    def test_an_update_sums_up_its_changes_and_registry_changes_lists_them_after(self):
        result = self.cli("registry", "update", "--from", SERVER + "/new")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[-2:],
                         ["MA-L: 1 new, 0 withdrawn, 10 renamed", "CID: 2 new, 0 withdrawn, 0 renamed"])
        listed = self.cli("registry", "changes")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        lines = listed.stdout.splitlines()
        self.assertEqual(len(lines), 13)
        self.assertIn("MA-L\trenamed\t00:00:01:00:00:00/24\tNew Vendor 1\tOld Vendor 1", lines)
        self.assertIn('MA-L\tnew\t00:00:0A:00:00:00/24\tAcme, Inc. "Blue" (Shenzhen), Ltd', lines)
        self.assertIn("CID\tnew\t1A:2B:3C:00:00:00/24\tSecond CID, Ltd", lines)
        as_json = json.loads(self.cli("registry", "changes", "--json").stdout)
        self.assertRegex(as_json["updated"], TIMESTAMP)
        self.assertEqual(len(as_json["changes"]), 13)
        self.assertIn({"registry": "MA-L", "change": "renamed", "block": "00:00:01:00:00:00/24",
                       "organisation": "New Vendor 1", "previous": "Old Vendor 1"}, as_json["changes"])
        info = self.cli("registry", "info").stdout
        updated = re.search(r"^last update: (" + TIMESTAMP + ")$", info, re.M).group(1)
        self.assertRegex(info, r"cid.csv +2026-06-03 +2 assignments")

        # Nothing new: no summary, the same list, the update's date kept and the check dated anew.
        time.sleep(1.1)
        again = self.cli("registry", "update", "--from", SERVER + "/new")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.splitlines()[-1], "The registry in " + self.copy + " is up to date")
        self.assertEqual(self.cli("registry", "changes").stdout, listed.stdout)
        output = os.path.join(self.home, "changes.txt")
        self.assertEqual(self.cli("registry", "changes", "-o", output).returncode, 0)
        with open(output) as written:
            self.assertEqual(written.read(), listed.stdout)
        info = self.cli("registry", "info").stdout
        self.assertIn("last update: " + updated + "\n", info)
        checked = re.search(r"^last check: (" + TIMESTAMP + ")$", info, re.M).group(1)
        self.assertGreater(checked, updated)

    def test_a_copy_no_update_wrote_has_no_changes_to_show(self):
        result = self.cli("registry", "changes")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("registry changes: the updated registry copy was made by no update that kept its changes",
                      result.stderr)
        info = self.cli("registry", "info").stdout
        self.assertIn("cid.csv    none: this copy has no CID list\n", info)
        self.assertIn("last update: none recorded\nlast check: none recorded\n", info)

    def test_stored_words_changed_by_hand_are_shown_escaped_or_refused(self):
        self.assertEqual(self.cli("registry", "update", "--from", SERVER + "/new").returncode, 0)
        with open(os.path.join(self.copy, "current")) as pointer:
            edition = os.path.join(self.copy, pointer.read().strip())
        with open(os.path.join(edition, "changes.tsv"), "w") as changes:
            changes.write("MA-L\tnew\t000000\tEvil \x1b[2J Ltd\n")
        with open(os.path.join(edition, "updated-at"), "w") as updated:
            updated.write("\x1b]0;title\x07\n")
        listed = self.cli("registry", "changes")
        self.assertEqual(listed.stdout, "MA-L\tnew\t00:00:00:00:00:00/24\tEvil \\x1B[2J Ltd\n")
        self.assertIn("last update: \\x1B]0;title\\x07\n", self.cli("registry", "info").stdout)
        with open(os.path.join(edition, "changes.tsv"), "w") as changes:
            changes.write("MA-L\tnew\t0000\tShort\n")
        broken = self.cli("registry", "changes", "--json")
        self.assertEqual(broken.returncode, 1)
        self.assertEqual(broken.stdout, "")
        self.assertIn("changes.tsv: line 1: the assignment is not the registry's number of hex digits", broken.stderr)

    def test_a_missing_cid_list_is_passed_over_only_while_the_copy_in_use_has_none(self):
        passed_over = "; the copy in use has no CID list, so the update goes on without one"
        kept = "; the copy in use stays"
        for scenario, status, said in [("nocid", 0, "/nocid/cid.csv: HTTP 404 Not Found: No such file" + passed_over),
                                       ("badcid", 0, "cid.csv:3: the registry is 'MA-L', not CID" + passed_over),
                                       ("new", 0, ""),
                                       ("nocid", 1, "/nocid/cid.csv: HTTP 404 Not Found: No such file" + kept),
                                       ("badcid", 1, "cid.csv:3: the registry is 'MA-L', not CID" + kept)]:
            with self.subTest(scenario=scenario, status=status):
                result = self.cli("registry", "update", "--from", SERVER + "/" + scenario)
                self.assertEqual(result.returncode, status, result.stderr)
                if said:
                    self.assertIn(said, result.stderr)
                else:
                    self.assertEqual(result.stderr, "")
                self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "New Vendor 1")
        self.assertRegex(self.cli("registry", "info").stdout, r"cid.csv +2026-06-03 +2 assignments")


def write_edition(folder, edition, rows):
    """Four files whose every name says which edition they belong to."""
    os.makedirs(folder, exist_ok=True)
    for name, kind, digits in [("oui.csv", "MA-L", 6), ("mam.csv", "MA-M", 7),
                               ("oui36.csv", "MA-S", 9), ("iab.csv", "IAB", 9)]:
        with open(os.path.join(folder, name), "w") as out:
            out.write(HEADER)
            for row in range(rows if kind in ("MA-L", "MA-M") else 200):
                out.write(f'{kind},{row + 0x1000000 if kind == "MA-M" else row:0{digits}X},"{edition} Maker {row}",Street\n')


class TheCopyInUse(UserCopyCase):
    """What runs beside updates, and a copy holding what is not a file, may see."""

    def test_lookups_beside_alternating_updates_read_one_edition_each(self):
        editions = [os.path.join(self.home, name) for name in ("First", "Second")]
        for folder in editions:
            write_edition(folder, os.path.basename(folder), 20000)
        self.assertEqual(self.cli("registry", "update", "--force", "--from", editions[0]).returncode, 0)
        stop = threading.Event()
        failures = []

        def update_in_turn():
            turn = 1
            while not stop.is_set():
                done = self.cli("registry", "update", "--force", "--from", editions[turn % 2])
                if done.returncode != 0:
                    failures.append(done.stderr)
                turn += 1

        updater = threading.Thread(target=update_in_turn)
        updater.start()
        try:
            for _ in range(40):
                # 00:10:00 is row 4096 of MA-L; 10:00:00:0 is row 0 of MA-M: both name their edition.
                result = self.cli("--lookup", "00:10:00:00:00:00", "10:00:00:00:00:00")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                makers = {line.split("\t")[1].split(" ")[0] for line in result.stdout.splitlines()}
                self.assertEqual(len(makers), 1, result.stdout)
        finally:
            stop.set()
            updater.join()
        self.assertEqual(failures, [])

    def test_four_updates_at_once_all_finish(self):
        processes = [subprocess.Popen([CLI, "registry", "update", "--from", SERVER + "/new"], env=self.environment,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                     for _ in range(4)]
        outcomes = [process.communicate(timeout=120) for process in processes]
        for process, (out, err) in zip(processes, outcomes):
            self.assertEqual(process.returncode, 0, err)
        finals = sorted(next(line for line in out.splitlines() if " registry in " in line).split(" in ")[0]
                        for out, _ in outcomes)
        self.assertEqual(finals, ["The registry"] * 3 + ["Updated the registry"])
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.copy))), ["registry", "registry.lock"])
        self.assertEqual(self.vendor_of("00:00:01:00:00:00"), "New Vendor 1")

    def test_a_pipe_or_a_device_in_a_copy_is_never_waited_on(self):
        os.remove(os.path.join(self.copy, "iab.csv"))
        os.mkfifo(os.path.join(self.copy, "iab.csv"))
        for arguments, status in [(["--local", "-n", "1"], 0), (["-n", "1", "--oui", "00:00:01"], 0),
                                  (["--lookup", "00:00:0C:00:00:00"], 0), (["registry", "info"], 0),
                                  (["registry", "update", "--force", "--from", SERVER + "/new"], 0)]:
            with self.subTest(arguments):
                result = self.cli(*arguments)  # a hang fails by the timeout
                self.assertEqual(result.returncode, status, result.stderr)
                if arguments[0] != "--local":
                    self.assertIn("iab.csv: is not a regular file", result.stderr + result.stdout)
        given = os.path.join(self.home, "given")
        os.mkdir(given)
        for name in ("oui.csv", "mam.csv", "oui36.csv"):
            shutil.copy(os.path.join(FIXTURE, name), given)
        for make in (os.mkfifo, lambda path: os.symlink("/dev/zero", path)):
            target = os.path.join(given, "iab.csv")
            if os.path.lexists(target):
                os.remove(target)
            make(target)
            result = self.cli("--registry", given, "--lookup", "00:00:0C:00:00:00")
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr.strip(), f"macbatch-cli: error: --registry: {target}: is not a regular file")


def main():
    global CLI, FIXTURE
    CLI, FIXTURE = sys.argv[1], sys.argv[2]
    if not SERVER:
        sys.stderr.write("run under registry_server.py\n")
        return 2
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
