"""macbatch.batch and macbatch.addresses against what macbatch-cli prints for the same request."""

import itertools
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import macbatch
from conftest import cli

# (keyword arguments, the same request as macbatch-cli's options)
SAME_REQUESTS = [
    ({}, []),
    ({"format": "hyphen", "lower": True}, ["--format", "hyphen", "--lower"]),
    ({"format": "dot"}, ["--format", "dot"]),
    ({"format": "bare"}, ["--format", "bare"]),
    ({"pool": "local"}, ["--local"]),
    ({"pool": "00:11:22"}, ["--oui", "00:11:22"]),
    ({"pool": ["00:11:22", "70:B3:D5:12:30:00/36"]}, ["--oui", "00:11:22", "--block", "70:B3:D5:12:30:00/36"]),
    ({"pool": "02:00:00:00:00:00..02:00:00:00:01:FF"}, ["--block", "02:00:00:00:00:00..02:00:00:00:01:FF"]),
    ({"vendor": "raspberry"}, ["--vendor", "raspberry"]),
    ({"vendor": "raspberry", "pool": "00:1B:63"}, ["--vendor", "raspberry", "--oui", "00:1B:63"]),
    ({"distinct": False, "pool": "70:B3:D5:12:30:00/44"}, ["--allow-duplicates", "--block", "70:B3:D5:12:30:00/44"]),
    ({"shard": "3/8"}, ["--shard", "3/8"]),
    ({"shard": (8, 8), "pool": "70:B3:D5:12:30:00/36"}, ["--shard", "8/8", "--block", "70:B3:D5:12:30:00/36"]),
]


@pytest.mark.parametrize("options,arguments", SAME_REQUESTS, ids=[str(o) for o, _ in SAME_REQUESTS])
def test_a_seeded_batch_is_what_the_command_line_prints(options, arguments):
    for seed in (0, 42, 2**64 - 1):
        expected = cli("-n", "300", "--seed", str(seed), *arguments)[1].splitlines()
        assert macbatch.batch(300, seed=seed, **options) == expected
        assert list(macbatch.addresses(300, seed=seed, **options)) == expected


def test_the_exclude_list_is_skipped_as_the_command_line_skips_it(tmp_path):
    excluded = cli("-n", "50", "--seed", "5")[1].splitlines()[::3]
    listing = tmp_path / "used.txt"
    listing.write_text("\n".join(excluded) + "\n")
    expected = cli("-n", "60", "--seed", "5", "--exclude", str(listing))[1].splitlines()
    assert macbatch.batch(60, seed=5, exclude=excluded) == expected
    assert macbatch.batch(60, seed=5, exclude=listing.read_text()) == expected
    assert not set(expected) & set(excluded)


def test_addresses_are_made_as_they_are_asked_for():
    # Every locally administered address (2^46) would never fit in memory: the iterator holds no list.
    endless = macbatch.addresses(2**46, seed=3, pool="local")
    first = list(itertools.islice(endless, 5))
    assert first == macbatch.batch(5, seed=3, pool="local")
    assert iter(endless) is endless
    assert list(macbatch.addresses(0, seed=1)) == [] == macbatch.batch(0)


def test_a_list_too_long_to_hold_is_a_memory_error():
    for count in (2**45, 2**64 - 1):
        with pytest.raises(MemoryError):
            macbatch.batch(count, pool="local", distinct=False)


def test_without_a_seed_batches_differ_and_are_distinct():
    one, two = macbatch.batch(1000), macbatch.batch(1000)
    assert one != two
    assert len(set(one)) == 1000


@pytest.mark.parametrize("pool,count", [("00:11:22", 40), (None, 40), ("70:B3:D5:12:30:00/36", 64),
                                        ("70:B3:D5:12:30:00/36", 1)])
