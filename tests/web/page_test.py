#!/usr/bin/python3
"""The web page in a real browser: headless Chromium driven through chromedriver.

Usage: /usr/bin/python3 page_test.py PAGE.html MACBATCH_CLI [SCREENSHOT_FOLDER]

The page is opened from file:// with every network request refused (a proxy on
a closed port, host names that resolve to nothing), as a user opens the saved
file. Batches are made through the labelled controls, downloads are read from a
throw-away folder and seeded ones are compared byte for byte with the
command-line program's output for the same options. Screenshots of both
languages (and of the dark theme) go to SCREENSHOT_FOLDER when one is given.

Debian's python3-selenium is used, so this runs under /usr/bin/python3.
"""

import csv
import functools
import http.server
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

PAGE = CLI = SHOTS = None
ADDRESS = re.compile(r"^[0-9A-F]{2}(?::[0-9A-F]{2}){5}$")
LABELS = ["Count", "Pool", "Vendor", "Prefixes", "Seed", "Shard", "Format", "Lower case", "One per line", "Joined",
          "Separator", "Wrap", "Prefix text", "Suffix text", "Preset", "Template", "Values", "Exclude", "Generate",
          "Copy", "Download", "Look up", "Kind of each address", "Addresses to check", "Files to check", "Check",
          "Output"]


