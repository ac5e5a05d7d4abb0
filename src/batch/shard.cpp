#include "batch/shard.h"

#include "batch/request_text.h"
#include "core/quoted_text.h"

namespace macbatch {

std::string Shard::text() const { return std::to_string(number) + "/" + std::to_string(of); }

std::optional<Shard> parseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> number = parseWholeNumber(text.substr(0, slash));
  const std::optional<std::uint64_t> of = parseWholeNumber(text.substr(slash + 1));
  if (!number || !of || *number < 1 || *number > *of) return std::nullopt;
  return Shard{*number, *of};
}

std::string notAShardMessage(std::string_view text) {
  return quotedText(text) + " is not a shard (K/N, a whole K from 1 to N)";
}

std::optional<std::string> shardProblem(bool seeded, bool distinct) {
  if (!seeded) return "a shard needs a seed: without one the shards would share nothing";
  if (!distinct) return "shards of a batch that allows duplicates would not be disjoint";
  return std::nullopt;
}

}  // namespace macbatch
