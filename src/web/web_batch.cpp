#include "web/web_batch.h"

#include "batch/address_list.h"
#include "batch/request_text.h"
#include "batch/seeded_random.h"
#include "core/registry.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

std::string_view fieldOf(RequestField field) { return field == RequestField::vendor ? "vendor" : "count"; }

std::optional<std::uint64_t> parseHexOctet(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char digit : digits) {
    const char lower = static_cast<char>(digit | 0x20);
    if (digit >= '0' && digit <= '9') {
      value = value << 4 | static_cast<std::uint64_t>(digit - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      value = value << 4 | static_cast<std::uint64_t>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

std::optional<MacBlock> parseBlock(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    const std::optional<std::uint32_t> prefix = parseOui(text);
    if (!prefix) return std::nullopt;
    return prefixBlock(static_cast<MacAddress>(*prefix) << 24, 24);
  }
  const std::optional<std::uint64_t> length = parseWholeNumber(text.substr(slash + 1));
  if (!length || *length < 24 || *length > 48) return std::nullopt;
  // Octets of two hex digits, each after the first behind a colon or a hyphen.
  MacAddress base = 0;
  std::size_t octets = 0;
  for (std::size_t at = 0; at < slash; at += 3, ++octets) {
    if (octets == 6 || at + 2 > slash || (at + 2 < slash && text[at + 2] != ':' && text[at + 2] != '-'))
      return std::nullopt;
    const std::optional<std::uint64_t> octet = parseHexOctet(text.substr(at, 2));
    if (!octet) return std::nullopt;
    base = base << 8 | *octet;
  }
  if (octets * 8 < *length) return std::nullopt;
  base <<= 8 * (6 - octets);
  const MacAddress hostBits = (MacAddress{1} << (48 - *length)) - 1;
  if (base & hostBits) return std::nullopt;  // a block starts at its first address
  return prefixBlock(base, static_cast<int>(*length));
}

}  // namespace

std::variant<std::vector<MacBlock>, FieldProblem> parseBlockList(std::string_view text) {
  std::vector<MacBlock> blocks;
  constexpr std::string_view separators = " \t\r\n,;";
  for (std::size_t at = text.find_first_not_of(separators); at != std::string_view::npos;
       at = text.find_first_not_of(separators, at)) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    const std::string_view word = text.substr(at, end - at);
    const std::optional<MacBlock> block = parseBlock(word);
    if (!block)
      return FieldProblem{"prefixes",
                          quotedInput(word) + " is not a prefix (XX:XX:XX) or a block (XX:XX:XX:X0/28)"};
    if (isMulticast(block->first)) {
      return FieldProblem{"prefixes",
                          quotedInput(word) + " has the group (multicast) bit set in its first octet"};
    }
    blocks.push_back(*block);
    at = end;
  }
  if (blocks.empty()) return FieldProblem{"prefixes", "no prefix given"};
  return blocks;
}

std::vector<std::uint32_t> viewRowStarts(std::string_view text, std::size_t width) {
  std::vector<std::uint32_t> starts;
  starts.reserve(text.size() / 18 + 1);
  std::size_t lineStart = 0;
  do {
    const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    for (std::size_t rowStart = lineStart;;) {
      starts.push_back(static_cast<std::uint32_t>(rowStart));
      if (lineEnd - rowStart <= width) break;
      rowStart += width;
      while (rowStart < lineEnd && (static_cast<unsigned char>(text[rowStart]) & 0xC0) == 0x80) ++rowStart;
      if (rowStart == lineEnd) break;
    }
    lineStart = lineEnd + 1;
  } while (lineStart < text.size());
  return starts;
}

std::variant<std::unique_ptr<WebBatch>, FieldProblem> WebBatch::start(
    const WebRequest& request, std::unique_ptr<RandomSource> browserRandom) {
  const std::string_view countText = trimmedLine(request.count);
  const std::optional<std::uint64_t> count = parseWholeNumber(countText);
  if (!count) return FieldProblem{"count", quotedInput(countText) + " is not a whole number"};
  std::unique_ptr<WebBatch> batch(new WebBatch());
  const std::string_view seedText = trimmedLine(request.seed);
  if (seedText.empty()) {
    batch->random_ = std::move(browserRandom);
  } else if (const std::optional<std::uint64_t> seed = parseWholeNumber(seedText)) {
    batch->random_ = std::make_unique<SeededRandom>(*seed);
  } else {
    return FieldProblem{"seed", quotedInput(seedText) + " is not a whole number"};
  }

  PoolRequest pool;
  switch (request.pool) {
    case PoolKind::table:
      break;
    case PoolKind::vendor:
      pool.vendor = std::string(trimmedLine(request.vendor));
      if (pool.vendor->empty()) return FieldProblem{"vendor", "no vendor given"};
      break;
    case PoolKind::prefixes: {
      auto parsed = parseBlockList(request.prefixes);
      if (FieldProblem* problem = std::get_if<FieldProblem>(&parsed)) return std::move(*problem);
      pool.blocks = std::move(std::get<std::vector<MacBlock>>(parsed));
      break;
    }
    case PoolKind::local:
      pool.local = true;
      break;
  }
  auto chosen = chooseSource(pool, Registry::builtIn());
  if (RequestProblem* problem = std::get_if<RequestProblem>(&chosen))
    return FieldProblem{std::string(fieldOf(problem->field)), std::move(problem->message)};
  batch->source_.emplace(std::move(std::get<AddressSource>(chosen)));

  auto excludedAddresses = parseAddressList(request.exclude);
  if (const AddressListError* error = std::get_if<AddressListError>(&excludedAddresses))
    return FieldProblem{"exclude", "line " + std::to_string(error->line) + ": " + error->message};
  std::vector<std::uint64_t> excluded =
      poolIndicesOf(std::get<std::vector<MacAddress>>(excludedAddresses), batch->source_->pool());

  if (auto problem = countProblem(*count, batch->source_->pool(), excluded, request.distinct))
    return FieldProblem{"count", std::move(problem->message)};
  if (*count > pageCountLimit) {
    return FieldProblem{"count", "the page makes at most " + std::to_string(pageCountLimit) +
                                     " addresses at once; macbatch-cli makes more"};
  }
  auto started =
      BatchDraw::start(*batch->source_, std::move(excluded), *count, request.distinct, *batch->random_);
  if (RequestProblem* problem = std::get_if<RequestProblem>(&started))
    return FieldProblem{std::string(fieldOf(problem->field)), std::move(problem->message)};
  batch->draw_.emplace(std::move(std::get<BatchDraw>(started)));
  batch->addresses_.reserve(*count);
  return batch;
}

std::uint64_t WebBatch::step(std::uint64_t most) {
  const std::uint64_t end = std::min(made() + most, count());
  while (made() < end) addresses_.push_back(draw_->next());
  return made();
}

std::string WebBatch::print(BatchLayout layout) const {
  // An address and its separator take 18 bytes in most layouts: room for all of them at once.
  constexpr std::size_t usualEntryBytes = 18;
  StringSink sink;
  sink.reserve(addresses_.size() * usualEntryBytes + layout.prefix.size() + layout.suffix.size());
  BatchPrinter printer(std::move(layout), sink);
  for (const MacAddress address : addresses_) BatchDraw::print(printer, *source_, address);
  printer.finish();
  return sink.release();
}

}  // namespace macbatch
