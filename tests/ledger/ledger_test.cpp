#include "ledger/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ledger/open_store.h"
#include "support/temp_folder.h"

namespace macbatch::ledger {
namespace {

using testing::TempFolder;

MacBlock block(const char* text) { return std::get<MacBlock>(parseMacBlock(text)); }

Actor actorAt(const std::string& time, const std::string& command = "macbatch-cli ledger test") {
  return {time, "tester", "bench-7", "1.1.0", command};
}
const Actor someone = actorAt("2026-12-01T10:00:00Z");

// Each test gets a place of its own in one kind of store, and may open it again as a later process would.
class StorePlace {
 public:
  virtual ~StorePlace() = default;
  virtual std::unique_ptr<Store> open(OpenIntent intent) = 0;
};

class SqlitePlace final : public StorePlace {
 public:
  std::unique_ptr<Store> open(OpenIntent intent) override {
    return openSqliteStore(folder_.text("ledger.db"), intent);
  }

 private:
  TempFolder folder_;
};

// The server the test script started; each test in a schema of its own.
class PostgresPlace final : public StorePlace {
 public:
  PostgresPlace() {
    const char* server = std::getenv("MACBATCH_TEST_POSTGRES");
    if (server == nullptr) throw LedgerError("MACBATCH_TEST_POSTGRES names no server");
    const std::string schema = "test_" + std::to_string(std::random_device{}());
    openPostgresForTest(server)->write([&](SqlSession& session) { session.run("CREATE SCHEMA " + schema); });
    uri_ = std::string(server) + (std::string(server).find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + schema;
  }
  std::unique_ptr<Store> open(OpenIntent intent) override {
    return openStore(uri_, intent, ChangeClock::station);
  }

 private:
  static std::unique_ptr<Store> openPostgresForTest(const std::string& uri) {
    return openStore(uri, OpenIntent::useExisting);
  }
  std::string uri_;
};

enum class StoreKind { sqlite, postgres };

class LedgerTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    store_.reset();
    if (GetParam() == StoreKind::sqlite) {
      place_ = std::make_unique<SqlitePlace>();
    } else {
      place_ = std::make_unique<PostgresPlace>();
    }
  }

  Ledger create(const LedgerSetup& setup) {
    store_ = place_->open(OpenIntent::createNew);
    return Ledger::create(*store_, setup, someone);
  }
  // The ledger as the next process sees it.
  Ledger reopen() {
    store_ = place_->open(OpenIntent::useExisting);
    return Ledger::open(*store_);
  }

  static LedgerSetup setupOf(std::vector<MacBlock> blocks, Order order = Order::sequential,
                             std::uint64_t step = 1, std::optional<std::uint64_t> reuseAfterDays = {}) {
    return {std::move(blocks), order, step, {1, 2, 3, 4}, reuseAfterDays};
  }

  static std::vector<MacAddress> take(Ledger& ledger, std::uint64_t units) {
    AllocationRequest request;
    request.units = units;
    return ledger.allocate(request, someone).bases;
  }

  std::unique_ptr<StorePlace> place_;
  std::unique_ptr<Store> store_;
};

TEST_P(LedgerTest, SequentialTakesTheLowestUnitsAlignedToTheStepAcrossBlocks) {
  struct Case {
    std::uint64_t step;
    std::vector<MacAddress> expected;
  };
  // Ten addresses 02:..:03 to 02:..:0C, then four more in a second block.
  const Case cases[] = {
      {1, {0x020000000003, 0x020000000004, 0x020000000005}},
      {4, {0x020000000004, 0x020000000008, 0x020000000100}},
      {3, {0x020000000004, 0x020000000007, 0x02000000000A}},  // multiples of three
  };
  for (const Case& c : cases) {
    SetUp();
    Ledger ledger =
        create(setupOf({block("02:00:00:00:00:03..02:00:00:00:00:0C"), block("02:00:00:00:01:00/46")},
                       Order::sequential, c.step));
    EXPECT_EQ(take(ledger, 3), c.expected) << "step " << c.step;
  }
}

TEST_P(LedgerTest, NeverTwiceAcrossProcessesUntilTheBlocksRunOut) {
  for (const Order order : {Order::sequential, Order::random}) {
    SetUp();
    create(setupOf({block("02:00:00:00:00:00/42"), block("06:00:00:00:00:00/44")}, order, 4));
    std::set<MacAddress> seen;
    std::uint64_t taken = 0;
    for (const std::uint64_t units : {1, 5, 3, 7, 1, 3}) {
      Ledger ledger = reopen();
      for (const MacAddress base : take(ledger, units)) {
        EXPECT_EQ(base % 4, 0u);
        EXPECT_TRUE(block("02:00:00:00:00:00/42").contains(base) ||
                    block("06:00:00:00:00:00/44").contains(base));
        EXPECT_TRUE(seen.insert(base).second) << formatMacAddress(base, MacFormat::colon);
        ++taken;
      }
    }
    // 16 + 4 units; 20 taken. One more is refused, and a refused request takes nothing.
    EXPECT_EQ(taken, 20u);
    Ledger ledger = reopen();
    EXPECT_THROW(take(ledger, 1), LedgerError);
    EXPECT_EQ(ledger.status("2026-12-01").at(0).free, 0u);
    EXPECT_EQ(ledger.log().size(), 7u);  // the creation and six allocations; refusals change nothing
  }
}

TEST_P(LedgerTest, ARequestLargerThanWhatIsFreeTakesNothing) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/44")}));
  take(ledger, 10);
  EXPECT_THROW(take(ledger, 7), LedgerError);
  EXPECT_EQ(take(ledger, 6).front(), 0x02000000000Au);
}

