#pragma once
// From a request to printed addresses: the pool a request names, the check of
// its count, and the draws printed one after another. The command line and
// the web page both go this way, so that the same request and seed give the
// same bytes in both.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "batch/address_source.h"
#include "batch/batch_layout.h"
#include "batch/random_source.h"
#include "batch/shard.h"
#include "batch/unique_sampler.h"
#include "core/registry.h"

namespace macbatch {

// Where addresses come from: the window's table when nothing is named,
// locally administered ones, or the given prefixes and blocks and every
// registry block (MA-L, MA-M, MA-S, IAB) of a vendor.
struct PoolRequest {
  std::optional<std::string> vendor;    // organisations containing this text
  std::vector<std::uint32_t> prefixes;  // 24-bit, in the order given
  std::vector<MacBlock> blocks;         // prefixes of any length and ranges, besides the prefixes
  bool local = false;
  std::optional<SlapQuadrant> slap;  // with local: one 802c quadrant; none for any
};

// Which part of a request cannot be met, and why (without the option's name).
enum class RequestField { vendor, count, shard };
struct RequestProblem {
  RequestField field;
  std::string message;
};

// `registry` is called only for a request that names prefixes, blocks or a vendor: the others
// need no registry, and a copy read from disk costs the start of every run.
std::variant<AddressSource, RequestProblem> chooseSource(const PoolRequest& request,
                                                         const std::function<const Registry&()>& registry);
std::variant<AddressSource, RequestProblem> chooseSource(const PoolRequest& request,
                                                         const Registry& registry);

// The pool indices of those addresses that lie in the pool, and of the
// broadcast address, which is never printed: sorted, no repeats.
std::vector<std::uint64_t> poolIndicesOf(std::span<const MacAddress> addresses, const AddressPool& pool);

// Why `count` addresses cannot be drawn from `pool` less the `excluded` indices
// (as poolIndicesOf gives them), or from the shard's part of them, if they cannot.
std::optional<RequestProblem> countProblem(std::uint64_t count, const AddressPool& pool,
                                           std::span<const std::uint64_t> excluded, bool distinct,
                                           Shard shard = {});

// The draws of one batch, printed as they are made. The source and the random
// source outlive it.
class BatchDraw {
 public:
  // A problem when the count is more than the pool (or the shard) holds, less
  // what is excluded, or when the draws may repeat and a shard is asked for.
  // Whether the random source is seeded is the caller's to check (shardProblem).
  static std::variant<BatchDraw, RequestProblem> start(const AddressSource& source,
                                                       std::vector<std::uint64_t> excluded,
                                                       std::uint64_t count, bool distinct,
                                                       RandomSource& random, Shard shard = {});

  // The next address; at most count() of them.
  MacAddress next();
  // The next out.size() addresses (no more than are left), the same as next() gives one by one.
  void nextEach(std::span<MacAddress> out);
  // Prints up to `most` more addresses; stops early once the printer has stopped.
  void printNext(BatchPrinter& printer, std::uint64_t most);
  // Prints an address of the source with its organisation, where the printer shows one.
  static void print(BatchPrinter& printer, const AddressSource& source, MacAddress address);
  std::uint64_t made() const { return made_; }
  std::uint64_t count() const { return count_; }
  bool done(const BatchPrinter& printer) const { return made_ == count_ || printer.stopped(); }

 private:
  BatchDraw(const AddressSource& source, UniqueSampler sampler, std::uint64_t count)
      : source_(&source), sampler_(std::move(sampler)), count_(count) {}

  const AddressSource* source_;
  UniqueSampler sampler_;
  std::uint64_t count_;
  std::uint64_t made_ = 0;
};

}  // namespace macbatch
