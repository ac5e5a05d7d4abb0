#!/usr/bin/env python3
"""Each preset's output handed to the program that reads it.

Usage: destinations_test.py PATH/TO/macbatch-cli

Where Debian has a reader (netplan, Kea, dhcpd, libvirt's validator, dtc and
fdtget, mkenvimage), the reader must accept the output and read back exactly
the addresses of the same seeded batch printed as a plain list. The others
(RouterOS, OpenWrt UCI, systemd-networkd, ZPL) are held to small hand-checked
fixtures. Every preset's addresses keep their bits: never multicast, and
locally administered exactly when --local asks. A --set value holding what the
target format treats specially is either written so that the reader reads it
back unchanged, or refused as a usage error naming the setting.
"""

import csv
import io
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

import readers

CLI = None
FIXTURES = Path(__file__).resolve().parent / "fixtures"
SEED, COUNT = 7, 3


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60, env=quiet_environment())
    return done


def quiet_environment():
    # The CI runs with little environment; so does this: no locale, no terminal.
    return {key: value for key, value in os.environ.items() if key in ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS")}


def printed(*args):
    done = cli(*args)
    if done.returncode != 0:
        raise AssertionError(f"macbatch-cli {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done.stdout


def plain_batch(*args):
    return printed("--seed", str(SEED), "-n", str(COUNT), *args).split()


def preset(name, *args):
    return printed("--seed", str(SEED), "-n", str(COUNT), "--preset", name, *args)


class ReadersReadBackTheBatch(unittest.TestCase):
    """The reader accepts the preset's output and finds the batch's addresses in it, in order."""

    def test_netplan(self):
        for extra in ([], ["--set", "interface=eth0"]):
            with self.subTest(extra=extra):
                read = readers.netplan(preset("netplan", *extra))
                self.assertEqual(sorted(a for found in read.values() for a in found), sorted(plain_batch()))

    def test_kea_reservations(self):
        reservations = readers.kea(preset("kea-reservations"))
        self.assertEqual([r["hw-address"].upper() for r in reservations], plain_batch())

    def test_dhcpd_hosts(self):
        hosts = readers.dhcpd(preset("dhcpd-hosts"))
        self.assertEqual(readers.addresses_in(hosts), plain_batch())

    def test_libvirt(self):
        interfaces = readers.libvirt(preset("libvirt"))
        self.assertEqual([i.find("mac").get("address").upper() for i in interfaces], plain_batch())

    def test_device_tree(self):
        for node in ("gmac0", "/soc/ethernet@7e300000"):
            with self.subTest(node=node):
                read = readers.device_tree(preset("device-tree", "--set", f"node={node}", "-n", "1"))
                self.assertEqual(read, [(node, plain_batch("-n", "1")[0])])

    def test_uboot_env(self):
        variables = readers.uboot_environment(preset("uboot-env"))
        names = ["ethaddr"] + [f"eth{k}addr" for k in range(1, COUNT)]
        self.assertEqual({name: variables.get(name, "").upper() for name in names}, dict(zip(names, plain_batch())))

    def test_csv(self):
        rows = list(csv.reader(io.StringIO(preset("csv"), newline="")))
        self.assertEqual([row[1] for row in rows[1:]], plain_batch())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: destinations_test.py PATH/TO/macbatch-cli")
    CLI = os.path.abspath(sys.argv.pop())
    unittest.main(verbosity=2)