TEST_P(LedgerTest, RandomOrderIsKeptAcrossProcessesAndDiffersFromSequential) {
  create(setupOf({block("02:00:00:00:00:00/40")}, Order::random));
  std::vector<MacAddress> bases;
  for (int i = 0; i < 4; ++i) {
    Ledger ledger = reopen();
    for (const MacAddress base : take(ledger, 64)) bases.push_back(base);
  }
  const std::set<MacAddress> distinct(bases.begin(), bases.end());
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_FALSE(std::is_sorted(bases.begin(), bases.end()));
}

TEST_P(LedgerTest, UnitTagsAreFoundAndATagIsGivenOnceUnlessAskedAgain) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/40")}, Order::sequential, 2));
  AllocationRequest tagged;
  tagged.unitTags = {"SN-1", "SN-2"};
  const Allocation first = ledger.allocate(tagged, actorAt("2026-12-02T08:00:00Z"));
  EXPECT_EQ(first.bases, (std::vector<MacAddress>{0x020000000000, 0x020000000002}));
  EXPECT_EQ(first.tags, tagged.unitTags);

  AllocationRequest repeated;
  repeated.unitTags = {"SN-3", "SN-2"};
  EXPECT_THROW(ledger.allocate(repeated, someone), LedgerError);
  repeated.unitTags = {"SN-3", "SN-3"};
  EXPECT_THROW(ledger.allocate(repeated, someone), LedgerError);
  repeated.unitTags = {"SN-2"};
  repeated.again = true;
  EXPECT_EQ(ledger.allocate(repeated, someone).bases.front(), 0x020000000004u);

  const std::vector<UnitRecord> found = ledger.findTag("SN-2");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].base, 0x020000000002u);
  EXPECT_EQ(found[0].time, "2026-12-02T08:00:00Z");
  EXPECT_EQ(found[1].base, 0x020000000004u);

  // An address inside a unit finds the unit; the batch tag labels every unit of its batch.
  AllocationRequest labelled;
  labelled.units = 2;
  labelled.batchTag = "rack-9";
  ledger.allocate(labelled, someone);
  const std::vector<UnitRecord> inside = ledger.findAddress(0x020000000003);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].tag, "SN-2");
  EXPECT_EQ(inside[0].user, "tester");
  EXPECT_EQ(inside[0].host, "bench-7");
  EXPECT_EQ(ledger.findTag("rack-9").size(), 2u);
  EXPECT_TRUE(ledger.findAddress(0x020000000080).empty());
}

