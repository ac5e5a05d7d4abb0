#pragma once
// A ledger of the addresses handed out from a user's own blocks: each unit once, recorded with
// who took it, when and for what. The ledger keeps, per block, a cursor into the block's order of
// units, and the batches taken from it, never a row per address.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/mac_block.h"
#include "ledger/store.h"

namespace macbatch::ledger {

enum class Order { sequential, random };

struct LedgerSetup {
  std::vector<MacBlock> blocks;
  Order order = Order::sequential;
  std::uint64_t step = 1;            // addresses per unit; each unit's base is a multiple of it
  std::array<std::uint64_t, 4> key;  // of the random order
  // Days after its release when a unit may be handed out again, once no unit is left that was never
  // taken; none: never.
  std::optional<std::uint64_t> reuseAfterDays;
};

// Who asks, recorded with every change and in the audit log.
struct Actor {
  std::string time;  // ISO 8601, UTC
  std::string user;
  std::string host;
  std::string version;
  std::string commandLine;  // passwords already masked
};

struct Allocation;

struct AllocationRequest {
  std::uint64_t units = 1;
  std::vector<std::string> unitTags;  // one unit each, when not empty; `units` is then ignored
  std::optional<std::string> batchTag;
  bool again = false;  // a tag already recorded may be given once more
  // A request that may be a station's repeat of one whose answer it never got: a tag that holds
  // units (see held_units.h) is answered with them and given none; only the others are allocated,
  // by the usual rules, in one batch. With unitTags, each tag so; without, the batch's tag, which
  // must then hold exactly `units` units or none.
  bool once = false;
  // Called with the answer inside the transaction, before its commit: an exception from it
  // records nothing (the caller makes ready what must not fail once the units are used up).
  // A conflict with another station may call it again, with another answer.
  std::function<void(const Allocation&)> beforeCommit;
};

struct Allocation {
  std::int64_t batch = 0;  // none (0) when a request `once` found every unit held already
  std::uint64_t step = 1;
  std::vector<MacAddress> bases;  // in the order taken; with `once`, each tag's in the request's order
  std::vector<std::string> tags;  // beside bases when the request tagged units
  std::uint64_t newUnits = 0;     // taken by this request, under `batch`
  std::uint64_t freeUnits = 0;    // left after this allocation
};

enum class UnitState { allocated, imported, released };
const char* stateName(UnitState state);

struct UnitRecord {
  MacAddress base = 0;
  std::uint64_t step = 1;
  std::string tag;
  std::int64_t batch = 0;
  UnitState state = UnitState::allocated;
  std::string time, user, host;  // of the batch that took it
};

struct BlockStatus {
  MacBlock block;
  // Addresses, as all the others: those of the block's whole units, since no unit can hold the rest.
  std::uint64_t size = 0;
  // allocated: held now (a unit taken again counts once); released: returned and not taken again;
  // free: never taken, or released and out of the quarantine.
  std::uint64_t allocated = 0, imported = 0, released = 0, free = 0;
  // The day (YYYY-MM-DD) at the rate of the last 30 days, "never" past the year 9999; none when idle.
  std::optional<std::string> runsOutOn;
};

struct LogEntry {
  std::string time, user, host, version, commandLine;
};

class Ledger {
 public:
  // Makes a new ledger in storage that holds none.
  static Ledger create(Store& store, const LedgerSetup& setup, const Actor& actor);
  // Opens an existing ledger; a newer schema, or storage that is not a ledger, is refused.
  static Ledger open(Store& store);

  const LedgerSetup& setup() const { return setup_; }

  // All or nothing: either every unit is recorded and returned, or nothing is and this throws.
  Allocation allocate(const AllocationRequest& request, const Actor& actor);
  // Marks the units that hold these addresses returned; each must have been allocated, and at least
  // one given. An empty tag names no unit.
  void releaseAddresses(const std::vector<MacAddress>& addresses, const Actor& actor);
  void releaseTag(const std::string& tag, const Actor& actor);
  void releaseBatch(std::int64_t batch, const Actor& actor);
  // Records addresses already in use, so they are never allocated. At least one, each in a block of
  // the ledger (no unit could hold another): otherwise nothing is recorded and this throws.
  void importAddresses(const std::vector<MacAddress>& addresses, const Actor& actor);

  // `now`: an ISO 8601 UTC time, or only its date.
  std::vector<BlockStatus> status(const std::string& now);
  // The units holding the address (every holding, oldest first), or carrying the tag (as a unit's or
  // a batch's); each in the state its holding is in.
  std::vector<UnitRecord> findAddress(MacAddress address);
  std::vector<UnitRecord> findTag(const std::string& tag);
  // Every holding of a unit, by batch, then every imported address; streamed, for ledgers of millions.
  void forEachUnit(const std::function<void(const UnitRecord&)>& visit);
  std::vector<LogEntry> log();

 private:
  Ledger(Store& store, LedgerSetup setup, bool importCountsKept)
      : store_(&store), setup_(std::move(setup)), importCountsKept_(importCountsKept) {}

  Store* store_;
  LedgerSetup setup_;
  // Each block keeps counts of its imports (ledgers made before it did are counted on each request).
  bool importCountsKept_;
};

inline constexpr int ledgerSchemaVersion = 1;

}  // namespace macbatch::ledger