@pytest.mark.parametrize("shards", [1, 2, 5, 64])
def test_shards_are_disjoint_and_make_the_unsharded_batch(pool, count, shards):
    whole = macbatch.batch(shards * count, seed=11, pool=pool)
    parts = [macbatch.batch(count, seed=11, pool=pool, shard=f"{k}/{shards}") for k in range(1, shards + 1)]
    assert sum(len(set(part)) for part in parts) == len(set().union(*parts)) == shards * count
    assert set().union(*parts) == set(whole)
    assert [parts[i % shards][i // shards] for i in range(shards * count)] == whole


def test_a_shard_with_an_exclude_list_skips_the_same_addresses():
    excluded = macbatch.batch(100, seed=1, pool="70:B3:D5:12:30:00/36")
    parts = [macbatch.batch(30, seed=9, pool="70:B3:D5:12:30:00/36", exclude=excluded, shard=(k, 4))
             for k in range(1, 5)]
    whole = macbatch.batch(120, seed=9, pool="70:B3:D5:12:30:00/36", exclude=excluded)
    assert set().union(*parts) == set(whole) and not set(whole) & set(excluded)


# (keyword arguments, the message, the command line's arguments refused with the same words or None)
REFUSED = [
    ({"count": -1}, "count: '-1' is not a count", ["-n", "-1"]),
    ({"count": 2**64}, "count: '18446744073709551616' is not a count", ["-n", str(2**64)]),
    ({"count": "3"}, "count: '3' (str) is not a count", None),
    ({"count": True}, "count: 'True' (bool) is not a count", None),
    ({"count": 3.0}, "count: '3.0' (float) is not a count", None),
    ({"count": 3, "seed": -1}, "seed: '-1' is not a seed (a whole number below 2^64)", ["--seed", "-1"]),
    # The command line's list adds binary, which no str holds.
    ({"count": 3, "format": "dots"}, "format: 'dots' is not a format (colon, hyphen, dot or bare)", None),
    ({"count": 3, "pool": "ZZ:00:11"}, "pool: 'ZZ:00:11' is not a prefix", None),
    ({"count": 3, "pool": "01:00:5E"}, "pool: '01:00:5E' has the group (multicast) bit set in its first octet",
     ["--oui", "01:00:5E"]),
    ({"count": 3, "pool": []}, "pool: no prefix given", None),
    ({"count": 3, "pool": "local", "vendor": "x"}, "pool: 'local' does not go with a vendor", None),
    ({"count": 3, "vendor": "nothing is called this"}, "vendor: no assignment's organisation contains",
     ["--vendor", "nothing is called this"]),
    ({"count": 3, "exclude": ["00:11:22:33:44:55", "zz"]}, "exclude: line 2: 'zz' is not an address", None),
    ({"count": 3, "exclude": [5]}, "exclude: every item is a text (str)", None),
    ({"count": 3, "vendor": 5}, "vendor: '5' (int) is not a text (str)", None),
    # A lone surrogate has no UTF-8: refused, not pybind11's "Unable to cast".
    ({"count": 3, "vendor": "\ud800"}, "vendor: '\\ud800' holds a lone surrogate, which is no character", None),
    ({"count": 3, "pool": ["00:11:22", "x\udfff"]}, "pool: 'x\\udfff' holds a lone surrogate", None),
    ({"count": 3, "exclude": "\ud800"}, "exclude: '\\ud800' holds a lone surrogate", None),
    ({"count": 3, "seed": 1, "shard": "1/\ud800"}, "shard: '1/\\ud800' holds a lone surrogate", None),
    ({"count": "\ud800"}, "count: '\\ud800' (str) is not a count", None),
    ({"count": 3, "vendor": b"Cisco"}, "vendor: 'b'Cisco'' (bytes) is not a text (str)", None),
    ({"count": 3, "shard": "1/2"}, "shard: a shard needs a seed: without one the shards would share nothing",
     ["--shard", "1/2"]),
    ({"count": 3, "seed": 1, "shard": "0/2"}, "shard: '0/2' is not a shard (K/N, a whole K from 1 to N)",
     ["--seed", "1", "--shard", "0/2"]),
    ({"count": 3, "seed": 1, "shard": (3, 2)}, "shard: '3/2' is not a shard", None),
    ({"count": 3, "seed": 1, "shard": 2}, "shard: a shard is 'K/N' or (K, N)", None),
    ({"count": 3, "seed": 1, "shard": "1/2", "distinct": False},
     "shard: shards of a batch that allows duplicates would not be disjoint",
     ["--seed", "1", "--shard", "1/2", "--allow-duplicates"]),
    ({"count": 2049, "seed": 1, "shard": "2/2", "pool": "70:B3:D5:12:30:00/36"},
     "count: cannot make 2049 distinct addresses in shard 2/2: it holds only 2048 of the pool's 4096",
     ["-n", "2049", "--seed", "1", "--shard", "2/2", "--block", "70:B3:D5:12:30:00/36"]),
    ({"count": 4097, "pool": "70:B3:D5:12:30:00/36"}, "count: cannot make 4097 distinct addresses",
     ["-n", "4097", "--block", "70:B3:D5:12:30:00/36"]),
]


@pytest.mark.parametrize("options,message,arguments", REFUSED, ids=[m for _, m, _ in REFUSED])
def test_bad_arguments_are_a_value_error_with_the_command_lines_words(options, message, arguments):
    options = dict(options)
    count = options.pop("count")
    for make in (macbatch.batch, macbatch.addresses):
        with pytest.raises(ValueError) as raised:
            make(count, **options)
        assert str(raised.value).startswith(message)
    if arguments:
        status, output, error = cli(*arguments, check=False)
        assert status != 0 and output == ""
        words = str(raised.value).split(": ", 1)[1]
        assert words in error


def test_lookup_gives_the_organisation_and_block_or_none():
    assert macbatch.lookup("00:1B:63:84:45:E6") == ("Apple, Inc.", "00:1B:63/24")
    # The longest assignment: an MA-S and an MA-M block, in any of the four forms.
    assert macbatch.lookup(" 70-b3-d5-12-30-01 ")[1] == "70:B3:D5:12:30/36"
    assert macbatch.lookup("0055.da50.0001")[1] == "00:55:DA:50/28"
    for nobody in ("02:00:00:00:00:01", "01:00:5E:00:00:01", "FF:FF:FF:FF:FF:FF"):
        assert macbatch.lookup(nobody) is None
    with pytest.raises(ValueError, match="'nonsense' is not an address"):
        macbatch.lookup("nonsense")
    # What --lookup prints for the same address.
    printed = cli("--lookup", "00:1B:63:84:45:E6")[1]
    assert printed == "00:1B:63:84:45:E6\t" + macbatch.lookup("00:1B:63:84:45:E6")[0] + "\n"


def test_ctrl_c_ends_a_long_batch():
    # A child that would need minutes and gigabytes for the whole batch; under a limit of memory, so
    # that a batch that does not stop fails with MemoryError rather than filling the machine.
    script = textwrap.dedent("""
        import resource, signal, sys
        signal.signal(signal.SIGINT, signal.default_int_handler)
        resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
        import macbatch
        print("started", flush=True)
        try:
            macbatch.batch(10**8, pool="local")
        except KeyboardInterrupt:
            print("interrupted")
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
    assert child.stdout.readline() == "started\n"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    output, error = child.communicate(timeout=120)
    assert output == "interrupted\n", error


@pytest.mark.parametrize("argument", ["pool", "exclude"])
@pytest.mark.parametrize("raised", [KeyboardInterrupt, OSError])
def test_what_an_iterable_argument_raises_is_not_turned_into_a_value_error(argument, raised):
    def lines():
        yield "00:11:22"
        raise raised("while reading the list")
    for make in (macbatch.batch, macbatch.addresses):
        with pytest.raises(raised, match="while reading the list"):
            make(3, seed=1, **{argument: lines()})


@pytest.mark.parametrize("options", [{"distinct": None}, {"distinct": 0}, {"distinct": ""}, {"lower": None},
                                     {"lower": "no"}])
def test_a_flag_is_true_or_false_not_any_value(options):
    # distinct=None was taken for False: a batch with duplicates, asked for with no word of it.
    for make in (macbatch.batch, macbatch.addresses):
        with pytest.raises(TypeError):
            make(3, seed=1, **options)