// A station that never got its answer asks again with `once`: each step of the table is one
// request, checked for what it prints, whether it records a batch and what it refuses.
TEST_P(LedgerTest, ARequestMadeOnceIsAnsweredWithWhatItsTagsHold) {
  create(setupOf({block("02:00:00:00:00:00/40")}, Order::random, 2));
  Ledger ledger = reopen();
  using Lines = std::vector<std::pair<std::string, MacAddress>>;
  std::map<std::string, std::vector<MacAddress>> first;  // each tag's units as first printed
  const auto ask = [&](std::vector<std::string> unitTags, std::optional<std::string> batchTag,
                       std::uint64_t units = 1, bool again = false) {
    AllocationRequest request;
    request.unitTags = std::move(unitTags);
    request.batchTag = std::move(batchTag);
    request.units = units;
    request.again = again;
    request.once = true;
    return ledger.allocate(request, someone);
  };
  const auto lines = [](const Allocation& allocation) {
    Lines result;
    for (std::size_t i = 0; i < allocation.bases.size(); ++i) {
      result.emplace_back(allocation.tags.empty() ? "" : allocation.tags[i], allocation.bases[i]);
    }
    return result;
  };
  const std::size_t logBefore = ledger.log().size();
  const Allocation ab = ask({"A", "B"}, std::nullopt);
  EXPECT_EQ(ab.newUnits, 2u);
  ASSERT_EQ(ab.bases.size(), 2u);
  // Asked again: the same lines, nothing recorded, not even a line in the log.
  const Allocation abAgain = ask({"A", "B"}, std::nullopt);
  EXPECT_EQ(lines(abAgain), lines(ab));
  EXPECT_EQ(abAgain.batch, 0);
  EXPECT_EQ(abAgain.newUnits, 0u);
  EXPECT_EQ(ledger.log().size(), logBefore + 1);
  // Mixed: those that hold keep their place in the request's order; the others share one batch.
  const Allocation mixed = ask({"C", "A", "D"}, std::nullopt);
  EXPECT_EQ(mixed.newUnits, 2u);
  EXPECT_EQ(mixed.tags, (std::vector<std::string>{"C", "A", "D"}));
  EXPECT_EQ(mixed.bases[1], ab.bases[0]);
  EXPECT_EQ(ledger.findTag("C").at(0).batch, ledger.findTag("D").at(0).batch);
  EXPECT_EQ(lines(ask({"C", "A", "D"}, std::nullopt)), lines(mixed));

  // The batch's tag: its units in the order taken, and only for the count they make.
  const Allocation lot = ask({}, "lot", 5);
  EXPECT_EQ(lot.newUnits, 5u);
  EXPECT_EQ(ask({}, "lot", 5).bases, lot.bases);
  EXPECT_THROW(ask({}, "lot", 4), LedgerError);
  // A tag held as a batch's answers a line of a file with every unit it holds.
  const Allocation asLine = ask({"lot"}, std::nullopt);
  EXPECT_EQ(asLine.bases, lot.bases);
  EXPECT_EQ(asLine.tags, std::vector<std::string>(5, "lot"));

  // Given back: a tag that holds nothing now is not handed a new unit unless asked with `again`;
  // a part given back makes a count the request no longer matches.
  const std::uint64_t allocatedBefore = ledger.status("2026-12-01").at(0).allocated;
  ledger.releaseTag("A", someone);
  ledger.releaseAddresses({lot.bases[2]}, someone);
  EXPECT_THROW(ask({"A", "E"}, std::nullopt), LedgerError);
  EXPECT_THROW(ask({}, "lot", 5), LedgerError);
  EXPECT_EQ(ask({}, "lot", 4).bases, (std::vector<MacAddress>{lot.bases[0], lot.bases[1], lot.bases[3], lot.bases[4]}));
  EXPECT_TRUE(ledger.findTag("E").empty()) << "a refused request took a unit";
  EXPECT_EQ(ledger.status("2026-12-01").at(0).allocated, allocatedBefore - 2 * 2);
  const Allocation renewed = ask({"A", "E"}, std::nullopt, 1, true);
  EXPECT_EQ(renewed.newUnits, 2u);
  EXPECT_NE(renewed.bases[0], ab.bases[0]);
  EXPECT_EQ(lines(ask({"A", "E"}, std::nullopt, 1, true)), lines(renewed));
  // A tag of the request twice, and a request made once without a tag, are refused.
  EXPECT_THROW(ask({"F", "F"}, std::nullopt), LedgerError);
  EXPECT_THROW(ask({}, std::nullopt), LedgerError);
}

// Asked again, a batch that took fresh units and units given back prints them as it took them:
// the fresh first, then the reissued oldest release first, not by address.
TEST_P(LedgerTest, ARequestMadeOnceKeepsTheOrderItsUnitsWereTakenIn) {
  create(setupOf({block("02:00:00:00:00:00/46")}, Order::sequential, 1, 1));
  Ledger ledger = reopen();
  AllocationRequest three;
  three.units = 3;
  ledger.allocate(three, actorAt("2026-12-01T08:00:00Z"));
  ledger.releaseAddresses({0x020000000002}, actorAt("2026-12-01T09:00:00Z"));
  ledger.releaseAddresses({0x020000000000}, actorAt("2026-12-01T10:00:00Z"));
  AllocationRequest mixed;
  mixed.units = 3;
  mixed.batchTag = "mixed";
  mixed.once = true;
  const std::vector<MacAddress> taken = ledger.allocate(mixed, actorAt("2026-12-05T00:00:00Z")).bases;
  EXPECT_EQ(taken, (std::vector<MacAddress>{0x020000000003, 0x020000000002, 0x020000000000}));
  EXPECT_EQ(reopen().allocate(mixed, actorAt("2026-12-06T00:00:00Z")).bases, taken);
}

// What the caller makes ready before the commit (the files of each unit) can still refuse the
// request: then nothing is recorded, whether the answer was new units or units held already.
TEST_P(LedgerTest, ARefusalBeforeTheCommitRecordsNothing) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/40")}));
  AllocationRequest request;
  request.unitTags = {"SN-1", "SN-2"};
  request.once = true;
  std::vector<MacAddress> seen;
  request.beforeCommit = [&](const Allocation& answer) {
    seen = answer.bases;
    throw LedgerError("the files cannot be made");
  };
  EXPECT_THROW(ledger.allocate(request, someone), LedgerError);
  EXPECT_EQ(seen.size(), 2u);
  ledger = reopen();
  EXPECT_TRUE(ledger.findTag("SN-1").empty());
  EXPECT_EQ(ledger.status("2026-12-01").at(0).allocated, 0u);
  const std::size_t logLines = ledger.log().size();
  request.beforeCommit = {};
  const Allocation taken = ledger.allocate(request, someone);
  EXPECT_EQ(taken.bases, seen) << "the refused request moved the cursor";
  request.beforeCommit = [&](const Allocation& answer) { seen = answer.bases; };
  seen.clear();
  EXPECT_EQ(ledger.allocate(request, someone).bases, taken.bases);
  EXPECT_EQ(seen, taken.bases) << "an answer from what the tags hold is shown to the caller too";
  EXPECT_EQ(ledger.log().size(), logLines + 1);
}