def start_browser(language, folder, loopback=False, scripts=True):
    """Chromium with no way out: only this machine's 127.0.0.1, and that only when `loopback`."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1280,1000", f"--lang={language}",
                 # Nothing leaves the machine: every request goes to a closed port, no name resolves.
                 "--proxy-server=127.0.0.1:9",
                 "--host-resolver-rules=MAP * ~NOTFOUND" + (", EXCLUDE 127.0.0.1" if loopback else "")]:
        options.add_argument(flag)
    options.add_argument(f"--user-data-dir={folder}/profile")
    options.add_experimental_option("prefs", {"intl.accept_languages": language,
                                              "profile.managed_default_content_settings.javascript":
                                                  1 if scripts else 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": f"{folder}/downloads"})
    return driver


def wait_for(condition, seconds=30, what="the page"):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise AssertionError(f"{what} did not happen within {seconds} s")


def cli(*arguments):
    done = subprocess.run([CLI, *arguments], capture_output=True, timeout=120, check=True)
    return done.stdout


def cli_refusal(*arguments):
    """What the command line says on standard error when it refuses the arguments with a usage error."""
    done = subprocess.run([CLI, *arguments], capture_output=True, timeout=60)
    assert done.returncode == 2, (arguments, done)
    return done.stderr.decode()


def cli_check(*arguments, cwd=None):
    """The report of macbatch-cli check, which exits with 1 when it finds a fault."""
    done = subprocess.run([CLI, "check", *arguments], capture_output=True, timeout=60, cwd=cwd)
    assert done.returncode in (0, 1), done
    return done.stdout.decode()


def drop_files(driver, target, files):
    """Drops files {name: text} on `target` as a user drags them from a file manager."""
    driver.execute_script("""
        const drop = new DataTransfer();
        for (const [name, text] of Object.entries(arguments[1])) drop.items.add(new File([text], name, {type: 'text/plain'}));
        arguments[0].dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true, cancelable: true}));""",
                          target, files)


class Page:
    """The page as a user sees it: controls found by their visible labels."""

    def __init__(self, driver, folder, query="?lang=en", url=None):
        self.driver = driver
        self.downloads = pathlib.Path(folder) / "downloads"
        driver.get((url or pathlib.Path(PAGE).resolve().as_uri()) + query)
        wait_for(lambda: driver.execute_script("return document.body.dataset.ready === 'true'"),
                 what="the generator's start")

    def control(self, label):
        """The control whose visible label is `label`; its accessible name must be the same text."""
        found = self.driver.find_elements(By.XPATH, f"//button[normalize-space()='{label}']")
        if not found:
            label_element = self.driver.find_element(By.XPATH, f"//label[normalize-space()='{label}']")
            found = [self.driver.find_element(By.ID, label_element.get_attribute("for"))]
        return found[0]

    def set_text(self, label, text):
        box = self.control(label)
        box.clear()
        if text:
            box.send_keys(text)

    def set_check(self, label, on):
        box = self.control(label)
        if box.is_selected() != on:
            box.click()

    def choose(self, label, visible_text):
        Select(self.control(label)).select_by_visible_text(visible_text)

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def generate(self, seconds=60):
        self.driver.find_element(By.ID, "generate").click()
        self.wait_for_batch(seconds)

    def wait_for_batch(self, seconds=60):
        wait_for(lambda: self.driver.execute_script("return document.body.dataset.busy") == "false", seconds,
                 "the batch")

    def error_beside(self, label, exact=False):
        """The error shown in the same field as the control, or ''; `exact`: its text, spaces and all."""
        box = self.control(label)
        error = box.find_element(By.XPATH, "./ancestor::div[contains(@class,'field')][1]"
                                           "//p[contains(concat(' ', @class, ' '), ' error ')]")
        if not error.is_displayed():
            return ""
        return error.get_attribute("textContent") if exact else error.text

    def view_text(self, view):
        """Every row of a view (output, lookup-result, check-result), the box made tall enough to show them all."""
        return self.driver.execute_script(f"""return (async () => {{
            const box = document.getElementById('{view}');
            const height = box.style.height;
            box.style.height = '200000px';
            box.scrollTop = 0;
            box.dispatchEvent(new Event('scroll'));
            await new Promise(requestAnimationFrame);
            await new Promise(requestAnimationFrame);
            const text = document.getElementById('{view}-rows').textContent;
            box.style.height = height;
            return text;
            }})()""")

    def download(self, file_type):
        for old in self.downloads.glob("*"):
            old.unlink()
        Select(self.control("File type")).select_by_visible_text(file_type)
        self.control("Download").click()

        def finished():
            files = [f for f in self.downloads.glob("*") if not f.name.endswith(".crdownload")]
            return files[0] if files and not list(self.downloads.glob("*.crdownload")) else None

        return wait_for(finished, 60, "the download").read_bytes()

    def screenshot(self, name):
        if SHOTS:
            self.driver.execute_script("window.scrollTo(0, 0)")
            self.driver.save_screenshot(os.path.join(SHOTS, name))

    def settle(self):
        self.driver.get(self.driver.current_url)
        wait_for(lambda: self.driver.execute_script("return document.body.dataset.ready === 'true'"))


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="macbatch-web-")
        cls.driver = start_browser("en-US", cls.folder)

    @classmethod
    def tearDownClass(cls):
        errors = [entry for entry in cls.driver.get_log("browser") if entry["level"] == "SEVERE"]
        cls.driver.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)
        if errors:
            raise AssertionError(f"the console shows errors: {errors}")

    def setUp(self):
        self.page = Page(self.driver, self.folder)

    def test_every_control_is_named_by_its_visible_label(self):
        self.page.choose("Pool", "A vendor (every registry block)")
        names = {}
        for label in LABELS:
            if label == "Prefixes":
                self.page.choose("Pool", "Prefixes")
            control = self.page.control(label)
            names[label] = control.accessible_name
            if label not in ("Output",):
                self.assertTrue(control.is_displayed(), label)
        self.assertEqual(names, {label: label for label in LABELS})

    def test_the_vendor_search_lists_the_matching_blocks(self):
        self.page.choose("Pool", "A vendor (every registry block)")
        self.page.set_text("Vendor", "raspberry")
        blocks = self.driver.find_element(By.ID, "vendor-blocks")
        wait_for(lambda: blocks.text, 10, "the list of blocks")
        expected = cli("--list-vendors", "raspberry").decode().splitlines()
        # Each block as the prefixes field and --block take it.
        full = [re.sub(r"^([0-9A-F:]+)/24\t", r"\1\t", line) for line in expected]
        full = [re.sub(r"^([0-9A-F:]+)/(\d+)", lambda m: m[1] + ":00" * (5 - m[1].count(":")) + "/" + m[2], line)
                for line in full]
        self.assertEqual(blocks.text.split("\n"), [line.replace("\t", " ") for line in full])
        self.assertEqual(self.driver.find_element(By.ID, "vendor-count").text, f"{len(expected)} matching blocks")

    def test_a_batch_of_twenty_through_the_controls_and_the_keyboard(self):
        self.page.generate()
        self.assertEqual(self.page.status(), "Made 20 addresses")
        lines = self.page.driver.find_element(By.ID, "output-rows").text.split("\n")
        self.assertEqual(len(lines), 20)
        self.assertTrue(all(ADDRESS.match(line) for line in lines), lines)
        # Two batches without a seed differ: the browser's generator is used.
        first = self.page.download("Text")
        count = self.page.control("Count")
        count.send_keys(Keys.CONTROL, "a")
        count.send_keys("5", Keys.ENTER)  # Enter in a field makes the batch
        wait_for(lambda: self.page.status() == "Made 5 addresses")
        self.assertNotEqual(self.page.download("Text"), first)
        self.page.control("Copy").click()
        wait_for(lambda: self.page.status() == "Copied 5 MAC addresses")

    def test_a_seeded_batch_is_what_the_command_line_prints(self):
        cases = [
            # (what to set on the page, the file type, the same on the command line)
            (lambda p: None, "Text", ["-n", "20", "--seed", "42"]),
            (lambda p: (p.set_check("Joined", True), p.set_check("Wrap", True)), "Text",
             ["-n", "20", "--seed", "42", "--joined", "--wrap"]),
            (lambda p: (p.set_check("Joined", True), p.set_text("Separator", ";")), "Text",
             ["-n", "20", "--seed", "42", "--joined", ";"]),
            (lambda p: None, "JSON", ["-n", "20", "--seed", "42", "--json"]),
            # JSON holds the addresses alone, whatever the text's layout (as --json refuses --wrap).
            (lambda p: (p.set_check("Joined", True), p.set_check("Wrap", True)), "JSON",
             ["-n", "20", "--seed", "42", "--json"]),
            (lambda p: (p.choose("Pool", "A vendor (every registry block)"), p.set_text("Vendor", "cisco"),
                        p.choose("Format", "AABB.CCDD.EEFF"), p.set_check("Lower case", True)), "Text",
             ["-n", "20", "--seed", "42", "--vendor", "cisco", "--format", "dot", "--lower"]),
            (lambda p: (p.choose("Pool", "Locally administered"), p.choose("Format", "AA-BB-CC-DD-EE-FF")), "JSON",
             ["-n", "20", "--seed", "42", "--local", "--format", "hyphen", "--json"]),
            (lambda p: (p.choose("Pool", "Prefixes"), p.set_text("Prefixes", "00:1B:63, 00:11:22")), "Text",
             ["-n", "20", "--seed", "18446744073709551615", "--oui", "00:1B:63", "--oui", "00:11:22"]),
            (lambda p: p.set_text("Shard", "2/3"), "Text", ["-n", "20", "--seed", "42", "--shard", "2/3"]),
        ]
        for setup, file_type, arguments in cases:
            with self.subTest(arguments=arguments):
                self.page.settle()
                setup(self.page)
                self.page.set_text("Seed", arguments[arguments.index("--seed") + 1])
                self.page.generate()
                expected = cli(*arguments).decode()
                self.assertEqual(self.page.download(file_type).decode(), expected)
                if file_type == "Text":  # the view shows the same text, long lines cut into rows
                    shown = self.driver.find_element(By.ID, "output-rows").get_attribute("textContent")
                    self.assertEqual(shown.replace("\n", ""), expected.replace("\n", ""))
        # CSV, which the command line does not print: the same addresses and organisations.
        self.page.settle()
        self.page.choose("Pool", "A vendor (every registry block)")
        self.page.set_text("Vendor", "co., ltd")  # names with commas, which CSV must quote
        self.page.set_text("Seed", "42")
        self.page.generate()
        rows = list(csv.reader(io.StringIO(self.page.download("CSV").decode(), newline="")))
        expected = [line.split("\t") for line in
                    cli("-n", "20", "--seed", "42", "--vendor", "co., ltd", "--show-vendor").decode().splitlines()]
        self.assertEqual(rows, [["address", "organisation"]] + expected)

    def test_text_for_each_address_is_what_the_command_line_prints(self):
        template = "{n:03} {mac:dot} {vendor:csv} {site}"
        cases = [
            # (what to set on the page, the same on the command line)
            (lambda p: (p.choose("Preset", "routeros-macvlan"), p.set_text("interface", "ether1")),
             ["--preset", "routeros-macvlan", "--set", "interface=ether1"]),
            (lambda p: (p.set_text("Template", template), p.set_text("Values", "site=lab 1"),
                        p.choose("Format", "AA-BB-CC-DD-EE-FF"), p.set_check("Lower case", True)),
             ["--template", template, "--set", "site=lab 1", "--format", "hyphen", "--lower"]),
            (lambda p: (p.set_text("Template", "{i}={mac}\n"), p.set_check("Wrap", True),
                        p.set_text("Prefix text", "begin\n"), p.set_text("Suffix text", "end\n")),
             ["--template", "{i}={mac}\n", "--prefix", "begin\n", "--suffix", "end\n"]),
        ]
        for setup, arguments in cases:
            with self.subTest(arguments=arguments):
                self.page.settle()
                setup(self.page)
                self.page.set_text("Count", "5")
                self.page.set_text("Seed", "42")
                self.page.generate()
                expected = cli("-n", "5", "--seed", "42", *arguments).decode()
                self.assertEqual(self.page.download("Text").decode(), expected)
                shown = self.page.view_text("output")
                self.assertEqual(shown.replace("\n", ""), expected.replace("\n", ""))
        # A preset shows its template, not to be changed; None gives back the template typed before.
        self.page.settle()
        self.page.set_text("Template", "{mac} {n}")
        self.page.choose("Preset", "libvirt")
        self.assertIn("<mac address='{mac:colon}'/>", self.page.control("Template").get_attribute("value"))
        self.assertEqual(self.page.control("Template").get_attribute("readonly"), "true")
        self.assertFalse(self.page.control("Joined").is_enabled())
        self.page.choose("Preset", "None: the addresses alone, or the template below")
        self.assertEqual(self.page.control("Template").get_attribute("value"), "{mac} {n}")
        self.assertIsNone(self.page.control("Template").get_attribute("readonly"))

    def test_a_template_error_names_the_field_and_where_as_the_command_line_does(self):
        cases = [
            # (what to set on the page, the control whose field shows the error, the same on the command line)
            (lambda p: p.set_text("Template", "{mac} {macc}"), "Template", ["--template", "{mac} {macc}"]),
            (lambda p: p.set_text("Template", "a\n{n:03"), "Template", ["--template", "a\n{n:03"]),
            (lambda p: p.set_text("Template", "{mac} {site}"), "Template", ["--template", "{mac} {site}"]),
            (lambda p: (p.set_text("Template", "{mac}"), p.set_text("Values", "site")), "Values",
             ["--template", "{mac}", "--set", "site"]),
            (lambda p: p.choose("Preset", "routeros-macvlan"), "Preset", ["--preset", "routeros-macvlan"]),
        ]
        for setup, beside, arguments in cases:
            with self.subTest(arguments=arguments):
                self.page.settle()
                setup(self.page)
                self.page.control("Generate").click()
                wait_for(lambda: self.page.error_beside(beside), 10, "the error")
                shown = self.page.error_beside(beside, exact=True)
                self.assertIn(shown, cli_refusal(*arguments))
                self.assertEqual(self.page.status(), "Nothing made yet")

    def test_a_registry_block_as_the_pool(self):
        self.page.choose("Pool", "Prefixes")
        self.page.set_text("Prefixes", "00:1B:C5:00:00:00/36")
        self.page.set_text("Count", "4096")
        self.page.generate()
        made = self.page.download("Text").decode().split()
        self.assertEqual(len(set(made)), 4096)
        self.assertTrue(all(address.startswith("00:1B:C5:00:0") for address in made), made[:5])

    def test_the_exclude_list_is_honoured_pasted_or_from_a_file(self):
        expected = cli("-n", "40", "--seed", "5").decode().split()
        excluded = expected[:20]
        listing = pathlib.Path(self.folder) / "in-use.txt"
        listing.write_text("\n".join(excluded[10:]) + "\n")
        self.page.set_text("Count", "40")
        self.page.set_text("Seed", "5")
        self.page.set_text("Exclude", "\n".join(excluded[:10]))
        self.page.control("Exclude file").send_keys(str(listing))
        files = self.driver.find_element(By.ID, "exclude-files")
        wait_for(lambda: "in-use.txt" in files.text)
        self.assertEqual(len(self.page.control("Exclude").get_attribute("value").split()), 10)  # the file stays a file
        # A file dropped on the box is added as well.
        self.driver.execute_script("""
            const drop = new DataTransfer();
            drop.items.add(new File([arguments[1]], 'dropped.txt', {type: 'text/plain'}));
            arguments[0].dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true, cancelable: true}));""",
                                   self.page.control("Exclude"), expected[20] + "\n")
        wait_for(lambda: "dropped.txt" in files.text)
        excluded.append(expected[20])
        self.page.generate()
        made = self.page.download("Text").decode().split()
        self.assertEqual(len(made), 40)
        self.assertFalse(set(made) & set(excluded))
        self.assertNotEqual(made, expected)
        self.assertEqual(len(set(made)), 40)
        listing.write_text("\n".join(excluded) + "\n")
        self.assertEqual(made, cli("-n", "40", "--seed", "5", "--exclude", str(listing)).decode().split())
        # The page's own CSV and JSON downloads are exclude files too, and "Forget the files" drops them.
        saved = {}
        for file_type in ["CSV", "JSON"]:
            saved[file_type] = pathlib.Path(self.folder) / f"batch.{file_type.lower()}"
            saved[file_type].write_bytes(self.page.download(file_type))
        self.page.control("Forget the files").click()
        self.page.set_text("Exclude", "")
        for file_type in ["CSV", "JSON"]:
            self.page.control("Exclude file").send_keys(str(saved[file_type]))
        wait_for(lambda: "batch.json" in files.text)
        self.assertNotIn("in-use.txt", files.text)
        self.page.generate()
        again = self.page.download("Text").decode().split()
        listing.write_text("\n".join(made) + "\n")
        self.assertEqual(again, cli("-n", "40", "--seed", "5", "--exclude", str(listing)).decode().split())
        self.assertFalse(set(again) & set(made))
        # ...also as other tools save them again: the JSON on one line, the CSV quoted, with a mark and CR LF.
        entries = json.loads(saved["JSON"].read_bytes())
        rows = saved["CSV"].read_text().splitlines()
        resaved = {
            "one-line.json": json.dumps(entries).encode(),
            "resaved.csv": ("\ufeff" + "\r\n".join(['"' + '","'.join(row.split(",", 1)) + '"' for row in rows])
                            + "\r\n").encode(),
        }
        for name, content in resaved.items():
            with self.subTest(name):
                (pathlib.Path(self.folder) / name).write_bytes(content)
                self.page.control("Forget the files").click()
                self.page.control("Exclude file").send_keys(str(pathlib.Path(self.folder) / name))
                wait_for(lambda: name in files.text)
                self.page.generate()
                self.assertEqual(self.page.download("Text").decode().split(), again)

    def test_a_large_exclude_file_is_read_as_a_file(self):
        listing = pathlib.Path(self.folder) / "large.txt"
        listing.write_bytes(cli("-n", "300000", "--seed", "9"))
        self.page.control("Exclude file").send_keys(str(listing))
        wait_for(lambda: "large.txt (5,400,000 bytes)" in self.driver.find_element(By.ID, "exclude-files").text)
        self.assertEqual(self.page.control("Exclude").get_attribute("value"), "")
        self.page.set_text("Seed", "9")
        started = time.monotonic()
        self.page.generate(seconds=30)
        print(f"\n  20 made beside a 5.4 MB exclude file in {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertEqual(self.page.download("Text"), cli("-n", "20", "--seed", "9", "--exclude", str(listing)))
        # An error names the file and its line.
        listing.write_text("00:1B:63:84:45:E6\nnonsense\n")
        self.page.control("Forget the files").click()
        self.page.control("Exclude file").send_keys(str(listing))
        self.page.control("Generate").click()
        wait_for(lambda: self.page.error_beside("Exclude"), 10, "the error")
        self.assertEqual(self.page.error_beside("Exclude"), "'large.txt', line 2: 'nonsense' is not an address")

    def test_a_lookup_is_what_the_command_line_prints(self):
        addresses = ["00:1B:63:84:45:E6", "02:00:00:00:00:01", "FF:FF:FF:FF:FF:FF", "00-50-C2-00-10-00"]
        self.page.set_text("Addresses to look up", "\n".join(addresses + ["not-an-address"]))
        self.page.control("Look up").click()
        wait_for(lambda: self.driver.find_element(By.ID, "lookup-count").text)
        # The kind beside each organisation, as --kind prints it, unless unticked.
        self.assertEqual(self.lookup_rows() + "\n", cli("--lookup", "--kind", *addresses).decode())
        self.assertIn("'not-an-address' is not an address", self.page.error_beside("Addresses to look up"))
        self.page.set_check("Kind of each address", False)
        self.page.control("Look up").click()
        wait_for(lambda: self.driver.find_element(By.ID, "lookup-count").text)
        self.assertEqual(self.lookup_rows() + "\n", cli("--lookup", *addresses).decode())
        # A file dropped on the box is looked up after the typed lines, and stays out of the box.
        self.driver.execute_script("""
            const drop = new DataTransfer();
            drop.items.add(new File([arguments[1]], 'dropped.txt', {type: 'text/plain'}));
            arguments[0].dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true, cancelable: true}));""",
                                   self.page.control("Addresses to look up"), "\n".join(addresses[:2]))
        self.page.control("Look up").click()
        wait_for(lambda: self.driver.find_element(By.ID, "lookup-count").text == "7 lines read, 6 answered")
        self.assertEqual(self.lookup_rows() + "\n", cli("--lookup", *addresses, *addresses[:2]).decode())
        self.assertEqual(self.page.control("Addresses to look up").get_attribute("value"),
                         "\n".join(addresses + ["not-an-address"]))

    def lookup_rows(self, where="0"):
        """The rows of the lookup's view in sight with its scroll at `where` (JavaScript, of the box)."""
        return self.driver.execute_script(f"""return (async () => {{
            const box = document.getElementById('lookup-result');
            box.scrollTop = {where};
            box.dispatchEvent(new Event('scroll'));
            await new Promise(requestAnimationFrame);
            await new Promise(requestAnimationFrame);
            return document.getElementById('lookup-result-rows').textContent;
            }})()""")

    def test_a_large_lookup_file_is_answered_into_a_view(self):
        listing = pathlib.Path(self.folder) / "lookup.txt"
        addresses = cli("-n", "300000", "--seed", "11", "--local").decode().splitlines()
        addresses[1000] = "nonsense"
        listing.write_text("\n".join(addresses) + "\n")
        self.page.set_text("Addresses to look up", "00:1B:63:84:45:E6")
        self.page.set_check("Kind of each address", False)
        self.page.control("Look-up file").send_keys(str(listing))
        started = time.monotonic()
        self.page.control("Look up").click()
        count = self.driver.find_element(By.ID, "lookup-count")
        wait_for(lambda: count.text, 60, "the answer")
        print(f"\n  300,001 lines looked up in {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertEqual(count.text, "300,001 lines read, 300,000 answered")
        self.assertEqual(self.page.error_beside("Addresses to look up"),
                         "'lookup.txt', line 1001: 'nonsense' is not an address")
        self.assertEqual(self.page.control("Addresses to look up").get_attribute("value"), "00:1B:63:84:45:E6")
        expected = ("00:1B:63:84:45:E6\tApple, Inc.\n" + "".join(
            f"{address}\tlocally administered\n" for address in addresses if address != "nonsense")).splitlines()
        first = self.lookup_rows().split("\n")
        self.assertEqual(first, expected[:len(first)])
        last = self.lookup_rows("box.scrollHeight").split("\n")
        self.assertEqual(last, expected[-len(last):])

    def check_report(self):
        wait_for(lambda: self.driver.execute_script("return document.body.dataset.checking") == "false", 60,
                 "the check")
        return self.page.view_text("check-result")

    def test_a_pasted_or_dropped_list_is_checked_as_the_command_line_checks_it(self):
        pasted = ["00:1B:63:84:45:E6", "not an address", "01:00:5E:00:00:01", "FF:FF:FF:FF:FF:FF",
                  "00:00:00:00:00:00", "00:00:5E:00:01:07", "02:00:00:00:00:01", "00:1B:63:84:45:E6", ""]
        dropped = "\ufeff00-1b-63-84-45-e6\r\n001B.6300.0001\r\n"  # a mark and CR LF, a repeat across the lists
        folder = pathlib.Path(self.folder)
        (folder / "leases.txt").write_text(dropped, newline="")
        self.page.set_text("Addresses to check", "\n".join(pasted))
        drop_files(self.driver, self.page.control("Addresses to check"), {"leases.txt": dropped})
        wait_for(lambda: "leases.txt" in self.driver.find_element(By.ID, "check-files").text)
        self.page.control("Check").click()
        shown = self.check_report()
        done = subprocess.run([CLI, "check", "-", "leases.txt"], input="\n".join(pasted).encode(), cwd=folder,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 1, done)
        self.assertEqual(shown, done.stdout.decode().rstrip("\n"))
        self.assertEqual(self.driver.find_element(By.ID, "check-summary").text,
                         done.stderr.decode().strip() + ". Faults found: macbatch-cli check would exit with 1")
        # The file alone, after the files are forgotten and one chosen again.
        self.page.control("Forget the files to check").click()
        self.page.set_text("Addresses to check", "")
        self.page.control("Files to check").send_keys(str(folder / "leases.txt"))
        self.page.control("Check").click()
        self.assertEqual(self.check_report(), cli_check("leases.txt", cwd=folder).rstrip("\n"))

    def test_a_large_list_is_checked_while_the_page_stays_responsive(self):
        listing = pathlib.Path(self.folder) / "inventory.txt"
        addresses = cli("-n", "300000", "--seed", "13").decode().splitlines()
        addresses[5000] = addresses[7]
        addresses[200000] = "nonsense"
        listing.write_text("\n".join(addresses) + "\n")
        # How late a 10 ms timer of the page's own runs while the list is being checked.
        self.driver.execute_script("""
            window.lateness = [];
            let last = performance.now();
            window.lateTimer = setInterval(() => {
              const now = performance.now();
              if (document.body.dataset.checking === 'true') window.lateness.push(now - last - 10);
              last = now;
            }, 10);""")
        self.page.control("Files to check").send_keys(str(listing))
        started = time.monotonic()
        self.page.control("Check").click()
        report = self.check_report()
        lateness = self.driver.execute_script("clearInterval(window.lateTimer); return window.lateness")
        print(f"\n  300,000 lines checked in {time.monotonic() - started:.1f} s, the page's timer late by at most "
              f"{max(lateness, default=0):.0f} ms", file=sys.stderr)
        self.assertTrue(lateness, "the page's timer never ran while the list was being checked")
        self.assertLess(max(lateness), 100)
        self.assertEqual(report, cli_check("inventory.txt", cwd=listing.parent).rstrip("\n"))

    def test_errors_stand_beside_the_field_that_caused_them(self):
        cases = [
            # (pool, field label, text, the control whose field shows the error, a piece of the message)
            ("Prefixes", "Prefixes", "00:1B:63 ZZ:00:11", "Prefixes", "'ZZ:00:11' is not a prefix"),
            ("Prefixes", "Prefixes", "01:00:5E", "Prefixes", "'01:00:5E' has the group (multicast) bit set"),
            ("Prefixes", "Count", "16777217", "Count", "the pool holds only 16777216"),
            ("A block", "Count", "4097", "Count", "the pool holds only 4096"),
            ("A vendor (every registry block)", "Vendor", "no such maker qq", "Vendor", "no assignment's organisation"),
            ("Prefixes", "Prefixes", "00:1B:C5:00:08:00/36", "Prefixes", "the bits past the prefix length must be zero"),
            # The blocks --block takes, and only those.
            ("Prefixes", "Prefixes", "00:55:DA:5/28", "Prefixes", "'00:55:DA:5/28' does not start with a MAC address"),
            ("Prefixes", "Prefixes", "00:1B:63 nonsense", "Prefixes",
             "'nonsense' is not a prefix (XX:XX:XX) or a block (ADDRESS/LEN or FIRST..LAST)"),
            ("The window's vendor table", "Exclude", "00:1B:63:84:45:E6\nnonsense", "Exclude", "line 2"),
            ("The window's vendor table", "Seed", "-1", "Seed", "'-1' is not a whole number"),
            ("The window's vendor table", "Shard", "3/2", "Shard", "'3/2'"),
            ("The window's vendor table", "Shard", "1/2", "Shard", "seed"),  # no seed, no shard
            ("The window's vendor table", "Count", "20 addresses", "Count", "is not a whole number"),
        ]
        for pool, label, text, beside, message in cases:
            with self.subTest(label=label, text=text):
                self.page.settle()
                self.page.choose("Pool", "Prefixes" if pool == "A block" else pool)
                if pool == "A block":  # a registry block of 4096 addresses, as the vendor search lists it
                    self.page.set_text("Prefixes", "00:1B:C5:00:00:00/36")
                elif pool == "Prefixes" and label != "Prefixes":
                    self.page.set_text("Prefixes", "00:1B:63")
                self.page.set_text(label, text)
                self.page.control("Generate").click()
                wait_for(lambda: self.page.error_beside(beside), 10, "the error")
                self.assertIn(message, self.page.error_beside(beside))
                self.assertEqual(self.page.control(beside).get_attribute("aria-invalid"), "true")
                self.assertEqual(self.page.status(), "Nothing made yet")
        # A good batch clears the error.
        self.page.set_text("Count", "3")
        self.page.generate()
        self.assertEqual(self.page.error_beside("Count"), "")

    def test_after_a_failed_generate_copy_and_every_download_hold_the_batch_in_view(self):
        self.page.set_text("Seed", "42")
        self.page.generate()
        failures = [
            (lambda p: p.set_text("Count", "abc"), "'abc' is not a whole number"),
            # More text than the page holds: refused before the draw, not a generator that runs out of memory.
            (lambda p: (p.set_text("Count", "16777216"), p.set_check("Joined", True), p.set_text("Separator", "-" * 60)),
             "the batch would be 1291845632 bytes of text; the page shows at most 1073741824 at once"),
            # A template's text, whose length is known only as it is made: refused by what it makes at least.
            (lambda p: p.set_text("Template", "x" * 70 + " {mac}"),
             f"the batch would be at least {16777216 * 89} bytes of text; the page shows at most 1073741824"),
        ]
        for setup, message in failures:
            setup(self.page)
            self.page.control("Generate").click()
            wait_for(lambda: self.page.error_beside("Count"), 10, "the error")
            self.assertIn(message, self.page.error_beside("Count"))
            self.assertEqual(self.page.status(), "Made 20 addresses")
            self.page.set_check("One per line", True)
            for file_type, arguments in [("JSON", ["--json"]), ("CSV", None), ("Text", [])]:
                with self.subTest(message=message, file_type=file_type):
                    saved = self.page.download(file_type)
                    if arguments is not None:
                        self.assertEqual(saved, cli("-n", "20", "--seed", "42", *arguments))
                    else:
                        self.assertEqual(len(saved.decode().split("\r\n")), 22)
        # Download pressed while the next batch is being made saves the batch in view.
        self.page.set_text("Template", "")
        self.page.set_text("Count", "1000000")
        Select(self.page.control("File type")).select_by_visible_text("JSON")
        for old in self.page.downloads.glob("*"):
            old.unlink()
        self.driver.execute_script("arguments[0].click(); arguments[1].click()",
                                   self.page.control("Generate"), self.page.control("Download"))
        self.page.wait_for_batch()
        self.assertEqual(self.page.status(), "Made 1,000,000 addresses")
        saved = wait_for(lambda: [f for f in self.page.downloads.glob("*.json")], 30, "the download")
        wait_for(lambda: not list(self.page.downloads.glob("*.crdownload")), 30, "the download's end")
        self.assertEqual(saved[0].read_bytes(), cli("-n", "20", "--seed", "42", "--json"))

    def test_the_joined_view_wraps_between_addresses(self):
        entry = r"[0-9A-F]{2}(?::[0-9A-F]{2}){5}"
        for separator in ["; ", "<" + "-" * 150 + ">"]:
            with self.subTest(separator=separator):
                self.page.settle()
                self.page.set_check("Joined", True)
                self.page.set_text("Separator", separator)
                self.page.set_text("Count", "500")
                self.page.generate()
                rows = self.driver.execute_script("""return (async () => {
                    const box = document.getElementById('output');
                    const rows = [];
                    for (let top = 0; top < box.scrollHeight; top += box.clientHeight) {
                      box.scrollTop = top;
                      box.dispatchEvent(new Event('scroll'));
                      await new Promise(requestAnimationFrame);
                      rows.push(...document.getElementById('output-rows').textContent.split('\\n'));
                    }
                    return rows;
                    })()""")
                whole = re.compile(f"^({entry}{re.escape(separator)})*({entry})?$")
                self.assertTrue(all(whole.match(row) for row in rows), [r for r in rows if not whole.match(r)][:3])
                self.assertTrue(any(len(row) > 17 + len(separator) for row in rows) or len(separator) > 100)

    def test_copy_past_the_longest_text_leaves_the_clipboard_as_it_was(self):
        self.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.driver.execute_script("return navigator.clipboard.writeText('held before')")
        self.page.set_check("Joined", True)
        self.page.set_text("Separator", "," * 170)  # 3,000,000 entries of 187 characters: past 536,870,888
        self.page.set_text("Count", "3000000")
        self.page.generate()
        self.page.control("Copy").click()
        wait_for(lambda: self.page.status().startswith("Not copied"), 60, "the refusal")
        self.assertIn("561,000,000 bytes", self.page.status())
        self.assertEqual(self.driver.execute_script("return navigator.clipboard.readText()"), "held before")

    def test_when_the_clipboard_refuses_the_fallback_is_refused_above_what_it_holds(self):
        self.driver.execute_script(
            "navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'))")
        self.page.set_text("Count", "100000")
        self.page.generate()
        started = time.monotonic()
        self.page.control("Copy").click()
        wait_for(lambda: "too long to copy another way" in self.page.status(), 10, "the refusal")
        self.assertLess(time.monotonic() - started, 5)
        self.page.set_text("Count", "20")
        self.page.generate()
        self.page.control("Copy").click()  # a short batch goes through the fallback
        wait_for(lambda: self.page.status() in ("Copied 20 MAC addresses", "The browser did not allow the copy"))

    def test_downloads_are_made_in_parts(self):
        self.page.set_text("Count", "300000")
        self.page.set_text("Seed", "3")
        self.page.generate()
        saved = self.page.download("JSON")
        self.assertGreater(int(self.driver.execute_script("return document.body.dataset.downloadParts")), 2)
        self.assertEqual(saved, cli("-n", "300000", "--seed", "3", "--json"))
        rows = list(csv.reader(io.StringIO(self.page.download("CSV").decode(), newline="")))
        self.assertGreater(int(self.driver.execute_script("return document.body.dataset.downloadParts")), 1)
        self.assertEqual(rows, [["address", "organisation"]] +
                         [[entry["address"], entry["vendor"]] for entry in json.loads(saved)])

    def test_a_million_distinct_addresses_while_the_page_answers_clicks(self):
        self.page.driver.execute_script("""
            window.clickDelays = [];
            document.getElementById('status').addEventListener('click',
                (event) => window.clickDelays.push([performance.now() - event.timeStamp,
                                                    document.body.dataset.busy === 'true']));""")
        self.page.set_text("Count", "1000000")
        self.page.control("Generate").click()
        status = self.page.driver.find_element(By.ID, "status")
        clicks = 0
        started = time.monotonic()
        while self.page.driver.execute_script("return document.body.dataset.busy") != "false":
            status.click()
            clicks += 1
            time.sleep(0.02)
        answers = self.page.driver.execute_script("return window.clickDelays")
        delays = [delay for delay, _ in answers]
        print(f"\n  1,000,000 made in {time.monotonic() - started:.1f} s, {clicks} clicks answered within "
              f"{max(delays):.0f} ms", file=sys.stderr)
        self.assertTrue(any(busy for _, busy in answers), "no click came while the batch was being made")
        self.assertEqual(len(delays), clicks)
        self.assertLess(max(delays), 100, f"click answered after {max(delays):.0f} ms")
        made = self.page.download("Text").decode().split("\n")
        self.assertEqual(made[-1], "")
        made.pop()
        self.assertEqual(len(made), 1_000_000)
        self.assertEqual(len(set(made)), 1_000_000)
        self.assertTrue(all(ADDRESS.match(line) for line in made[::997]))
        # The view holds only the rows in sight.
        self.assertLess(len(self.page.driver.find_element(By.ID, "output-rows").text.split("\n")), 100)

    def test_both_languages(self):
        self.page.set_text("Count", "twenty")
        self.page.control("Generate").click()
        wait_for(lambda: self.page.error_beside("Count") == "'twenty' is not a whole number")
        self.page.choose("Language", "中文")
        self.assertEqual(self.page.error_beside("个数"), "'twenty' 不是整数")
        self.page.choose("语言", "English")
        self.page.set_text("Count", "20")
        self.page.generate()
        self.page.screenshot("web-en.png")
        self.page.choose("Language", "中文")
        chinese = {"个数": "count", "随机厂商": "generate", "复制": "copy", "单行显示": "one-per-line",
                   "连续显示": "joined", "分割符号": "separator", "前后缀": "wrap", "查询": "lookup"}
        for caption, control_id in chinese.items():
            control = self.driver.find_element(By.ID, control_id)
            self.assertEqual(control.accessible_name, caption)
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "zh-CN")
        self.page.control("复制").click()
        wait_for(lambda: self.page.status() == "已复制MAC地址共：20个")
        self.page.settle()  # the choice is kept in the address
        self.assertEqual(self.page.control("随机厂商").text, "随机厂商")
        self.page.generate()
        self.page.screenshot("web-zh.png")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        self.page.screenshot("web-dark.png")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


