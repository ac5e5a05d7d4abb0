"""The module from the build tree and the command-line program it is held to.

MACBATCH_CLI names macbatch-cli (default: build/package's); the module is imported from
PYTHONPATH (tools/test.sh points it at build/package/src/python). MACBATCH_TEST_POSTGRES, set by
tests/ledger/with_postgres.sh, adds the ledger cases on a PostgreSQL server.
"""

import os
import pathlib
import subprocess
import uuid

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CLI = os.environ.get("MACBATCH_CLI", str(ROOT / "build/package/src/cli/macbatch-cli"))


def cli(*arguments, check=True):
    """macbatch-cli's run: (exit status, standard output, standard error), as text."""
    done = subprocess.run([CLI, *arguments], capture_output=True, timeout=120,
                          env={**os.environ, "LANG": "C.UTF-8"})
    if check and done.returncode != 0:
        raise AssertionError(f"macbatch-cli {' '.join(arguments)}: {done.stderr.decode()}")
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def postgres_database():
    """A new, empty database on the throw-away server, as a location."""
    host, bin_folder = os.environ["MACBATCH_TEST_POSTGRES_HOST"], os.environ["MACBATCH_TEST_POSTGRES_BIN"]
    name = "py_" + uuid.uuid4().hex[:12]
    subprocess.run([f"{bin_folder}/createdb", "-h", host, "-U", "ledger", name], check=True)
    return f"postgresql:///{name}?host={host}&user=ledger"


@pytest.fixture(params=["sqlite", "postgresql"])
def ledger_location(request, tmp_path):
    """A location with no ledger yet, for each store."""
    if request.param == "sqlite":
        return str(tmp_path / "units.db")
    if "MACBATCH_TEST_POSTGRES" not in os.environ:
        pytest.skip("no PostgreSQL server: run under tests/ledger/with_postgres.sh")
    return postgres_database()