TEST_P(LedgerTest, TagsAreStoredAsGivenWhateverTheyHold) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/40")}));
  AllocationRequest request;
  request.unitTags = {"x'); DROP TABLE ledger_runs; --", "名前 \"quoted\"", "$1"};
  ledger.allocate(request, someone);
  for (const std::string& tag : request.unitTags) EXPECT_EQ(ledger.findTag(tag).size(), 1u) << tag;
}

TEST_P(LedgerTest, ReleasedUnitsAreMarkedAndNeverReissued) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/44")}));
  AllocationRequest tagged;
  tagged.unitTags = {"vm-a", "vm-b"};
  const std::int64_t tagBatch = ledger.allocate(tagged, someone).batch;
  AllocationRequest plain;
  plain.units = 3;
  const std::int64_t plainBatch = ledger.allocate(plain, someone).batch;

  ledger.releaseAddresses({0x020000000000}, someone);
  ledger.releaseTag("vm-b", someone);
  ledger.releaseBatch(plainBatch, someone);
  EXPECT_THROW(ledger.releaseAddresses({0x020000000002, 0x02000000000F}, someone), LedgerError);
  EXPECT_THROW(ledger.releaseTag("vm-z", someone), LedgerError);
  EXPECT_THROW(ledger.releaseBatch(99, someone), LedgerError);

  std::vector<std::string> states;
  ledger.forEachUnit([&](const UnitRecord& unit) { states.push_back(stateName(unit.state)); });
  EXPECT_EQ(states, std::vector<std::string>(5, "released"));
  EXPECT_EQ(ledger.findAddress(0x020000000001).at(0).batch, tagBatch);
  EXPECT_EQ(take(ledger, 1).front(), 0x020000000005u);
  const BlockStatus status = ledger.status("2026-12-01").at(0);
  EXPECT_EQ(status.released, 5u);
  EXPECT_EQ(status.allocated, 1u);  // held now
}

// A ledger made with a quarantine of a week, over one block of sixteen units, all taken on the first day.
TEST_P(LedgerTest, AReleasedUnitComesBackOnlyAfterTheQuarantineOldestReleaseFirst) {
  create(setupOf({block("02:00:00:00:00:00/44")}, Order::sequential, 1, 7));
  Ledger ledger = reopen();
  EXPECT_EQ(ledger.setup().reuseAfterDays, 7u);
  AllocationRequest all;
  all.units = 14;
  const std::int64_t firstBatch = ledger.allocate(all, actorAt("2026-12-01T08:00:00Z")).batch;
  AllocationRequest serials;
  serials.unitTags = {"SN-1", "SN-2"};
  ledger.allocate(serials, actorAt("2026-12-01T08:00:00Z"));  // units 14 and 15
  ledger.releaseAddresses({0x020000000005}, actorAt("2026-12-02T10:00:00Z"));
  ledger.releaseAddresses({0x020000000003, 0x020000000002}, actorAt("2026-12-03T09:00:00Z"));
  ledger.releaseTag("SN-2", actorAt("2026-12-04T00:00:00Z"));

  const auto takeAt = [&](std::uint64_t units, const std::string& time) {
    AllocationRequest request;
    request.units = units;
    return ledger.allocate(request, actorAt(time)).bases;
  };
  // A second short of a week: nothing is free, and the request takes nothing.
  EXPECT_THROW(takeAt(1, "2026-12-09T09:59:59Z"), LedgerError);
  EXPECT_EQ(ledger.status("2026-12-09T09:59:59Z").at(0).free, 0u);
  EXPECT_EQ(takeAt(1, "2026-12-09T10:00:00Z"), std::vector<MacAddress>{0x020000000005});
  // Two are out of the quarantine, the third not yet: a request for three takes none.
  EXPECT_THROW(takeAt(3, "2026-12-10T09:00:00Z"), LedgerError);
  EXPECT_EQ(reopen().status("2026-12-10T09:00:00Z").at(0).released, 3u);
  ledger = reopen();
  AllocationRequest again;
  again.unitTags = {"SN-3", "SN-4"};
  const Allocation reissued = ledger.allocate(again, actorAt("2026-12-10T09:00:00Z"));
  EXPECT_EQ(reissued.bases, (std::vector<MacAddress>{0x020000000002, 0x020000000003}));
  EXPECT_EQ(reissued.freeUnits, 0u);

  const BlockStatus status = ledger.status("2026-12-11T00:00:00Z").at(0);
  EXPECT_EQ(status.released, 1u);  // SN-2's unit, just out of the quarantine
  EXPECT_EQ(status.free, 1u);
  EXPECT_EQ(status.allocated, 15u);  // held now: a reissued unit counts once

  // Every holding stays on record, each in its own state.
  const std::vector<UnitRecord> history = ledger.findAddress(0x020000000003);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].batch, firstBatch);
  EXPECT_EQ(history[0].state, UnitState::released);
  EXPECT_EQ(history[1].batch, reissued.batch);
  EXPECT_EQ(history[1].state, UnitState::allocated);
  EXPECT_EQ(history[1].tag, "SN-4");
  EXPECT_EQ(history[1].time, "2026-12-10T09:00:00Z");
  EXPECT_EQ(ledger.findTag("SN-4").at(0).state, UnitState::allocated);
  std::vector<std::string> exported;
  ledger.forEachUnit([&](const UnitRecord& unit) {
    if (unit.base == 0x020000000003 || unit.base == 0x02000000000F) {
      exported.push_back(unit.tag + " " + stateName(unit.state));
    }
  });
  EXPECT_EQ(exported, (std::vector<std::string>{" released", "SN-2 released", "SN-4 allocated"}));

  // Releasing the first batch again returns only what it still holds; the reissued units stay out.
  ledger.releaseBatch(firstBatch, actorAt("2026-12-12T00:00:00Z"));
  EXPECT_EQ(ledger.findAddress(0x020000000002).back().state, UnitState::allocated);
  EXPECT_EQ(ledger.status("2026-12-12T00:00:00Z").at(0).released, 12u);

  // A unit goes round more than once, each time after its quarantine.
  ledger.releaseTag("SN-4", actorAt("2026-12-13T00:00:00Z"));
  EXPECT_EQ(takeAt(1, "2026-12-19T00:00:00Z"), std::vector<MacAddress>{0x02000000000F});  // SN-2's
  EXPECT_EQ(takeAt(11, "2026-12-19T00:00:00Z").size(), 11u);  // what the first batch held on the 12th
  EXPECT_THROW(takeAt(1, "2026-12-19T23:59:59Z"), LedgerError);
  EXPECT_EQ(takeAt(1, "2026-12-20T00:00:00Z"), std::vector<MacAddress>{0x020000000003});
  EXPECT_EQ(ledger.findAddress(0x020000000003).size(), 3u);
}

