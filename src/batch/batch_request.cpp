/*
 * Turns a request into a pool of addresses, checks the count, and draws and prints the batch.
 * chooseSource picks the source: locally administered addresses, the window table, or registry
 * blocks gathered from the request's blocks, prefixes and vendor matches. poolIndicesOf builds the
 * sorted exclusion list, which always holds the broadcast address where the pool contains it.
 * countProblem, called by BatchDraw::start, checks the count against that list. BatchDraw then
 * draws pool indices through UniqueSampler, maps them to addresses and hands them to a
 * BatchPrinter, one by one or in chunks depending on whether the printer names addresses.
 */
#include "batch/batch_request.h"

#include <algorithm>
#include <array>
#include <span>

#include "batch/request_text.h"
#include "core/quoted_text.h"

namespace macbatch {

std::optional<RequestProblem> countProblem(std::uint64_t count, const AddressPool& pool,
                                           std::span<const std::uint64_t> excluded, bool distinct,
                                           Shard shard) {
  // This assumes `excluded` holds distinct pool indices, sorted, as poolIndicesOf gives them;
  // binary_search below needs that order.
  const std::uint64_t available = pool.size() - excluded.size();
  // The broadcast address is never in a batch: it is not counted as excluded by the user.
  const std::optional<std::uint64_t> broadcast = pool.indexOf(macAddressMask);
  const bool withoutBroadcast = broadcast && std::binary_search(excluded.begin(), excluded.end(), *broadcast);
  // The broadcast index is removed from the pool size so that the message counts only the user's
  // exclusions. For example, with a pool of 256 and the broadcast plus 2 other addresses excluded:
  // available 253, poolSize 255, userExcluded 2, giving "253 distinct addresses (255 less 2
  // excluded)".
  const std::uint64_t poolSize = pool.size() - (withoutBroadcast ? 1 : 0);
  const std::uint64_t userExcluded = poolSize - available;
  // A zero count is never a problem, even when everything is excluded.
  if (count == 0) return std::nullopt;
  if (available == 0) return RequestProblem{RequestField::count, "every address of the pool is excluded"};
  const std::uint64_t held = shard.placesWithin(available);
  // When draws may repeat, any positive count can be met once anything is available.
  if (count <= held || !distinct) return std::nullopt;
  std::string holds = std::to_string(available) + " distinct addresses";
  if (userExcluded > 0)
    holds += " (" + std::to_string(poolSize) + " less " + std::to_string(userExcluded) + " excluded)";
  if (!shard.whole()) {
    return RequestProblem{RequestField::count, "cannot make " + std::to_string(count) +
                                                   " distinct addresses in shard " + shard.text() +
                                                   ": it holds only " + std::to_string(held) +
                                                   " of the pool's " + holds};
  }
  return RequestProblem{RequestField::count, "cannot make " + std::to_string(count) +
                                                 " distinct addresses: the pool holds only " + holds};
}

std::variant<AddressSource, RequestProblem> chooseSource(const PoolRequest& request,
                                                         const Registry& registry) {
  // The registry is wrapped in a getter so that both overloads share one path.
  return chooseSource(request, [&]() -> const Registry& { return registry; });
}

std::variant<AddressSource, RequestProblem> chooseSource(const PoolRequest& request,
                                                         const std::function<const Registry&()>& registryOf) {
  // A local request ignores any vendor, prefixes or blocks; registryOf is called only after the
  // two cases that need no registry.
  if (request.local) return AddressSource::locallyAdministered(request.slap);
  if (!request.vendor && request.prefixes.empty() && request.blocks.empty())
    return AddressSource::windowTable();
  const Registry& registry = registryOf();
  std::vector<MacBlock> blocks = request.blocks;
  for (const std::uint32_t prefix : request.prefixes)
    blocks.push_back(prefixBlock(static_cast<MacAddress>(prefix) << 24, 24));
  if (request.vendor) {
    const std::vector<Assignment> matches = registry.matching(*request.vendor);
    if (matches.empty()) {
      return RequestProblem{RequestField::vendor,
                            "no assignment's organisation contains " + quotedText(*request.vendor)};
    }
    bool anyUnicast = false;
    for (const Assignment& match : matches) {
      // Assignments whose first octet has the group bit set are skipped; if every match is
      // skipped, the vendor is refused.
      if (isMulticastPrefix(static_cast<std::uint32_t>(match.base >> 24))) continue;  // all multicast
      blocks.push_back(prefixBlock(match.base, match.prefixBits));
      anyUnicast = true;
    }
    if (!anyUnicast) {
      return RequestProblem{RequestField::vendor, "every block whose organisation contains " +
                                                      quotedText(*request.vendor) +
                                                      " has the group (multicast) bit set"};
    }
  }
  return AddressSource::registryBlocks(std::move(blocks), registry);
}

std::vector<std::uint64_t> poolIndicesOf(std::span<const MacAddress> addresses, const AddressPool& pool) {
  std::vector<std::uint64_t> indices;
  // The broadcast index goes in whenever the pool holds it, and addresses outside the pool are
  // dropped; sort plus unique give the order countProblem expects.
  if (const std::optional<std::uint64_t> broadcast = pool.indexOf(macAddressMask))
    indices.push_back(*broadcast);
  for (const MacAddress address : addresses) {
    if (const std::optional<std::uint64_t> index = pool.indexOf(address)) indices.push_back(*index);
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

std::variant<BatchDraw, RequestProblem> BatchDraw::start(const AddressSource& source,
                                                         std::vector<std::uint64_t> excluded,
                                                         std::uint64_t count, bool distinct,
                                                         RandomSource& random, Shard shard) {
  // A shard with repeating draws is refused before the count is checked.
  if (!shard.whole() && !distinct) return RequestProblem{RequestField::shard, *shardProblem(true, false)};
  if (auto problem = countProblem(count, source.pool(), excluded, distinct, shard)) return *problem;
  // `excluded` is moved into the sampler only after countProblem has read it.
  return BatchDraw(source,
                   UniqueSampler(source.pool().size(), std::move(excluded), count, distinct, random, shard),
                   count);
}

MacAddress BatchDraw::next() {
  ++made_;
  return source_->pool().addressAt(sampler_.next());
}

void BatchDraw::nextEach(std::span<MacAddress> out) {
  sampler_.nextEach(out);
  // The sampler fills `out` with pool indices, which are then turned into addresses in place.
  source_->pool().toAddresses(out);
  made_ += out.size();
}

void BatchDraw::printNext(BatchPrinter& printer, std::uint64_t most) {
  // The end is capped at count_: with made 90, count 100 and most 50, end is 100.
  const std::uint64_t end = made_ + std::min(most, count_ - made_);
  // When the printer shows organisations, each address needs its own lookup, so the addresses go
  // one at a time.
  if (printer.namesAddresses()) {
    while (made_ < end && !printer.stopped()) print(printer, *source_, next());
    return;
  }
  // Bare addresses go to the printer a few thousand at a time, which writes them several times faster.
  std::array<MacAddress, 4096> drawn;
  while (made_ < end && !printer.stopped()) {
    // Each chunk takes at most 4096 addresses and no more than remain before end; the printer's
    // stop is checked between chunks.
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(drawn.size(), end - made_));
    nextEach(std::span(drawn).first(taken));
    printer.addEach(std::span(drawn).first(taken));
  }
}

void BatchDraw::print(BatchPrinter& printer, const AddressSource& source, MacAddress address) {
  // When the printer doesn't name addresses, the organisation and registry lookups are skipped
  // entirely.
  if (!printer.namesAddresses()) {
    printer.add(address, std::nullopt);
    return;
  }
  printer.add(address, source.organisation(address), source.registryMatch(address));
}

}  // namespace macbatch
