"""The programs that read what the presets write, run offline on a text, each
returning what it read back, or raising ReaderRefused with the program's own
words. A preset's text is wrapped here only in what a user would put around it
(a subnet for reservations, a domain for interfaces), never changed."""

import json
import os
import re
import subprocess
import tempfile
import zlib
import xml.etree.ElementTree as ElementTree
from pathlib import Path


class ReaderRefused(AssertionError):
    pass


# netplan, kea-dhcp4 and dhcpd live in /usr/sbin, which a user's PATH may leave out.
SEARCH_PATH = os.pathsep.join([os.environ.get("PATH", os.defpath), "/usr/sbin", "/sbin"])


def run(argv, **kwargs):
    done = subprocess.run(argv, capture_output=True, text=True, env={**os.environ, "PATH": SEARCH_PATH}, **kwargs)
    if done.returncode != 0:
        raise ReaderRefused(f"{' '.join(map(str, argv))} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def scratch():
    return tempfile.TemporaryDirectory(prefix="macbatch-destinations-")


def netplan(text):
    """netplan generate --root-dir: the addresses its networkd files match or set, by file."""
    with scratch() as root:
        folder = Path(root, "etc/netplan")
        folder.mkdir(parents=True)
        config = folder / "60-macbatch.yaml"
        # netplan warns about a configuration others can read; a user's would be 600 too.
        descriptor = os.open(config, os.O_WRONLY | os.O_CREAT, 0o600)
        with os.fdopen(descriptor, "w") as file:
            file.write(text)
        run(["netplan", "generate", "--root-dir", root])
        found = {}
        for unit in sorted(Path(root, "run/systemd/network").glob("*")):
            for line in unit.read_text().splitlines():
                key, _, value = line.partition("=")
                if key in ("PermanentMACAddress", "MACAddress"):
                    found.setdefault(unit.stem.split("-", 2)[-1], set()).add(value.upper())
        return found


def kea(reservations):
    """kea-dhcp4 -t on a subnet holding the reservations (a JSON list's items): the hw-addresses."""
    config = {
        "Dhcp4": {
            "interfaces-config": {"interfaces": []},
            "lease-database": {"type": "memfile", "persist": False},
            "subnet4": [{"id": 1, "subnet": "10.0.0.0/8", "reservations": "@RESERVATIONS@"}],
        }
    }
    text = json.dumps(config, indent=2).replace('"@RESERVATIONS@"', reservations)
    with scratch() as folder:
        path = Path(folder, "kea-dhcp4.conf")
        path.write_text(text)
        run(["kea-dhcp4", "-t", str(path)])
    return json.loads(text)["Dhcp4"]["subnet4"][0]["reservations"]


def dhcpd(hosts):
    """dhcpd -t on the host declarations: the file as dhcpd accepted it."""
    with scratch() as folder:
        path = Path(folder, "dhcpd.conf")
        path.write_text(hosts)
        # -t reads the configuration and stops: no interface, lease file or pid file is touched.
        run(["dhcpd", "-t", "-q", "-cf", str(path), "-lf", os.devnull, "-pf", str(Path(folder, "pid"))])
    return hosts


def libvirt(interfaces):
    """virt-xml-validate on a domain holding the <interface> elements: the elements, parsed."""
    domain = (
        "<domain type='kvm'>\n  <name>macbatch-test</name>\n  <memory unit='MiB'>64</memory>\n"
        "  <os><type arch='x86_64'>hvm</type></os>\n  <devices>\n" + interfaces + "\n  </devices>\n</domain>\n"
    )
    with scratch() as folder:
        path = Path(folder, "domain.xml")
        path.write_text(domain)
        run(["virt-xml-validate", str(path), "domain"])
    return ElementTree.fromstring(domain).findall("./devices/interface")


def device_tree(overlay):
    """dtc -@ compiles the overlay; fdtget reads back, per fragment, its target and local-mac-address."""
    with scratch() as folder:
        source, blob = Path(folder, "overlay.dts"), Path(folder, "overlay.dtbo")
        source.write_text(overlay)
        run(["dtc", "-@", "-q", "-I", "dts", "-O", "dtb", "-o", str(blob), str(source)])
        fixups = {}
        if "__fixups__" in run(["fdtget", "-l", str(blob), "/"]).split():
            for label in run(["fdtget", "-p", str(blob), "/__fixups__"]).split():
                for place in run(["fdtget", "-t", "s", str(blob), "/__fixups__", label]).strip().split():
                    fixups[place.split(":")[0]] = label
        read = []
        for fragment in run(["fdtget", "-l", str(blob), "/"]).split():
            if not fragment.startswith("fragment@"):
                continue
            node = "/" + fragment
            target = fixups.get(node) or run(["fdtget", "-t", "s", str(blob), node, "target-path"]).strip()
            octets = run(["fdtget", "-t", "bx", str(blob), node + "/__overlay__", "local-mac-address"]).split()
            read.append((target, ":".join(f"{int(octet, 16):02X}" for octet in octets)))
        return read


def uboot_environment(text, size=0x4000):
    """mkenvimage builds an image of `size`; strings lists what it holds, as name -> value."""
    with scratch() as folder:
        source, image = Path(folder, "uboot-env.txt"), Path(folder, "env.bin")
        source.write_text(text)
        run(["mkenvimage", "-s", str(size), "-o", str(image), str(source)])
        data = image.read_bytes()
        # U-Boot takes the environment only under its CRC; the CRC's own bytes are kept from strings,
        # where printable ones would join the first variable's name.
        if int.from_bytes(data[:4], "little") != zlib.crc32(data[4:]):
            raise ReaderRefused("the environment image's CRC does not match its data")
        variables = {}
        for line in run(["strings", "-n", "3"], input=data[4:].decode("latin-1")).splitlines():
            name, equals, value = line.partition("=")
            if equals:
                if name in variables:
                    raise ReaderRefused(f"{name} twice in the environment")
                variables[name] = value
        return variables


MAC = re.compile(r"(?<![0-9A-Fa-f:])(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}(?![0-9A-Fa-f:])")


def addresses_in(text):
    """Every colon or hyphen address in a text, in order, upper case with colons."""
    return [match.upper().replace("-", ":") for match in MAC.findall(text)]