TEST_P(LedgerTest, UnitsNeverTakenGoFirstAndImportedAddressesNeverComeBack) {
  for (const Order order : {Order::sequential, Order::random}) {
    SetUp();
    Ledger ledger =
        create(setupOf({block("02:00:00:00:00:00/45"), block("06:00:00:00:00:00/45")}, order, 1, 1));
    const auto takeAt = [&](std::uint64_t units, const std::string& time) {
      AllocationRequest request;
      request.units = units;
      return ledger.allocate(request, actorAt(time)).bases;
    };
    const std::vector<MacAddress> first = takeAt(8, "2026-12-01T00:00:00Z");  // the whole first block
    ledger.releaseAddresses(first, actorAt("2026-12-01T00:00:00Z"));
    ledger.importAddresses({first[2]}, actorAt("2026-12-01T00:00:00Z"));
    // A year later the second block's units still come first.
    const std::vector<MacAddress> second = takeAt(8, "2027-12-01T00:00:00Z");
    for (const MacAddress base : second) EXPECT_TRUE(block("06:00:00:00:00:00/45").contains(base));
    EXPECT_EQ(ledger.status("2027-12-01T00:00:00Z").at(0).free, 7u);
    const std::vector<MacAddress> again = takeAt(7, "2027-12-01T00:00:00Z");
    std::vector<MacAddress> expected = first;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(again, expected);
    EXPECT_THROW(takeAt(1, "2028-12-01T00:00:00Z"), LedgerError);
  }
}

TEST_P(LedgerTest, WithoutAQuarantineAReleasedUnitNeverComesBack) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/46")}));
  EXPECT_FALSE(reopen().setup().reuseAfterDays.has_value());
  ledger = reopen();
  ledger.releaseAddresses(take(ledger, 4), actorAt("2026-12-01T00:00:00Z"));
  AllocationRequest request;
  EXPECT_THROW(ledger.allocate(request, actorAt("2036-12-01T00:00:00Z")), LedgerError);
  EXPECT_EQ(ledger.status("2036-12-01T00:00:00Z").at(0).free, 0u);
}

TEST_P(LedgerTest, ImportedAddressesAreNeverAllocated) {
  for (const Order order : {Order::sequential, Order::random}) {
    SetUp();
    Ledger ledger = create(setupOf({block("02:00:00:00:00:00/44")}, order, 2));
    ledger.importAddresses({0x020000000001, 0x020000000006, 0x020000000007}, someone);
    EXPECT_EQ(ledger.status("2026-12-01").at(0).free, 12u);  // two of the eight units hold imported addresses
    const std::vector<MacAddress> bases = take(ledger, 6);
    for (const MacAddress base : bases) EXPECT_TRUE(base != 0x020000000000 && base != 0x020000000006);
    EXPECT_THROW(take(ledger, 1), LedgerError);
    EXPECT_EQ(ledger.findAddress(0x020000000006).at(0).state, UnitState::imported);
    const BlockStatus status = ledger.status("2026-12-01").at(0);
    EXPECT_EQ(status.imported, 3u);
    EXPECT_EQ(status.free, 0u);
  }
}

