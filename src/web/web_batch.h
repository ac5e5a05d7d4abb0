#pragma once
// A batch as the page asks for it: the form's texts in, the problem of the
// field that is wrong or the drawn addresses out, printed in any layout
// afterwards (the view, the copy and each download show the same addresses).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/batch_layout.h"
#include "batch/batch_request.h"
#include "batch/random_source.h"

namespace macbatch {

// The most addresses the page holds at once, a whole 24-bit prefix; the
// command-line program has no such bound.
inline constexpr std::uint64_t pageCountLimit = std::uint64_t{1} << 24;

enum class PoolKind { table, vendor, prefixes, local };

// A list of addresses one a line, and the name of the file it came from
// (empty for the list typed into the form).
struct ExcludeList {
  std::string name;
  std::string text;
};

// The form, as typed.
struct WebRequest {
  std::string count = "20";
  PoolKind pool = PoolKind::table;
  std::string vendor;    // with PoolKind::vendor, taken as macbatch-cli's --vendor takes it
  std::string prefixes;  // with PoolKind::prefixes, and with PoolKind::vendor as --oui beside --vendor
  bool distinct = true;
  std::vector<ExcludeList> exclude;
  std::string seed;  // empty: the browser's generator
  std::string shard;  // "K/N" as --shard takes it; empty: the whole batch
};

// `field` names the form's control: "count", "vendor", "prefixes", "exclude", "seed" or "shard".
struct FieldProblem {
  std::string field;
  std::string message;
};

// The blocks of a text separated by spaces, commas or line ends: 24-bit
// prefixes (XX:XX:XX) as --oui takes them and blocks as --block takes them
// (70:B3:D5:12:30:00/36, FIRST..LAST); the first word that is neither is the problem.
std::variant<std::vector<MacBlock>, FieldProblem> parseBlockList(std::string_view text);

// Where a printed batch's entries lie: `count` entries of `size` bytes each
// from `first` on (an address and its separator), then the suffix.
struct EntryGrid {
  std::uint64_t first = 0;
  std::uint64_t size = 1;
  std::uint64_t count = 0;
};

// Where each row of the page's output view starts: at every line, and where a
// line is longer than `width` bytes, between two entries (so that no address is
// cut), or every `width` bytes of the prefix and suffix (never inside a UTF-8
// sequence). So the view shows a joined batch of any length a row at a time.
std::vector<std::uint32_t> viewRowStarts(std::string_view text, std::size_t width, EntryGrid grid);

class WebBatch {
 public:
  // `browserRandom` is used when no seed is given.
  static std::variant<std::unique_ptr<WebBatch>, FieldProblem> start(
      const WebRequest& request, std::unique_ptr<RandomSource> browserRandom);

  // Draws up to `most` more addresses; how many there are now.
  std::uint64_t step(std::uint64_t most);
  std::uint64_t made() const { return addresses_.size(); }
  std::uint64_t count() const { return draw_->count(); }

  // The addresses drawn so far in `layout`.
  std::string print(BatchLayout layout) const;
  // The same, handed to `sink` a part at a time, for texts longer than memory holds at once.
  WriteStatus print(BatchLayout layout, ByteSink& sink) const;
  // Where the entries of print(layout) lie, once every address is drawn.
  EntryGrid entryGrid(const BatchLayout& layout) const;
  // How long print(layout) is once every address is drawn, where every entry
  // has the same length (no organisations, no JSON).
  std::optional<std::uint64_t> printedSize(const BatchLayout& layout) const;

 private:
  WebBatch() = default;

  std::unique_ptr<RandomSource> random_;
  std::optional<AddressSource> source_;
  std::optional<BatchDraw> draw_;
  std::vector<MacAddress> addresses_;
};

}  // namespace macbatch
