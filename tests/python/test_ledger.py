"""macbatch.Ledger on each store, against the command line's view of the same ledger."""

import sqlite3
import threading
import time

import pytest

import macbatch
from conftest import cli


@pytest.fixture
def ledger(ledger_location):
    cli("ledger", "init", ledger_location, "--block", "02:5E:20:00:00:00/40")
    return macbatch.Ledger(ledger_location), ledger_location


def test_allocate_find_release_and_status(ledger):
    book, location = ledger
    taken = book.allocate(3, tag="rack-7")
    assert len(set(taken)) == 3 and all(a.startswith("02:5E:20:00:00:") for a in taken)
    # The next allocation, by the command line, never repeats them.
    assert not set(cli("ledger", "allocate", location, "-n", "3")[1].split()) & set(taken)
    units = book.find("rack-7")
    assert sorted(u["address"] for u in units) == sorted(taken)
    assert {u["state"] for u in units} == {"allocated"} and units[0]["batch"] >= 1
    assert [u["address"] for u in book.find(taken[0])] == [taken[0]]
    assert book.find("nobody's tag") == []

    book.release([taken[0]])
    assert book.find(taken[0])[0]["state"] == "released"
    book.release(tag="rack-7")
    (block,) = book.status()
    assert block["block"] == "02:5E:20:00:00:00/40" and block["size"] == 256
    assert (block["allocated"], block["released"], block["free"]) == (3, 3, 250)
    assert "02:5E:20:00:00:00/40\t256\t3\t0\t3\t250" in cli("ledger", "status", location)[1]


def test_tags_per_unit_and_once_only(ledger):
    book, _ = ledger
    assert len(book.allocate(tags=["serial-1", "serial-2"])) == 2
    with pytest.raises(macbatch.LedgerError, match="serial-1"):
        book.allocate(tags=["serial-1"])
    assert len(book.allocate(tags=["serial-1"], again=True)) == 1


def test_ledger_problems_are_ledger_errors_with_the_command_lines_words(ledger, tmp_path):
    book, location = ledger
    with pytest.raises(macbatch.LedgerError) as raised:
        book.allocate(257)
    status, _, error = cli("ledger", "allocate", location, "-n", "257", check=False)
    assert status == 1 and str(raised.value) in error
    with pytest.raises(macbatch.LedgerError):
        book.release(["02:5E:20:00:00:99"])
    with pytest.raises(macbatch.LedgerError):
        macbatch.Ledger(str(tmp_path / "no ledger here.db"))
    with pytest.raises(ValueError, match="'nonsense' is not a MAC address"):
        book.release(["nonsense"])
    with pytest.raises(ValueError, match="one of them"):
        book.release(["02:5E:20:00:00:01"], tag="x")
    assert issubclass(macbatch.LedgerError, RuntimeError)


@pytest.mark.parametrize("call,message", [
    (lambda book: book.allocate(True), "count: 'True' \\(bool\\) is not a count"),
    (lambda book: book.allocate(-1), "count: '-1' is not a count"),
    (lambda book: book.allocate(2**64), "count: '18446744073709551616' is not a count"),
    (lambda book: book.allocate(2.0), "count: '2.0' \\(float\\) is not a count"),
    # batch=True would release batch 1.
    (lambda book: book.release(batch=True), "batch: 'True' \\(bool\\) is not a batch number"),
    (lambda book: book.release(batch=2**63), "batch: 9223372036854775808 is not a batch number"),
    (lambda book: book.release(batch="1"), "batch: '1' \\(str\\) is not a batch number"),
])
def test_numbers_of_the_wrong_kind_are_refused_as_by_batch(ledger, call, message):
    book, _ = ledger
    assert book.allocate(2)
    with pytest.raises(ValueError, match=message):
        call(book)
    assert (book.status()[0]["allocated"], book.status()[0]["released"]) == (2, 0)


def test_a_nul_in_a_text_is_refused_not_cut(ledger):
    book, location = ledger
    # No command line can hold a NUL: cut there, the location would name another ledger.
    with pytest.raises(ValueError, match="location: .* holds a NUL character"):
        macbatch.Ledger(location + "\0other")
    for call in (lambda: book.allocate(1, tag="a\0b"), lambda: book.allocate(tags=["x", "a\0b"]),
                 lambda: book.release(tag="a\0b"), lambda: book.find("a\0b")):
        with pytest.raises(ValueError, match="holds a NUL character"):
            call()
    assert book.status()[0]["allocated"] == 0


def test_other_threads_run_while_a_call_waits_for_a_locked_ledger(tmp_path):
    location = str(tmp_path / "units.db")
    cli("ledger", "init", location, "--block", "02:5E:20:00:00:00/40")
    book = macbatch.Ledger(location)
    holder = sqlite3.connect(location, isolation_level=None)
    holder.execute("BEGIN EXCLUSIVE")
    outcome = []
    waiting = threading.Thread(target=lambda: outcome.append(book.allocate(1)))
    waiting.start()
    # The lock goes only once this thread has run a while: with the GIL held through the store's
    # wait, it could not, and the allocation would give up on the lock.
    for _ in range(5):
        time.sleep(0.1)
    holder.execute("ROLLBACK")
    holder.close()
    waiting.join()
    assert len(outcome) == 1 and book.status()[0]["allocated"] == 1