// Ledgers keep counts of their imports per block; those made before read every import instead, and
// must come to the same. Large requests read a block's imports once, small ones look units up.
TEST_P(LedgerTest, EveryFreeUnitAndNoImportedOneIsHandedOutInLedgersWithOrWithoutImportCounts) {
  for (const bool older : {false, true}) {
    for (const Order order : {Order::sequential, Order::random}) {
      SetUp();
      Ledger made = create(setupOf({block("02:00:00:00:00:00/36"), block("06:00:00:00:00:00/44")}, order, 2));
      std::vector<MacAddress> taken = take(made, 10);
      if (older) {
        store_->write([](SqlSession& session) {
          session.run("DROP TABLE ledger_imports");
          session.run(
              "CREATE TABLE ledger_imports (address BIGINT PRIMARY KEY, batch_id BIGINT NOT NULL, "
              "unit_was_taken BIGINT NOT NULL)");
          session.run("DELETE FROM ledger_meta WHERE name = 'import_counts'");
        });
      }
      // Every seventh address of the first block (both addresses of some units), one twice, one of a
      // unit handed out already; then, in a second import, one again and one more.
      std::vector<MacAddress> imported = {0x020000000007, 0x060000000003, taken[3] + 1};
      for (MacAddress address = 0x020000000000; address <= 0x020000000FFF; address += 7)
        imported.push_back(address);
      reopen().importAddresses(imported, someone);
      imported.push_back(0x06000000000C);
      reopen().importAddresses({0x020000000000, 0x06000000000C}, someone);
      std::set<MacAddress> blockedUnits;
      for (const MacAddress address : imported) blockedUnits.insert(address & ~MacAddress{1});

      const std::string what =
          std::string(older ? "older" : "counted") + (order == Order::random ? ", random" : "");
      std::vector<BlockStatus> status = reopen().status("2026-12-01");
      const std::set<MacAddress> distinctImports(imported.begin(), imported.end());
      const auto inFirst = std::count_if(distinctImports.begin(), distinctImports.end(),
                                         [](MacAddress a) { return a < 0x060000000000; });
      EXPECT_EQ(status[0].imported, static_cast<std::uint64_t>(inFirst)) << what;
      EXPECT_EQ(status[1].imported, 2u) << what;
      const std::uint64_t free = (status[0].free + status[1].free) / 2;
      Ledger ledger = reopen();
      std::vector<MacAddress> bases = take(ledger, free - 3);
      for (int i = 0; i < 3; ++i) bases.push_back(take(ledger, 1).at(0));
      EXPECT_THROW(take(ledger, 1), LedgerError) << what;
      for (const MacAddress base : bases) EXPECT_FALSE(blockedUnits.contains(base)) << what;
      bases.insert(bases.end(), taken.begin(), taken.end());
      std::set<MacAddress> distinct(bases.begin(), bases.end());
      EXPECT_EQ(distinct.size(), bases.size()) << what;
      // Every unit is handed out or holds an imported address (or both, if handed out before).
      distinct.insert(blockedUnits.begin(), blockedUnits.end());
      EXPECT_EQ(distinct.size(), 2048u + 8u) << what;
      status = reopen().status("2026-12-01");
      EXPECT_EQ(status[0].free + status[1].free, 0u) << what;
    }
  }
}

TEST_P(LedgerTest, StatusCountsAndForeseesTheDayTheBlockRunsOut) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/38"), block("06:00:00:00:00:00/40")}));
  AllocationRequest request;
  request.units = 100;
  ledger.allocate(request, actorAt("2026-12-01T10:00:00Z"));  // before the last 30 days
  request.units = 30;
  ledger.allocate(request, actorAt("2027-01-20T00:00:00Z"));
  const std::vector<BlockStatus> status = ledger.status("2027-01-31");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].size, 1024u);
  EXPECT_EQ(status[0].allocated, 130u);
  EXPECT_EQ(status[0].free, 894u);
  EXPECT_EQ(status[0].runsOutOn, "2029-07-13");  // 894 days at one a day
  EXPECT_EQ(status[1].free, 256u);
  EXPECT_FALSE(status[1].runsOutOn.has_value());
}

