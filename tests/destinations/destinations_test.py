#!/usr/bin/env python3
"""Each preset's output handed to the program that reads it.

Usage: destinations_test.py PATH/TO/macbatch-cli [--write-fixtures] [TEST_CLASS]

Where Debian has a reader (netplan, Kea, dhcpd, libvirt's validator, dtc and
fdtget, mkenvimage), the reader must accept the output and read back exactly
the addresses of the same seeded batch printed as a plain list. The others
(RouterOS, OpenWrt UCI, systemd-networkd, ZPL) are held to small fixtures,
checked by hand against each program's documented syntax. Every preset keeps
the addresses' bits: never multicast, locally administered exactly when
--local asks. A --set value holding what the target treats specially is
either written so that the reader reads it back unchanged, or refused as a
usage error naming the setting, with nothing printed.

--write-fixtures rewrites the fixtures from the program; check each by hand.
"""

import csv
import functools
import io
import os
import subprocess
import sys
import unittest
from pathlib import Path

import readers

CLI = None
WRITE_FIXTURES = False
FIXTURES = Path(__file__).resolve().parent / "fixtures"
SEED, COUNT = 7, 3
NODE = "/soc/ethernet@ff0e0000"


def cli(*args):
    # The CI's environment is small: no locale, no terminal, maybe no SHELL.
    environment = {key: value for key, value in os.environ.items() if key in ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60, env=environment)


