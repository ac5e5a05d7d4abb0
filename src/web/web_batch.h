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

// The form, as typed.
struct WebRequest {
  std::string count = "20";
  PoolKind pool = PoolKind::table;
  std::string vendor;    // with PoolKind::vendor
  std::string prefixes;  // with PoolKind::prefixes: separated by spaces, commas or line ends
  bool distinct = true;
  std::string exclude;  // addresses one a line
  std::string seed;     // empty: the browser's generator
};

// `field` names the form's control: "count", "vendor", "prefixes", "exclude" or "seed".
struct FieldProblem {
  std::string field;
  std::string message;
};

// The blocks of a text: 24-bit prefixes (XX:XX:XX) and blocks of any
// length from 24 to 48 bits as the registry lists them (00:1B:C5:00:00/36);
// the first word that is neither is the problem.
std::variant<std::vector<MacBlock>, FieldProblem> parseBlockList(std::string_view text);

// Where each row of the page's output view starts: at every line and every
// `width` bytes of a longer line (never inside a UTF-8 sequence), so that the
// view shows a joined batch of any length a row at a time.
std::vector<std::uint32_t> viewRowStarts(std::string_view text, std::size_t width);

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

 private:
  WebBatch() = default;

  std::unique_ptr<RandomSource> random_;
  std::optional<AddressSource> source_;
  std::optional<BatchDraw> draw_;
  std::vector<MacAddress> addresses_;
};

}  // namespace macbatch
