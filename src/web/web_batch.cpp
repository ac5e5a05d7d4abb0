#include "web/web_batch.h"

#include "batch/address_list.h"
#include "batch/block_list.h"
#include "batch/request_text.h"
#include "batch/seeded_random.h"
#include "core/mac_block.h"
#include "core/quoted_text.h"
#include "core/registry.h"

namespace macbatch {
namespace {

std::string_view fieldOf(RequestField field) {
  switch (field) {
    case RequestField::vendor:
      return "vendor";
    case RequestField::shard:
      return "shard";
    case RequestField::count:
      break;
  }
  return "count";
}

std::size_t utf8Boundary(std::string_view text, std::size_t at) {
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Where the row that starts at `rowStart` ends, when the line goes on past `width`.
std::size_t rowEnd(std::string_view text, std::size_t rowStart, std::size_t width, const EntryGrid& grid) {
  const std::uint64_t gridEnd = grid.first + grid.count * grid.size;
  if (rowStart < grid.first) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(utf8Boundary(text, rowStart + width), grid.first));
  }
  if (rowStart >= gridEnd) return utf8Boundary(text, rowStart + width);
  const std::uint64_t entries = (rowStart + width - grid.first) / grid.size;
  std::uint64_t end = grid.first + entries * grid.size;
  // An entry longer than a row (a long separator) takes a row of its own.
  if (end <= rowStart) end = grid.first + ((rowStart - grid.first) / grid.size + 1) * grid.size;
  return static_cast<std::size_t>(std::min<std::uint64_t>({end, gridEnd, text.size()}));
}

}  // namespace

std::variant<std::vector<MacBlock>, FieldProblem> parseBlockList(std::string_view text) {
  auto parsed = parseBlockWords(text);
  if (std::string* problem = std::get_if<std::string>(&parsed))
    return FieldProblem{"prefixes", std::move(*problem)};
  return std::move(std::get<std::vector<MacBlock>>(parsed));
}

std::vector<std::uint32_t> viewRowStarts(std::string_view text, std::size_t width, EntryGrid grid) {
  std::vector<std::uint32_t> starts;
  starts.reserve(text.size() / 18 + 1);
  std::size_t lineStart = 0;
  do {
    const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    for (std::size_t rowStart = lineStart; rowStart < lineEnd || rowStart == lineStart;) {
      starts.push_back(static_cast<std::uint32_t>(rowStart));
      if (lineEnd - rowStart <= width) break;
      rowStart = rowEnd(text, rowStart, width, grid);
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
  Shard shard;
  if (const std::string_view shardText = trimmedLine(request.shard); !shardText.empty()) {
    const std::optional<Shard> parsed = parseShard(shardText);
    if (!parsed) return FieldProblem{"shard", notAShardMessage(shardText)};
    if (auto problem = shardProblem(!seedText.empty(), request.distinct))
      return FieldProblem{"shard", *problem};
    shard = *parsed;
  }

  PoolRequest pool;
  switch (request.pool) {
    case PoolKind::table:
      break;
    case PoolKind::vendor:
      if (request.vendor.empty()) return FieldProblem{"vendor", "no vendor given"};
      pool.vendor = request.vendor;
      if (request.prefixes.find_first_not_of(" \t\r\n,;") == std::string::npos) break;
      [[fallthrough]];  // prefixes beside a vendor: both, as --oui beside --vendor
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

  std::vector<MacAddress> excludedAddresses;
  for (const ExcludeList& list : request.exclude) {
    auto parsed = parseAddressList(list.text);
    if (const AddressListError* error = std::get_if<AddressListError>(&parsed)) {
      return FieldProblem{"exclude", (list.name.empty() ? "" : quotedText(list.name) + ", ") + "line " +
                                         std::to_string(error->line) + ": " + error->message};
    }
    const auto& addresses = std::get<std::vector<MacAddress>>(parsed);
    excludedAddresses.insert(excludedAddresses.end(), addresses.begin(), addresses.end());
  }
  std::vector<std::uint64_t> excluded = poolIndicesOf(excludedAddresses, batch->source_->pool());

  if (auto problem = countProblem(*count, batch->source_->pool(), excluded, request.distinct, shard))
    return FieldProblem{"count", std::move(problem->message)};
  if (*count > pageCountLimit) {
    return FieldProblem{"count", "the page makes at most " + std::to_string(pageCountLimit) +
                                     " addresses at once; macbatch-cli makes more"};
  }
  auto started = BatchDraw::start(*batch->source_, std::move(excluded), *count, request.distinct,
                                  *batch->random_, shard);
  if (RequestProblem* problem = std::get_if<RequestProblem>(&started))
    return FieldProblem{std::string(fieldOf(problem->field)), std::move(problem->message)};
  batch->draw_.emplace(std::move(std::get<BatchDraw>(started)));
  batch->addresses_.reserve(*count);
  return batch;
}

std::uint64_t WebBatch::step(std::uint64_t most) {
  // Not made() + most, which a step of nearly 2^64 takes round past zero and below made().
  const std::uint64_t end = made() + std::min(most, count() - made());
  const std::size_t had = addresses_.size();
  addresses_.resize(static_cast<std::size_t>(end));
  draw_->nextEach(std::span(addresses_).subspan(had));
  return made();
}

std::string WebBatch::print(BatchLayout layout) const {
  // An address and its separator take 18 bytes in most layouts: room for all of them at once.
  constexpr std::size_t usualEntryBytes = 18;
  StringSink sink;
  const std::optional<std::uint64_t> size = printedSize(layout);
  sink.reserve(size ? *size
                    : addresses_.size() * usualEntryBytes + layout.prefix.size() + layout.suffix.size());
  print(std::move(layout), sink);
  return sink.release();
}

WriteStatus WebBatch::print(BatchLayout layout, ByteSink& sink) const {
  BatchPrinter printer(std::move(layout), sink);
  if (!printer.namesAddresses()) {
    printer.addEach(addresses_);
    return printer.finish();
  }
  for (const MacAddress address : addresses_) {
    if (printer.stopped()) break;
    BatchDraw::print(printer, *source_, address);
  }
  return printer.finish();
}

EntryGrid WebBatch::entryGrid(const BatchLayout& layout) const {
  // Entries of many lengths: rows cut by width alone.
  if (layout.json || layout.showVendor || layout.templated || layout.binary) return {};
  const std::size_t address = formatMacAddress(0, layout.format).size();
  return EntryGrid{layout.wrap ? layout.prefix.size() : 0,
                   address + layout.separator.value_or(layout.lineEnd).size(), count()};
}

std::optional<std::uint64_t> WebBatch::printedSize(const BatchLayout& layout) const {
  if (layout.json || layout.showVendor || layout.templated || layout.binary) return std::nullopt;
  const EntryGrid grid = entryGrid(layout);
  return grid.first + std::uint64_t{grid.count} * grid.size + (layout.wrap ? layout.suffix.size() : 0);
}

std::uint64_t WebBatch::leastPrintedSize(const BatchLayout& layout) const {
  if (const std::optional<std::uint64_t> size = printedSize(layout)) return *size;
  if (!layout.templated) return count() * formatMacAddress(0, layout.format).size();
  const TemplateLayout& templated = *layout.templated;
  std::string entry;
  TemplateValues values;
  values.count = templated.count;
  templated.addressTemplate->render(values, entry);
  return templated.prefix.size() + templated.suffix.size() + count() * (entry.size() + layout.lineEnd.size());
}

}  // namespace macbatch