def printed(*args):
    done = cli(*args)
    if done.returncode != 0 or done.stderr:
        raise AssertionError(f"macbatch-cli {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done.stdout


def seeded(*args):
    return ("--seed", str(SEED), "-n", str(COUNT), *args)


@functools.lru_cache
def plain_batch(*args):
    return printed(*seeded(*args)).split()


def assert_bits(test, addresses, local):
    for address in addresses:
        first = int(address[:2], 16)
        test.assertFalse(first & 1, f"{address} is multicast")
        test.assertEqual(bool(first & 2), local, f"{address}: locally administered is {bool(first & 2)}")


# Each preset with a reader: its --set values, and what the reader reads back
# as the batch's addresses, in order, upper case with colons.
READ_BACK = {
    "netplan": ([], lambda text: [a for found in readers.netplan(text).values() for a in sorted(found)]),
    "kea-reservations": ([], lambda text: [r["hw-address"].upper() for r in readers.kea(text)]),
    "dhcpd-hosts": ([], lambda text: readers.addresses_in(readers.dhcpd(text))),
    "libvirt": ([], lambda text: [i.find("mac").get("address").upper() for i in readers.libvirt(text)]),
    "uboot-env": (
        [],
        lambda text: [value.upper() for name, value in readers.uboot_environment(text).items()
                      if name in ["ethaddr"] + [f"eth{k}addr" for k in range(1, COUNT)]],
    ),
    "csv": ([], lambda text: [row["address"] for row in csv.DictReader(io.StringIO(text, newline=""))]),
}

# The presets no Debian program reads offline: a fixture each, and the settings it was made with.
FIXTURE_CASES = {
    "routeros-macvlan": ["--local", "--set", "interface=ether1", "--set", "pppoe-user=shop-7",
                         "--set", 'pppoe-password=p"a$s\\w?rd'],
    "openwrt-macvlan": ["--local", "--set", "interface=eth0.2"],
    "systemd-networkd": ["--local", "--set", "mode=private"],
    "zpl": [],
}


class ReadersReadBackTheBatch(unittest.TestCase):
    """The reader takes the output and finds the batch's addresses in it, in order, with their bits."""

    def test_each_reader(self):
        for name, (settings, read_back) in READ_BACK.items():
            for local in ([], ["--local"]):
                with self.subTest(preset=name, local=local):
                    text = printed(*seeded("--preset", name, *settings, *local))
                    addresses = read_back(text)
                    self.assertEqual(addresses, plain_batch(*local))
                    assert_bits(self, addresses, bool(local))

    def test_an_empty_batch_is_still_read(self):
        for name, (settings, read_back) in READ_BACK.items():
            with self.subTest(preset=name):
                self.assertEqual(read_back(printed("-n", "0", "--preset", name, *settings)), [])

    def test_lower_case_and_other_formats_still_read(self):
        # --format and --lower reach {mac}, never the fields that name their form.
        for name in ("kea-reservations", "dhcpd-hosts", "libvirt", "netplan"):
            with self.subTest(preset=name):
                settings, read_back = READ_BACK[name]
                text = printed(*seeded("--preset", name, "--format", "dot", "--lower", *settings))
                self.assertEqual(read_back(text), plain_batch())

    def test_uboot_units_of_a_plain_batch_are_one_board(self):
        variables = readers.uboot_environment(printed("--seed", "3", "-n", "12", "--preset", "uboot-env"))
        names = ["ethaddr"] + [f"eth{k}addr" for k in range(1, 12)]
        self.assertEqual(list(variables), names)

    def test_device_tree_overlay_sets_its_node_to_its_one_address(self):
        # Every fragment targets the one node, so an overlay of two addresses would keep only the last.
        for local in ([], ["--local"]):
            with self.subTest(local=local):
                one = ("--seed", str(SEED), "-n", "1", *local)
                text = printed(*one, "--preset", "device-tree", "--set", f"node={NODE}")
                self.assertEqual(readers.device_tree(text), [(NODE, printed(*one).strip())])
                assert_bits(self, [printed(*one).strip()], bool(local))
        self.assertEqual(readers.device_tree(printed("-n", "0", "--preset", "device-tree", "--set", f"node={NODE}")), [])

    def test_device_tree_more_addresses_than_the_node_are_refused(self):
        # Refused before anything is recorded: the ledger's first unit is still free afterwards.
        refused = [
            (["-n", "2"], "one address an output"),
            (["ledger", "allocate", "{folder}/one.db", "--tags", "{folder}/tags"], "give -o a name with {tag}"),
            (["ledger", "allocate", "{folder}/one.db", "-n", "2"], "give -o a name with {tag}"),
            (["ledger", "allocate", "{folder}/two.db", "--tag", "SN-1", "-o", "{folder}/{tag}.dts"],
             "one address an output"),
        ]
        with readers.scratch() as folder:
            Path(folder, "tags").write_text("SN-1\nSN-2\n")
            for name, step in (("one.db", "1"), ("two.db", "2")):
                printed("ledger", "init", os.path.join(folder, name), "--block", "70:B3:D5:12:30:00/36", "--step", step)
            for arguments, message in refused:
                arguments = [a.replace("{folder}", folder) for a in arguments]
                with self.subTest(arguments=arguments):
                    done = cli(*arguments, "--preset", "device-tree", "--set", f"node={NODE}")
                    self.assertEqual((done.returncode, done.stdout), (2, ""), done.stderr)
                    self.assertIn(message, done.stderr)
            self.assertEqual(list(Path(folder).glob("*.dts")), [])
            for name in ("one.db", "two.db"):
                with self.subTest(unused=name):
                    first = printed("ledger", "allocate", os.path.join(folder, name), "--tag", "probe")
                    self.assertEqual(first.split()[0], "70:B3:D5:12:30:00")

    def test_device_tree_per_ledger_unit_is_one_overlay_each(self):
        with readers.scratch() as folder:
            ledger = os.path.join(folder, "boards.db")
            printed("ledger", "init", ledger, "--block", "70:B3:D5:12:30:00/36")
            Path(folder, "serials.txt").write_text("SN-1\nSN-2\n")
            printed("ledger", "allocate", ledger, "--tags", os.path.join(folder, "serials.txt"),
                    "--preset", "device-tree", "--set", f"node={NODE}", "-o", os.path.join(folder, "{tag}.dts"))
            for tag, address in (("SN-1", "70:B3:D5:12:30:00"), ("SN-2", "70:B3:D5:12:30:01")):
                with self.subTest(tag=tag):
                    self.assertEqual(readers.device_tree(Path(folder, f"{tag}.dts").read_text()), [(NODE, address)])

    def test_uboot_env_ends_its_lines_with_lf_whatever_is_asked(self):
        # mkenvimage keeps a CR in the value: ethaddr would be "…:E0\r", which U-Boot refuses.
        with readers.scratch() as folder:
            for line_end in ([], ["--crlf"]):
                with self.subTest(line_end=line_end):
                    written = os.path.join(folder, "env.txt")
                    printed(*seeded("--preset", "uboot-env", *line_end, "-o", written))
                    text = Path(written).read_bytes().decode()
                    self.assertNotIn("\r", text)
                    variables = readers.uboot_environment(text)
                    self.assertEqual([value.upper() for value in variables.values()], plain_batch())

    def test_uboot_env_per_ledger_unit_is_one_board_each(self):
        # A unit of a ledger --step 2 is a board: ethaddr and eth1addr, one environment file each.
        with readers.scratch() as folder:
            ledger = os.path.join(folder, "boards.db")
            printed("ledger", "init", ledger, "--block", "70:B3:D5:12:30:00/36", "--step", "2")
            Path(folder, "serials.txt").write_text("SN-1\nSN-2\n")
            printed("ledger", "allocate", ledger, "--tags", os.path.join(folder, "serials.txt"),
                    "--preset", "uboot-env", "-o", os.path.join(folder, "env-{tag}.txt"))
            for tag, first in (("SN-1", "70:B3:D5:12:30:00"), ("SN-2", "70:B3:D5:12:30:02")):
                with self.subTest(tag=tag):
                    variables = readers.uboot_environment(Path(folder, f"env-{tag}.txt").read_text())
                    self.assertEqual(variables, {"ethaddr": first, "eth1addr": first[:-1] + chr(ord(first[-1]) + 1)})

    def test_csv_vendor_column_survives_commas_and_quotes(self):
        rows = list(csv.DictReader(io.StringIO(printed(*seeded("--preset", "csv")), newline="")))
        shown = [line.split("\t", 1)[1] for line in printed(*seeded("--show-vendor")).splitlines()]
        self.assertEqual([row["vendor"] for row in rows], shown)
        self.assertEqual([row["n"] for row in rows], [str(n) for n in range(1, COUNT + 1)])


class FixturesHoldTheRest(unittest.TestCase):
    """Hand-checked outputs for the presets no offline reader takes."""

    def test_each_fixture(self):
        for name, settings in FIXTURE_CASES.items():
            with self.subTest(preset=name):
                text = printed(*seeded("--preset", name, *settings))
                fixture = FIXTURES / f"{name}.txt"
                if WRITE_FIXTURES:
                    fixture.write_text(text)
                self.assertEqual(text, fixture.read_text())
                local = ["--local"] if "--local" in settings else []
                addresses = readers.addresses_in(text)
                self.assertEqual(sorted(set(addresses)), sorted(plain_batch(*local)))
                assert_bits(self, addresses, bool(local))


    def test_a_ledger_units_label_carries_its_tag_escaped(self):
        with readers.scratch() as folder:
            ledger = os.path.join(folder, "boards.db")
            printed("ledger", "init", ledger, "--block", "70:B3:D5:12:30:00/36", "--step", "2")
            text = printed("ledger", "allocate", ledger, "--tag", "SN^FS~JR_7 é", "--preset", "zpl")
        fixture = FIXTURES / "zpl-unit.txt"
        if WRITE_FIXTURES:
            fixture.write_text(text)
        self.assertEqual(text, fixture.read_text())


# --set values holding what the target treats specially. None: refused as a usage
# error naming the setting. Otherwise the reader must read the value back.
SPECIAL_VALUES = [
    ("libvirt", "network", "a\"b'c<d>&e", lambda text: readers.libvirt(text)[0].find("source").get("network")),
    ("libvirt", "network", "réseau ünicode", lambda text: readers.libvirt(text)[0].find("source").get("network")),
    ("kea-reservations", "hostname", 'lab"x', None),
    ("kea-reservations", "hostname", "lab.rack-1_", lambda text: readers.kea(text)[0]["hostname"][:-1]),
    ("dhcpd-hosts", "hostname", "lab host", None),
    ("dhcpd-hosts", "hostname", "lab;x", None),
    ("dhcpd-hosts", "hostname", "lab{x}", None),
    ("dhcpd-hosts", "hostname", "lab..x", None),
    ("dhcpd-hosts", "hostname", "lab.rack-1_", lambda text: readers.dhcpd(text).split()[1][:-1]),
    ("netplan", "name", "a: b", None),
    ("netplan", "name", 'a"b', None),
    ("netplan", "name", "lan-a.b_", lambda text: sorted(readers.netplan(text))[0][:-1]),
    ("device-tree", "node", "/soc/eth\"; x", None),
    ("device-tree", "node", "gmac0", None),
    ("device-tree", "node", "/soc/ethernet-phy@0,1", lambda text: readers.device_tree(text)[0][0]),
    ("systemd-networkd", "name", "mv 1", None),
    ("systemd-networkd", "mode", "bridge\nName=other", None),
    ("systemd-networkd", "mode", "unheard", None),
    ("openwrt-macvlan", "interface", "eth0' ; x", None),
    ("routeros-macvlan", "interface", "ether1\n/system reset", None),
    ("routeros-macvlan", "interface", "", None),
    ("device-tree", "node", "/soc/../eth", None),
    # Bytes that are not UTF-8 (given as a shell passes them) would make the XML or JSON unreadable.
    ("libvirt", "network", "a\udcffb", None),
    ("routeros-macvlan", "pppoe-user", "a\udcffb", None),
]
REQUIRED = {"device-tree": "node=/soc/ethernet@ff0e0000", "openwrt-macvlan": "interface=eth0",
            "routeros-macvlan": "interface=ether1"}


class SpecialValuesNeverBreakTheFile(unittest.TestCase):
    def test_each_value(self):
        for name, setting, value, read_back in SPECIAL_VALUES:
            with self.subTest(preset=name, setting=setting, value=value):
                required = REQUIRED.get(name, "")
                settings = ["--set", required] if required and not required.startswith(setting + "=") else []
                done = cli("--seed", "1", "-n", "1", "--preset", name, *settings, "--set", f"{setting}={value}")
                if read_back is None:
                    self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                    self.assertEqual(done.stdout, "")
                    self.assertIn(f"--set '{setting}'", done.stderr)
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(read_back(done.stdout), value)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    WRITE_FIXTURES = "--write-fixtures" in arguments
    arguments = [a for a in arguments if a != "--write-fixtures"]
    if len(arguments) not in (1, 2):
        sys.exit("usage: destinations_test.py PATH/TO/macbatch-cli [--write-fixtures] [TEST_CLASS]")
    CLI = os.path.abspath(arguments[0])
    unittest.main(argv=sys.argv[:1] + arguments[1:], verbosity=2)
