"""Batches of distinct random MAC addresses, as macbatch-cli makes them.

    >>> import macbatch
    >>> macbatch.batch(3, seed=42)          # what `macbatch-cli -n 3 --seed 42` prints
    >>> macbatch.batch(500, seed=7, shard="3/8")   # job 3 of 8: none of the other seven's
"""

from ._macbatch import Addresses, Ledger, LedgerError, addresses, batch, lookup

__all__ = ["Addresses", "Ledger", "LedgerError", "addresses", "batch", "lookup"]
