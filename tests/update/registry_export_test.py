#!/usr/bin/env python3
"""macbatch-cli registry export, checked by the programs that read its files.

Usage: registry_export_test.py MACBATCH_CLI

manuf: Debian's tshark (Wireshark 4.0) reads only its global manuf file, so it runs in a private
mount namespace with the export bound over /usr/share/wireshark/manuf, and names the source
addresses of a capture made with text2pcap. nmap: the file is checked against nmap's documented
format (a prefix of hex digits, a space, the name), then nmap reads it from --datadir and names the
MAC address of a host it pings by ARP: a veth peer in a network namespace of the test's own. Both
need root (unshare); without it they are skipped, the format checks still run.
"""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = None
HEADER = "Registry,Assignment,Organization Name,Organization Address\n"

# Blocks in blocks (MA-S and MA-M in the Registration Authority's MA-L), an IAB, a CID, and names
# that need care: a comma, a '#' (a comment in manuf), letters beyond ASCII, none at all, and one
# longer than nmap's line buffer (128 bytes) with a two-byte letter across its end.
LONG_NAME = "Long" + "é" * 100
REGISTRY = {
    "oui.csv": ['MA-L,00000C,"Cisco Systems, Inc","170 West Tasman Dr, San Jose"', "MA-L,70B3D5,IEEE Registration Authority,Road",
                "MA-L,0055DA,IEEE Registration Authority,Road", "MA-L,0050C2,IEEE Registration Authority,Road",
                "MA-L,AC1F6B,Société Générale 华为,Road", "MA-L,001122,Hash #1 Company,Road",
                "MA-L,000001, ,Road", f"MA-L,000002,{LONG_NAME},Road"],
    "mam.csv": ["MA-M,0055DA5,Medium Block Company,Road"],
    "oui36.csv": ["MA-S,70B3D5A12,Small Block Company,Road"],
    "iab.csv": ["IAB,0050C2123,Individual Block Lab,Road"],
    "cid.csv": ["CID,0AE4B1,Company ID Holder,Road"],
}

# Source address, and what tshark shows for it: the short name, then the octets past the block.
RESOLVED = [
    ("00:00:0c:12:34:56", "Cisco_12:34:56"),         # MA-L
    ("00:55:da:51:23:45", "Medium_01:23:45"),        # MA-M, /28
    ("00:55:da:61:23:45", "IEEE_61:23:45"),          # the MA-L around it
    ("70:b3:d5:a1:2a:bc", "Small_0a:bc"),            # MA-S, /36
    ("00:50:c2:12:3f:ff", "Individu_0f:ff"),         # IAB, /36
    ("ac:1f:6b:00:00:01", "AC1F6B_00:00:01"),        # a first word beyond ASCII
    ("00:11:22:33:44:55", "Hash_33:44:55"),
    ("0a:e4:b1:00:00:01", "Company_00:00:01"),       # CID
    ("aa:bb:cc:dd:ee:ff", "aa:bb:cc:dd:ee:ff"),      # in no registry
]

# nmap 7.93 (Debian 12) reads the 6-digit lines only: an address in a longer block gets the
# MA-L's name there, a newer nmap the block's own.
NMAP_NAMED = [
    ("00:00:0C:12:34:56", {"Cisco Systems, Inc"}),  # nmap's own file says "Cisco Systems"
    ("70:B3:D5:A1:2A:BC", {"Small Block Company", "IEEE Registration Authority"}),
    ("00:11:22:33:44:55", {"Hash #1 Company"}),
    ("00:00:01:00:00:01", {"000001"}),  # a line with no name made nmap 7.93 abort
    ("00:00:02:00:00:01", {"Long" + "é" * 57}),  # and a longer line stopped it reading the rest
]

NMAP_PROBE = r"""
set -e
mkdir -p /run/netns
mount -t tmpfs none /run/netns
ip netns add peer
ip link add mb0 type veth peer name mb1
ip link set mb1 netns peer
ip addr add 10.9.0.1/24 dev mb0
ip link set mb0 up
datadir=$1
shift
for mac in "$@"; do
  ip -n peer link set mb1 down
  ip -n peer link set mb1 address "$mac"
  ip -n peer addr flush dev mb1
  ip -n peer addr add 10.9.0.2/24 dev mb1
  ip -n peer link set mb1 up
  ip neigh flush dev mb0
  nmap --datadir "$datadir" -sn -n 10.9.0.2 | grep '^MAC Address'
done
"""


def namespaces_allowed(*kinds):
    """Root, and a machine that lets it make private namespaces of these kinds (a container may not)."""
    if not hasattr(os, "geteuid") or os.geteuid() != 0:
        return False
    return subprocess.run(["unshare", *kinds, "true"], capture_output=True, timeout=30).returncode == 0


