from collections.abc import Iterable, Iterator
from typing import Literal, TypedDict

Format = Literal["colon", "hyphen", "dot", "bare"]
# "table" (the window's vendor table, the default), "local" (locally administered addresses), or
# prefixes (XX:XX:XX) and blocks (70:B3:D5:12:30:00/36, FIRST..LAST) in a text or an iterable.
Pool = Literal["table", "local"] | str | Iterable[str] | None
# "K/N" or (K, N), 1 <= K <= N; needs a seed and distinct draws.
ShardSpec = str | tuple[int, int] | None

def batch(
    count: int,
    *,
    seed: int | None = None,
    pool: Pool = None,
    vendor: str | None = None,
    exclude: str | Iterable[str] | None = None,
    distinct: bool = True,
    format: Format = "colon",
    lower: bool = False,
    shard: ShardSpec = None,
) -> list[str]:
    """`count` addresses: with a seed, exactly what `macbatch-cli -n COUNT --seed SEED` prints."""

class Addresses(Iterator[str]):
    def __iter__(self) -> Addresses: ...
    def __next__(self) -> str: ...

def addresses(
    count: int,
    *,
    seed: int | None = None,
    pool: Pool = None,
    vendor: str | None = None,
    exclude: str | Iterable[str] | None = None,
    distinct: bool = True,
    format: Format = "colon",
    lower: bool = False,
    shard: ShardSpec = None,
) -> Addresses:
    """The same addresses as batch(), one at a time, without building a list."""

def lookup(address: str) -> tuple[str, str] | None:
    """(organisation, block) of the longest IEEE assignment covering the address, or None."""

class LedgerError(RuntimeError): ...

class Unit(TypedDict):
    address: str
    step: int
    tag: str
    batch: int
    state: Literal["allocated", "imported", "released"]
    time: str
    user: str
    host: str

class BlockStatus(TypedDict):
    block: str
    size: int
    allocated: int
    imported: int
    released: int
    free: int
    runs_out: str | None

class Ledger:
    """A ledger made by `macbatch-cli ledger init`: an SQLite file or a postgresql:// URI."""

    def __init__(self, location: str) -> None: ...
    def allocate(
        self, count: int = 1, *, tag: str | None = None, again: bool = False, tags: list[str] | None = None
    ) -> list[str]:
        """Takes `count` units (or one per tag of `tags`) and returns their first addresses."""
    def release(
        self, addresses: list[str] | None = None, *, tag: str | None = None, batch: int | None = None
    ) -> None: ...
    def find(self, item: str) -> list[Unit]: ...
    def status(self) -> list[BlockStatus]: ...