class InterfaceTest(unittest.TestCase):
    """createMacbatch() as other pages and workers call it, in a worker of the single file's own text."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="macbatch-web-api-")
        cls.driver = start_browser("en-US", cls.folder)
        Page(cls.driver, cls.folder)
        cls.driver.execute_script("""
            const text = document.getElementById('macbatch-worker').textContent + `
              self.onmessage = async (event) => {
                const mb = await ready;
                if (event.data === 'presets') {
                  self.postMessage(mb.presets);
                  return;
                }
                if (event.data.steps) {
                  try {
                    const run = mb.start(event.data.options);
                    const made = event.data.steps.map((most) => run.step(most));
                    const text = new TextDecoder().decode(run.print({}));
                    run.close();
                    self.postMessage({made, text});
                  } catch (error) {
                    self.postMessage({error: String(error)});
                  }
                  return;
                }
                try {
                  self.postMessage({text: mb.batch(event.data)});
                } catch (error) {
                  self.postMessage({field: error.field, message: error.message});
                }
              };`;
            const worker = new Worker(URL.createObjectURL(new Blob([text], {type: 'text/javascript'})));
            window.batchOf = (options) => new Promise((resolve) => {
              worker.onmessage = (event) => resolve(event.data);
              worker.postMessage(options);
            });""")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_edge_values_give_what_the_command_line_gives_or_a_named_error(self):
        cases = [
            # (options as JavaScript, the same on the command line or None, the field at fault or None)
            ("{count: 3, seed: 2**53 + 1}", None, "seed"),
            ("{count: 3, seed: 1.5}", None, "seed"),
            ("{count: 3, seed: '9007199254740993'}", ["-n", "3", "--seed", "9007199254740993"], None),
            ("{count: 3, seed: 2**53 - 1}", ["-n", "3", "--seed", str(2**53 - 1)], None),
            ("{count: 3, seed: 2n**64n - 1n}", ["-n", "3", "--seed", str(2**64 - 1)], None),
            ("{count: 3, seed: 7, prefix: 'A'}", ["-n", "3", "--seed", "7", "--prefix", "A"], None),
            ("{count: 3, sead: 7}", None, "sead"),
            ("{count: 3, seed: 7, json: true, joined: true}", None, "joined"),
            ("{count: 3, seed: 7, json: true, prefix: 'A'}", None, "prefix"),
            ("{count: 3, seed: 7, json: true}", ["-n", "3", "--seed", "7", "--json"], None),
            ("{count: 3, seed: 7, joined: true, suffix: 'Z'}", ["-n", "3", "--seed", "7", "--joined", "--suffix", "Z"],
             None),
            ("{count: 40, seed: 7, pool: {vendor: 'raspberry', prefixes: '00:1B:63'}}",
             ["-n", "40", "--seed", "7", "--vendor", "raspberry", "--oui", "00:1B:63"], None),
            ("{count: 3, seed: 7, pool: {vendor: ' raspberry'}}", ["-n", "3", "--seed", "7", "--vendor", " raspberry"],
             "vendor"),
            ("{count: 3, seed: 7, pool: {prefixes: '00:55:DA:50/28'}}",
             ["-n", "3", "--seed", "7", "--block", "00:55:DA:50/28"], None),
            ("{count: 3, seed: 7, pool: {prefixes: '00:55:DA:50:00:00/28'}}",
             ["-n", "3", "--seed", "7", "--block", "00:55:DA:50:00:00/28"], None),
            ("{count: 16, seed: 7, pool: {prefixes: '02:00:00:00:00:00..02:00:00:00:00:0F'}}",
             ["-n", "16", "--seed", "7", "--block", "02:00:00:00:00:00..02:00:00:00:00:0F"], None),
            ("{count: 3, seed: 7, joined: true, separator: '\\uD800x'}", None, "separator"),
            ("{count: 3, seed: 7, joined: true, separator: 'x\\uDC00'}", None, "separator"),
            ("{count: 3, seed: 7, joined: true, separator: '\\uD83D\\uDE00'}",
             ["-n", "3", "--seed", "7", "--joined", "\U0001F600"], None),
            ("{count: 3, seed: 7, wrap: true, prefix: '\\uDFFF'}", None, "prefix"),
            # Shards: 'K/N' or [K, N], as --shard K/N, refused with its words.
            ("{count: 5, seed: 7, shard: '3/8'}", ["-n", "5", "--seed", "7", "--shard", "3/8"], None),
            ("{count: 5, seed: 7, shard: [8, 8], pool: {prefixes: '70:B3:D5:12:30:00/36'}}",
             ["-n", "5", "--seed", "7", "--shard", "8/8", "--block", "70:B3:D5:12:30:00/36"], None),
            ("{count: 513, seed: 7, shard: '8/8', pool: {prefixes: '70:B3:D5:12:30:00/36'}}",
             ["-n", "513", "--seed", "7", "--shard", "8/8", "--block", "70:B3:D5:12:30:00/36"], "count"),
            ("{count: 5, shard: '1/2'}", ["-n", "5", "--shard", "1/2"], "shard"),
            ("{count: 5, seed: 7, shard: '1/2', distinct: false}",
             ["-n", "5", "--seed", "7", "--shard", "1/2", "--allow-duplicates"], "shard"),
            ("{count: 5, seed: 7, shard: '0/2'}", ["-n", "5", "--seed", "7", "--shard", "0/2"], "shard"),
            # Templates: set as an object or as NAME=VALUE lines; a CR LF batch in a template's line ends.
            ("{count: 4, seed: 7, template: '{n:03}\\t{mac:bare}\\t{site:json}', set: {site: 'a \"b\"'}, crlf: true,"
             " lower: true, prefix: 'first', suffix: 'last'}",
             ["-n", "4", "--seed", "7", "--template", "{n:03}\t{mac:bare}\t{site:json}", "--set", 'site=a "b"',
              "--crlf", "--lower", "--prefix", "first", "--suffix", "last"], None),
            ("{count: 2, seed: 7, preset: 'kea-reservations', set: ['hostname=lab-']}",
             ["-n", "2", "--seed", "7", "--preset", "kea-reservations", "--set", "hostname=lab-"], None),
            ("{count: 2, seed: 7, template: '{mac}', set: ['site']}", ["-n", "2", "--template", "{mac}", "--set", "site"],
             "set"),
            ("{count: 2, seed: 7, preset: 'no-such'}", None, "preset"),
            ("{count: 2, seed: 7, template: '{mac}', preset: 'csv'}", None, "preset"),
            ("{count: 2, seed: 7, template: '{mac}', joined: true}", None, "joined"),
            ("{count: 2, seed: 7, template: '{mac}', json: true}", None, "template"),
        ]
        for options, arguments, field in cases:
            with self.subTest(options=options):
                answer = self.driver.execute_script(f"return batchOf({options})")
                expected = None
                if arguments:
                    done = subprocess.run([CLI, *arguments], capture_output=True, timeout=60)
                    expected = done.stdout.decode() if done.returncode == 0 else done.stderr.decode()
                if field is None:
                    self.assertEqual(answer.get("text"), expected, answer)
                else:
                    self.assertEqual(answer.get("field"), field, answer)
                    if expected is not None:  # the command line refuses it with the same words
                        self.assertIn(answer["message"], expected)

    def test_steps_of_any_size_draw_at_most_what_is_left(self):
        # A step past what is left once took its end past 2^64 and back below the addresses drawn.
        cases = [
            # (the steps, how many are drawn after each)
            ("[3000, 2**64 - 2048]", [3000, 5000]),
            ("[3000, 2**64, 1]", [3000, 5000, 5000]),
            ("[3000, Infinity]", [3000, 5000]),
            ("[4999, Number.MAX_VALUE, 2**53]", [4999, 5000, 5000]),
            ("[3000, -1, NaN, 0, 1]", [3000, 3000, 3000, 3000, 3001]),
        ]
        batch = cli("-n", "5000", "--seed", "1").decode().splitlines(keepends=True)
        for steps, made in cases:
            with self.subTest(steps=steps):
                answer = self.driver.execute_script(
                    f"return batchOf({{steps: {steps}, options: {{count: 5000, seed: 1}}}})")
                self.assertEqual(answer.get("made"), made, answer)
                self.assertEqual(answer["text"], "".join(batch[:made[-1]]))

    def test_every_preset_gives_what_the_command_line_gives(self):
        presets = self.driver.execute_script("return batchOf('presets')")
        listed = cli("--list-presets").decode()
        self.assertEqual([p["name"] for p in presets], re.findall(r"^(\S+)", listed, re.M))
        for preset in presets:
            # A value that fits every required setting, but those that check their value's shape.
            shaped = {"node": "/soc/ethernet@ff0e0000"}
            settings = [f"{s['name']}={shaped.get(s['name'], 'lab0')}" for s in preset["settings"] if s["required"]]
            # A device tree's overlay sets one node, so it takes one address.
            count = 1 if preset["name"] == "device-tree" else 3
            with self.subTest(preset=preset["name"]):
                answer = self.driver.execute_script(
                    "return batchOf(arguments[0])", {"count": count, "seed": "11", "preset": preset["name"], "set": settings})
                expected = cli("-n", str(count), "--seed", "11", "--preset", preset["name"],
                               *[word for setting in settings for word in ("--set", setting)])
                self.assertEqual(answer.get("text"), expected.decode(), answer)


class WithoutScriptsTest(unittest.TestCase):
    """Scripts off, or a page that cannot start its generator: nothing typed leaves, and the page says why."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="macbatch-web-off-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_with_scripts_off_the_form_sends_nothing(self):
        driver = start_browser("en-US", self.folder, scripts=False)
        try:
            url = pathlib.Path(PAGE).resolve().as_uri()
            driver.get(url)
            self.assertIn("JavaScript, which is off", driver.find_element(By.TAG_NAME, "body").text)
            for control in ["count", "seed", "lookup-input"]:
                box = driver.find_element(By.ID, control)
                box.send_keys("secret-" + control)
                box.send_keys(Keys.ENTER)
                driver.find_element(By.ID, "generate").click()
                driver.find_element(By.ID, "lookup").click()
                time.sleep(0.3)
                self.assertEqual(driver.current_url, url)
                self.assertNotIn("secret", driver.current_url)
        finally:
            driver.quit()

    def test_the_hosted_files_opened_from_disk_say_why_they_cannot_start(self):
        driver = start_browser("en-US", self.folder)
        try:
            driver.get((pathlib.Path(PAGE).parent / "site" / "index.html").resolve().as_uri())
            status = driver.find_element(By.ID, "status")
            wait_for(lambda: "needs a web server" in status.text, 10, "the reason")
            driver.find_element(By.ID, "generate").click()
            self.assertIn("open macbatch.html", status.text)
            self.assertEqual(driver.execute_script("return document.body.dataset.ready"), "failed")
        finally:
            driver.quit()