class RegistryExport(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="macbatch-export-")
        cls.registry = os.path.join(cls.folder, "registry")
        os.mkdir(cls.registry)
        for name, rows in REGISTRY.items():
            with open(os.path.join(cls.registry, name), "w", encoding="utf-8") as out:
                out.write(HEADER + "".join(row + "\n" for row in rows))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def export(self, form):
        path = os.path.join(self.folder, "export." + form)
        result = subprocess.run([CLI, "registry", "export", "--format", form, "--registry", self.registry, "-o", path],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")
        with open(path, encoding="utf-8") as written:
            return path, written.read()

    def test_manuf_is_read_by_tshark(self):
        path, text = self.export("manuf")
        lines = text.splitlines()
        self.assertIn("00:55:DA:50:00:00/28\tMedium\tMedium Block Company", lines)
        self.assertIn("70:B3:D5:A1:20:00/36\tSmall\tSmall Block Company", lines)
        self.assertIn("00:11:22\tHash\tHash 1 Company", lines)
        for line in lines:
            self.assertRegex(line, r"^([0-9A-F]{2}:){2}[0-9A-F]{2}(:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}/(28|36))?"
                                   r"\t[A-Za-z0-9-]{1,9}\t[^\t#]+$")
        if not shutil.which("tshark") or not namespaces_allowed("-m"):
            self.skipTest("tshark runs in a mount namespace of its own, which needs root")
        frames = ""
        for source, _ in RESOLVED:
            frame = "ff" * 6 + source.replace(":", "") + "0800" + "4500001400000000400600007f0000017f000001"
            frames += "0000 " + " ".join(frame[at:at + 2] for at in range(0, len(frame), 2)) + "\n"
        dump = os.path.join(self.folder, "frames.txt")
        capture = os.path.join(self.folder, "frames.pcap")
        with open(dump, "w") as out:
            out.write(frames)
        subprocess.run(["text2pcap", "-q", dump, capture], check=True, capture_output=True, timeout=60)
        shown = subprocess.run(
            ["unshare", "-m", "sh", "-c", 'mount --bind "$1" /usr/share/wireshark/manuf && '
             'exec tshark -r "$2" -T fields -e eth.src -e eth.src_resolved', "tshark", path, capture],
            capture_output=True, text=True, timeout=120)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual([tuple(line.split("\t")) for line in shown.stdout.splitlines()], RESOLVED)

    def test_nmap_prefixes_follow_nmaps_format_and_nmap_reads_them(self):
        path, text = self.export("nmap")
        lines = text.splitlines()
        self.assertIn("00000C Cisco Systems, Inc", lines)
        self.assertIn("0055DA5 Medium Block Company", lines)
        self.assertIn("70B3D5A12 Small Block Company", lines)
        self.assertIn("0AE4B1 Company ID Holder", lines)
        for line in lines:
            self.assertRegex(line, r"^([0-9A-F]{6}|[0-9A-F]{7}|[0-9A-F]{9}) \S.*$")
            self.assertLessEqual(len((line + "\n").encode()), 127, line)
        if not shutil.which("nmap") or not shutil.which("ip") or not namespaces_allowed("-m", "-n"):
            self.skipTest("nmap pings a peer in a network namespace of its own, which needs root")
        datadir = os.path.join(self.folder, "nmap")
        os.makedirs(datadir, exist_ok=True)
        shutil.copy(path, os.path.join(datadir, "nmap-mac-prefixes"))
        shown = subprocess.run(["unshare", "-m", "-n", "sh", "-c", NMAP_PROBE, "probe", datadir,
                                *[address for address, _ in NMAP_NAMED]],
                               capture_output=True, text=True, timeout=120)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        named = re.findall(r"^MAC Address: (\S+) \((.*)\)$", shown.stdout, re.M)
        self.assertEqual([address for address, _ in named], [address for address, _ in NMAP_NAMED])
        for (address, name), (_, expected) in zip(named, NMAP_NAMED):
            self.assertIn(name, expected, address)

    def test_csv_holds_every_assignment_once(self):
        _, text = self.export("csv")
        rows = list(csv.reader(io.StringIO(text)))
        self.assertEqual(rows[0], ["Registry", "Assignment", "Block", "Organization Name", "Organization Address"])
        self.assertEqual(len(rows) - 1, sum(len(lines) for lines in REGISTRY.values()))
        self.assertIn(["MA-L", "00000C", "00:00:0C:00:00:00/24", "Cisco Systems, Inc", "170 West Tasman Dr, San Jose"],
                      rows)
        self.assertIn(["MA-S", "70B3D5A12", "70:B3:D5:A1:20:00/36", "Small Block Company", "Road"], rows)
        self.assertIn(["CID", "0AE4B1", "0A:E4:B1:00:00:00/24", "Company ID Holder", "Road"], rows)
        self.assertIn(["MA-L", "AC1F6B", "AC:1F:6B:00:00:00/24", "Société Générale 华为", "Road"], rows)

    def test_a_format_it_does_not_know_and_options_it_does_not_use_are_refused(self):
        for arguments in (["--format", "ethers"], [], ["--format", "csv", "--json"], ["--format", "csv", "-n", "3"]):
            with self.subTest(arguments):
                result = subprocess.run([CLI, "registry", "export", *arguments], capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertIn("macbatch-cli: error: ", result.stderr)


def main():
    global CLI
    CLI = sys.argv[1]
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