TEST_P(LedgerTest, ARunOutDayBeyondTheYear9999IsNever) {
  struct Case {
    const char* block;
    const char* runsOutOn;
  };
  // One address taken in the last 30 days, so the rest lasts 30 days per address.
  const Case cases[] = {
      {"02:00:00:00:00:00/36", "2363-04-09"},
      {"02:00:00:00:00:00..02:00:00:01:7A:E7", "9994-02-22"},  // 97,000 addresses
      {"02:00:00:00:00:00..02:00:00:01:86:9F", "never"},       // 100,000: the year 10240
      {"02:00:00:00:00:00/28", "never"},
      {"02:00:00:00:00:00/24", "never"},
      {"02:00:00:00:00:00/8", "never"},
  };
  for (const Case& c : cases) {
    SetUp();
    Ledger ledger = create(setupOf({block(c.block)}));
    AllocationRequest request;
    ledger.allocate(request, actorAt("2026-11-20T00:00:00Z"));
    EXPECT_EQ(ledger.status("2026-12-01").at(0).runsOutOn, c.runsOutOn) << c.block;
  }
}

TEST_P(LedgerTest, ADamagedLedgerIsReportedAsDamagedWhateverIsAskedOfIt) {
  struct Case {
    const char* damage;
    const char* reportedBy;  // the request that must find it; none other may fail otherwise
  };
  const Case cases[] = {
      {"UPDATE ledger_meta SET value = 'zz' WHERE name = 'step'", "open"},
      {"UPDATE ledger_meta SET value = '0' WHERE name = 'step'", "open"},
      {"DELETE FROM ledger_meta WHERE name = 'step'", "open"},
      {"UPDATE ledger_meta SET value = 'shuffled' WHERE name = 'order'", "open"},
      {"UPDATE ledger_meta SET value = 'abcd' WHERE name = 'key'", "open"},
      {"UPDATE ledger_meta SET value = 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz' "
       "WHERE name = 'key'",
       "open"},
      {"DELETE FROM ledger_meta WHERE name = 'key'", "open"},
      {"UPDATE ledger_meta SET value = 'x' WHERE name = 'reuse_after_days'", "open"},
      {"UPDATE ledger_blocks SET id = 9", "open"},
      {"UPDATE ledger_blocks SET first_address = last_address + 1", "open"},
      {"UPDATE ledger_blocks SET cursor = 1000000", "status"},
      {"UPDATE ledger_blocks SET cursor = -1", "status"},
      {"UPDATE ledger_runs SET block_id = 9 WHERE batch_id = 1", "find tag"},
      {"UPDATE ledger_runs SET position = 200 WHERE batch_id = 1", "export"},
      {"UPDATE ledger_runs SET count = -1 WHERE batch_id = 1", "release tag"},
      {"UPDATE ledger_unit_tags SET block_id = 9", "find unit tag"},
      {"UPDATE ledger_unit_tags SET position = -5", "find unit tag"},
      {"UPDATE ledger_releases SET count = 1000", "status"},
      {"UPDATE ledger_blocks SET imported_units_ahead = 257", "allocate"},
      {"UPDATE ledger_blocks SET imported_addresses = -1", "status"},
  };
  using Request = std::function<void(Ledger&, MacAddress)>;
  const std::pair<std::string, Request> requests[] = {
      {"status", [](Ledger& l, MacAddress) { l.status("2026-12-01"); }},
      {"find address", [](Ledger& l, MacAddress taken) { l.findAddress(taken); }},
      {"find tag", [](Ledger& l, MacAddress) { l.findTag("lot"); }},
      {"find unit tag", [](Ledger& l, MacAddress) { l.findTag("SN-1"); }},
      {"export", [](Ledger& l, MacAddress) { l.forEachUnit([](const UnitRecord&) {}); }},
      {"log", [](Ledger& l, MacAddress) { l.log(); }},
      {"allocate", [](Ledger& l, MacAddress) { take(l, 1); }},
      {"release tag", [](Ledger& l, MacAddress) { l.releaseTag("lot", someone); }},
      {"release batch", [](Ledger& l, MacAddress) { l.releaseBatch(2, someone); }},
      {"release address", [](Ledger& l, MacAddress taken) { l.releaseAddresses({taken + 1}, someone); }},
      {"import", [](Ledger& l, MacAddress) { l.importAddresses({0x020000000080}, someone); }},
  };
  for (const Case& c : cases) {
    SetUp();
    Ledger made = create(setupOf({block("02:00:00:00:00:00/40")}, Order::random, 1, 1));
    AllocationRequest lot;
    lot.units = 3;
    lot.batchTag = "lot";
    const MacAddress taken = made.allocate(lot, someone).bases.front();
    AllocationRequest serial;
    serial.unitTags = {"SN-1"};
    made.allocate(serial, someone);
    made.releaseAddresses({taken}, someone);
    store_->write([&](SqlSession& session) { session.run(c.damage); });
    std::set<std::string> reported;
    const auto attempt = [&](const std::string& name, const std::function<void()>& request) {
      try {
        request();
      } catch (const LedgerError& error) {
        if (std::string(error.what()).starts_with("the ledger is damaged: ")) reported.insert(name);
      } catch (const std::exception& error) {
        ADD_FAILURE() << c.damage << ": " << name << " let " << error.what() << " escape";
      }
    };
    attempt("open", [&] { reopen(); });
    if (std::string(c.reportedBy) != "open") {
      for (const auto& request : requests) {
        attempt(request.first, [&] {
          Ledger ledger = reopen();
          request.second(ledger, taken);
        });
      }
    }
    EXPECT_TRUE(reported.contains(c.reportedBy)) << c.damage << ": not reported by " << c.reportedBy;
  }
}