class BrowserLanguageTest(unittest.TestCase):
    def test_a_chinese_browser_gets_the_chinese_page_unless_the_address_asks(self):
        folder = tempfile.mkdtemp(prefix="macbatch-web-zh-")
        driver = start_browser("zh-CN", folder)
        try:
            page = Page(driver, folder, query="")
            self.assertEqual(driver.find_element(By.ID, "generate").text, "随机厂商")
            page = Page(driver, folder, query="?lang=en")
            self.assertEqual(driver.find_element(By.ID, "generate").text, "Generate")
        finally:
            driver.quit()
            shutil.rmtree(folder, ignore_errors=True)


class HostedSiteTest(unittest.TestCase):
    """The separate files beside the single one, served over HTTP from this machine."""

    def test_the_hosted_page_makes_the_same_batch(self):
        site = pathlib.Path(PAGE).parent / "site"
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *arguments):
                pass

        handler = functools.partial(Quiet, directory=str(site))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        folder = tempfile.mkdtemp(prefix="macbatch-web-site-")
        driver = start_browser("en-US", folder, loopback=True)
        try:
            page = Page(driver, folder, url=f"http://127.0.0.1:{server.server_address[1]}/index.html")
            page.set_text("Seed", "7")
            page.generate()
            self.assertEqual(page.download("Text"), cli("--seed", "7"))
        finally:
            driver.quit()
            server.shutdown()
            server.server_close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PAGE, CLI = sys.argv[1], os.path.abspath(sys.argv[2])
    SHOTS = sys.argv[3] if len(sys.argv) > 3 else None
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
