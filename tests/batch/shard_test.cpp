#include "batch/shard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "batch/address_source.h"
#include "batch/batch_request.h"
#include "batch/seeded_random.h"
#include "core/mac_block.h"

namespace macbatch {
namespace {

MacBlock block(const char* text) { return std::get<MacBlock>(parseMacBlock(text)); }

// `count` addresses of shard `shard` of the batch seeded by `seed`.
std::vector<MacAddress> drawShard(const AddressSource& source, const std::vector<std::uint64_t>& excluded,
                                  std::uint64_t count, Shard shard, std::uint64_t seed = 2026) {
  SeededRandom random(seed);
  auto started = BatchDraw::start(source, excluded, count, true, random, shard);
  if (const RequestProblem* problem = std::get_if<RequestProblem>(&started)) {
    ADD_FAILURE() << shard.text() << ": " << problem->message;
    return {};
  }
  std::vector<MacAddress> drawn;
  for (std::uint64_t i = 0; i < count; ++i) drawn.push_back(std::get<BatchDraw>(started).next());
  return drawn;
}

struct PoolCase {
  const char* name;
  AddressSource source;
  std::vector<MacAddress> excluded;
};

std::vector<PoolCase> poolCases() {
  const std::vector<MacBlock> maS = {block("70:B3:D5:12:30:00/36")};
  std::vector<MacAddress> everyThird;  // a third of the 36-bit block, and one address outside it
  for (MacAddress address = 0x70B3D5123000; address <= 0x70B3D5123FFF; address += 3) everyThird.push_back(address);
  everyThird.push_back(0x001122334455);
  return {
      {"one prefix", AddressSource::registryBlocks({block("00:11:22:00:00:00/24")}, Registry::builtIn()), {}},
      {"the window's table", AddressSource::windowTable(), {}},
      {"a 36-bit block", AddressSource::registryBlocks(maS, Registry::builtIn()), {}},
      {"a 36-bit block with an exclude list", AddressSource::registryBlocks(maS, Registry::builtIn()), everyThird},
      {"locally administered", AddressSource::locallyAdministered(), {}},
  };
}

// Shard K's i-th address is the unsharded batch's (K-1 + i*N)-th: so the shards are
// pairwise disjoint and their union is the unsharded batch's first N*C addresses.
TEST(Shard, ShardsInterleaveTheUnshardedBatch) {
  for (const PoolCase& pool : poolCases()) {
    const std::vector<std::uint64_t> excluded = poolIndicesOf(pool.excluded, pool.source.pool());
    const std::uint64_t available = pool.source.pool().size() - excluded.size();
    for (const std::uint64_t shards : {1, 2, 3, 7, 64}) {
      // Every address of the small pools, else a few hundred per shard.
      const std::uint64_t perShard = std::min<std::uint64_t>(available / shards, 300);
      const std::vector<MacAddress> whole = drawShard(pool.source, excluded, shards * perShard, {});
      std::set<MacAddress> seen;
      for (std::uint64_t number = 1; number <= shards; ++number) {
        const std::vector<MacAddress> part = drawShard(pool.source, excluded, perShard, {number, shards});
        ASSERT_EQ(part.size(), perShard) << pool.name;
        for (std::uint64_t i = 0; i < perShard; ++i) {
          ASSERT_EQ(part[i], whole[number - 1 + i * shards]) << pool.name << " shard " << number << "/" << shards;
          ASSERT_TRUE(seen.insert(part[i]).second) << pool.name << " shard " << number << "/" << shards;
        }
      }
      EXPECT_EQ(seen, std::set<MacAddress>(whole.begin(), whole.end())) << pool.name << " " << shards;
      for (const MacAddress address : pool.excluded) EXPECT_FALSE(seen.contains(address)) << pool.name;
    }
  }
}

// A 36-bit block of 4096 addresses, less 1366 excluded: 2730 left, 2730 = 64 * 42 + 42.
TEST(Shard, EachShardHoldsItsPlacesAndNoMore) {
  const PoolCase pool = poolCases()[3];
  const std::vector<std::uint64_t> excluded = poolIndicesOf(pool.excluded, pool.source.pool());
  ASSERT_EQ(pool.source.pool().size() - excluded.size(), 2730u);
  struct Case {
    Shard shard;
    std::uint64_t holds;
  };
  for (const Case c : {Case{{1, 1}, 2730}, Case{{1, 64}, 43}, Case{{42, 64}, 43}, Case{{43, 64}, 42},
                       Case{{64, 64}, 42}, Case{{2730, 2730}, 1}, Case{{2731, 3000}, 0}}) {
    SeededRandom random(1);
    EXPECT_TRUE(std::holds_alternative<BatchDraw>(BatchDraw::start(pool.source, excluded, c.holds, true, random, c.shard)))
        << c.shard.text();
    const auto over = BatchDraw::start(pool.source, excluded, c.holds + 1, true, random, c.shard);
    ASSERT_TRUE(std::holds_alternative<RequestProblem>(over)) << c.shard.text();
    EXPECT_EQ(std::get<RequestProblem>(over).field, RequestField::count);
    if (!c.shard.whole()) {
      EXPECT_EQ(std::get<RequestProblem>(over).message,
                "cannot make " + std::to_string(c.holds + 1) + " distinct addresses in shard " + c.shard.text() +
                    ": it holds only " + std::to_string(c.holds) +
                    " of the pool's 2730 distinct addresses (4096 less 1366 excluded)");
    }
  }
}

TEST(Shard, DrawsThatMayRepeatHaveNoShards) {
  const PoolCase pool = poolCases()[2];
  SeededRandom random(1);
  const auto started = BatchDraw::start(pool.source, {}, 5, false, random, Shard{1, 2});
  ASSERT_TRUE(std::holds_alternative<RequestProblem>(started));
  EXPECT_EQ(std::get<RequestProblem>(started).field, RequestField::shard);
  EXPECT_EQ(shardProblem(false, true), "a shard needs a seed: without one the shards would share nothing");
  EXPECT_EQ(shardProblem(true, true), std::nullopt);
}

TEST(Shard, ParsesKOfN) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> shard;
  };
  const Case cases[] = {
      {"1/1", {{1, 1}}},
      {"3/64", {{3, 64}}},
      {"64/64", {{64, 64}}},
      {"18446744073709551615/18446744073709551615", {{18446744073709551615u, 18446744073709551615u}}},
      {"0/4", {}},
      {"5/4", {}},
      {"1/0", {}},
      {"/4", {}},
      {"1/", {}},
      {"1", {}},
      {"", {}},
      {"1/2/3", {}},
      {" 1/2", {}},
      {"+1/2", {}},
      {"-1/2", {}},
      {"1/18446744073709551616", {}},
      {"a/b", {}},
  };
  for (const Case& c : cases) {
    const std::optional<Shard> parsed = parseShard(c.text);
    ASSERT_EQ(parsed.has_value(), c.shard.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(std::pair(parsed->number, parsed->of), *c.shard) << c.text;
    }
  }
  EXPECT_EQ(notAShardMessage("0/4"), "'0/4' is not a shard (K/N, a whole K from 1 to N)");
}

// These addresses hold on every platform (this test runs in the Windows build too):
// jobs on different systems share a seed.
TEST(Shard, SameSeedGivesTheseAddressesEverywhere) {
  const std::vector<MacAddress> expected = {0xC025E964CAB6, 0x9802848A4AF8, 0xECE7445DCDCE};
  EXPECT_EQ(drawShard(AddressSource::windowTable(), {}, 3, {2, 4}, 1), expected);
}

}  // namespace
}  // namespace macbatch