TEST_P(LedgerTest, ARequestThatCannotBeDoneSaysWhyAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(Ledger&)> request;
    const char* says;
  };
  const auto importing = [](std::vector<MacAddress> addresses) {
    return [=](Ledger& l) { l.importAddresses(addresses, someone); };
  };
  const Case cases[] = {
      {"release of an empty tag", [](Ledger& l) { l.releaseTag("", someone); }, "an empty tag names no unit"},
      {"release of nothing", [](Ledger& l) { l.releaseAddresses({}, someone); }, "no address was given"},
      {"import of nothing", importing({}), "no address was given"},
      {"import of a multicast address", importing({0x020000000005, 0x030000000000}),
       "03:00:00:00:00:00 is a multicast address"},
      {"import of the broadcast address", importing({0xFFFFFFFFFFFF}), "FF:FF:FF:FF:FF:FF is the broadcast"},
      {"import beyond the blocks", importing({0x020000000100}), "02:00:00:00:01:00 lies in no block"},
      {"more units than the ledger holds", [](Ledger& l) { take(l, 100'000'000'000); },
       "the ledger has 254 free units; 100000000000 were asked for"},
      {"a tag twice in one request",
       [](Ledger& l) {
         AllocationRequest request;
         request.unitTags = {"SN-1", "SN-2", "SN-1"};
         l.allocate(request, someone);
       },
       "the tag 'SN-1' is given twice in this request (tags 1 and 3)"},
  };
  for (const Case& c : cases) {
    SetUp();
    Ledger ledger = create(setupOf({block("02:00:00:00:00:00/40")}));
    take(ledger, 2);
    try {
      c.request(ledger);
      ADD_FAILURE() << c.name << " was done";
    } catch (const LedgerError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.name << ": " << error.what();
    }
    Ledger again = reopen();
    EXPECT_EQ(again.log().size(), 2u) << c.name;
    EXPECT_EQ(again.status("2026-12-01").at(0).free, 254u) << c.name;
    EXPECT_EQ(again.status("2026-12-01").at(0).imported, 0u) << c.name;
  }
}

TEST_P(LedgerTest, AddressesNoWholeUnitCanHoldAreNotCountedAsUsed) {
  // 01 to 0A with units of four: only 04..07 is whole.
  Ledger ledger = create(setupOf({block("02:00:00:00:00:01..02:00:00:00:00:0A")}, Order::sequential, 4));
  BlockStatus status = ledger.status("2026-12-01").at(0);
  EXPECT_EQ(status.size, 4u);
  EXPECT_EQ(status.free, 4u);
  take(ledger, 1);
  status = ledger.status("2026-12-01").at(0);
  EXPECT_EQ(status.allocated, 4u);
  EXPECT_EQ(status.free, 0u);
}

TEST_P(LedgerTest, TheLogKeepsEveryChangeInOrder) {
  Ledger ledger = create(setupOf({block("02:00:00:00:00:00/40")}));
  take(ledger, 1);
  ledger.importAddresses({0x020000000010}, actorAt("2026-12-03T00:00:00Z", "import inventory.txt"));
  ledger.releaseAddresses({0x020000000000}, actorAt("2026-12-04T00:00:00Z", "release 02:00:00:00:00:00"));
  const std::vector<LogEntry> log = reopen().log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].commandLine, "import inventory.txt");
  EXPECT_EQ(log[3].time, "2026-12-04T00:00:00Z");
  EXPECT_EQ(log[3].version, "1.1.0");
}

TEST_P(LedgerTest, ASetupThatCannotWorkIsRefused) {
  EXPECT_THROW(create(setupOf({block("02:00:00:00:00:00/40"), block("02:00:00:00:00:80/44")})), LedgerError);
  SetUp();
  EXPECT_THROW(create(setupOf({block("02:00:00:00:00:01..02:00:00:00:00:06")}, Order::sequential, 4)),
               LedgerError);
  SetUp();
  create(setupOf({block("02:00:00:00:00:00/40")}));
  EXPECT_THROW(create(setupOf({block("06:00:00:00:00:00/40")})), LedgerError);
  EXPECT_EQ(reopen().setup().blocks.front(), block("02:00:00:00:00:00/40"));
}

std::vector<StoreKind> storesToTest() {
  if (std::getenv("MACBATCH_TEST_POSTGRES") != nullptr) return {StoreKind::postgres};
  return {StoreKind::sqlite};
}

INSTANTIATE_TEST_SUITE_P(Store, LedgerTest, ::testing::ValuesIn(storesToTest()), [](const auto& info) {
  return info.param == StoreKind::sqlite ? "SQLite" : "PostgreSQL";
});

}  // namespace
}  // namespace macbatch::ledger
