// The interface JavaScript sees (embind). web/macbatch-api.js wraps it into
// createMacbatch(), which hands these functions plain, complete option objects.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "batch/lookup_command.h"
#include "core/batch_scripts.h"
#include "core/mac_format_names.h"
#include "core/quoted_text.h"
#include "core/registry.h"
#include "web/browser_random.h"
#include "web/web_batch.h"

namespace macbatch {
namespace {

using emscripten::val;

std::string textOf(const val& options, const char* key) { return options[key].as<std::string>(); }
bool flagOf(const val& options, const char* key) { return options[key].as<bool>(); }

// A copy of the bytes as a Uint8Array, which JavaScript keeps after the string is gone.
val bytesOf(const std::string& text) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(text.size(), text.data()));
}

const std::map<std::string, PoolKind> poolKinds{{"table", PoolKind::table},
                                                {"vendor", PoolKind::vendor},
                                                {"prefixes", PoolKind::prefixes},
                                                {"local", PoolKind::local}};
MacFormat formatOf(const val& options) {
  return macFormatNamed(textOf(options, "format")).value_or(MacFormat::colon);
}

std::string lineEndOf(const val& options) { return flagOf(options, "crlf") ? "\r\n" : "\n"; }

WebRequest requestOf(const val& options) {
  WebRequest request;
  request.count = textOf(options, "count");
  const auto pool = poolKinds.find(textOf(options, "poolKind"));
  request.pool = pool == poolKinds.end() ? PoolKind::table : pool->second;
  request.vendor = textOf(options, "vendor");
  request.prefixes = textOf(options, "prefixes");
  request.distinct = flagOf(options, "distinct");
  request.exclude.push_back(ExcludeList{{}, textOf(options, "exclude")});
  const val files = options["excludeFiles"];
  for (unsigned i = 0, n = files["length"].as<unsigned>(); i < n; ++i)
    request.exclude.push_back(ExcludeList{textOf(files[i], "name"), textOf(files[i], "text")});
  request.seed = textOf(options, "seed");
  request.shard = textOf(options, "shard");
  return request;
}

// As the command-line program lays out a batch: texts with the output's line ends.
BatchLayout layoutOf(const val& options) {
  const std::string lineEnd = lineEndOf(options);
  BatchLayout layout;
  layout.format = formatOf(options);
  layout.lowerCase = flagOf(options, "lower");
  layout.lineEnd = lineEnd;
  if (flagOf(options, "joined")) layout.separator = withLineEnds(textOf(options, "separator"), lineEnd);
  layout.wrap = flagOf(options, "wrap");
  layout.prefix = withLineEnds(textOf(options, "prefix"), lineEnd);
  layout.suffix = withLineEnds(textOf(options, "suffix"), lineEnd);
  layout.showVendor = flagOf(options, "showVendor");
  layout.json = flagOf(options, "json");
  return layout;
}

// The output view's longest row, in bytes.
constexpr std::size_t viewRowWidth = 120;

// Hands the text on to a JavaScript function in parts of about `partBytes`, as Uint8Arrays.
class PartSink final : public ByteSink {
 public:
  PartSink(val receiver, std::size_t partBytes) : receiver_(std::move(receiver)), partBytes_(partBytes) {
    part_.reserve(partBytes_ + BufferedWriter::capacity);
  }
  WriteStatus write(std::string_view bytes) override {
    part_ += bytes;
    if (part_.size() >= partBytes_) handOn();
    return WriteStatus::ok;
  }
  void handOn() {
    if (part_.empty()) return;
    receiver_(bytesOf(part_));
    part_.clear();
  }

 private:
  val receiver_;
  std::size_t partBytes_;
  std::string part_;
};

class BatchRun {
 public:
  explicit BatchRun(const val& options) {
    auto started = WebBatch::start(requestOf(options), std::make_unique<BrowserRandom>());
    if (FieldProblem* problem = std::get_if<FieldProblem>(&started)) {
      problem_ = std::move(*problem);
    } else {
      batch_ = std::move(std::get<std::unique_ptr<WebBatch>>(started));
    }
  }
  std::string problemField() const { return problem_.field; }
  std::string problemMessage() const { return problem_.message; }
  // Counts fit a double exactly: the page holds far fewer than 2^53 addresses.
  double step(double most) {
    return batch_ ? static_cast<double>(batch_->step(static_cast<std::uint64_t>(most))) : 0;
  }
  double made() const { return batch_ ? static_cast<double>(batch_->made()) : 0; }
  double count() const { return batch_ ? static_cast<double>(batch_->count()) : 0; }
  val print(const val& layout) const {
    return bytesOf(batch_ ? batch_->print(layoutOf(layout)) : std::string());
  }
  // How many bytes print(layout) gives once every address is drawn, or -1 where that is not known.
  double printedSize(const val& layout) const {
    const std::optional<std::uint64_t> size = batch_ ? batch_->printedSize(layoutOf(layout)) : std::nullopt;
    return size ? static_cast<double>(*size) : -1;
  }
  // The text in parts of about `partBytes`, each handed to `receiver` as it is made.
  void printInParts(const val& layout, double partBytes, val receiver) const {
    if (!batch_) return;
    PartSink sink(std::move(receiver), static_cast<std::size_t>(partBytes));
    batch_->print(layoutOf(layout), sink);
    sink.handOn();
  }
  // The text and where the output view's rows start in it: {bytes, rows}.
  val printForView(const val& options) const {
    const BatchLayout layout = layoutOf(options);
    const std::string text = batch_ ? batch_->print(layout) : std::string();
    const std::vector<std::uint32_t> rows =
        viewRowStarts(text, viewRowWidth, batch_ ? batch_->entryGrid(layout) : EntryGrid{});
    val result = val::object();
    result.set("bytes", bytesOf(text));
    result.set("rows",
               val::global("Uint32Array").new_(emscripten::typed_memory_view(rows.size(), rows.data())));
    return result;
  }

 private:
  FieldProblem problem_;
  std::unique_ptr<WebBatch> batch_;
};

// As --lookup reads its lines: {bytes, errors}; the errors number the lines from `firstLine` and
// name the file `source`, if it has a name.
val lookUp(const std::string& text, const val& options, double firstLine, const std::string& source) {
  const std::string where = source.empty() ? "" : quotedText(source) + ", ";
  StringSink sink;
  BufferedWriter out(sink);
  const LookupLayout layout{formatOf(options), flagOf(options, "lower"), "\n"};
  val errors = val::array();
  auto number = static_cast<std::size_t>(firstLine);
  for (std::size_t start = 0; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto error =
            lookUpLine(std::string_view(text).substr(start, end - start), Registry::builtIn(), layout, out))
      errors.call<void>("push", where + "line " + std::to_string(number) + ": " + *error);
    start = end + 1;
  }
  out.flush();
  val result = val::object();
  result.set("bytes", bytesOf(sink.text()));
  result.set("errors", errors);
  return result;
}

// One address's owner: {organisation, block}, null where --lookup names none, or {error}.
val ownerOf(const std::string& text) {
  const std::variant<std::optional<AddressOwner>, std::string> answer = lookUpOwner(text, Registry::builtIn());
  if (const std::string* error = std::get_if<std::string>(&answer)) {
    val result = val::object();
    result.set("error", *error);
    return result;
  }
  const std::optional<AddressOwner>& owner = std::get<std::optional<AddressOwner>>(answer);
  if (!owner) return val::null();
  val result = val::object();
  result.set("organisation", owner->organisation);
  result.set("block", owner->block);
  return result;
}

// As --list-vendors: the MA-L blocks whose organisation contains the text.
val vendorBlocks(const std::string& text) {
  StringSink sink;
  BufferedWriter out(sink);
  listVendors(text, Registry::builtIn(), LookupLayout{}, out);
  out.flush();
  return bytesOf(sink.text());
}

val windowScripts() {
  val scripts = val::object();
  scripts.set("separator", std::string(initialSeparator));
  scripts.set("prefix", std::string(initialPrefixScript));
  scripts.set("suffix", std::string(initialSuffixScript));
  scripts.set("countLimit", static_cast<double>(pageCountLimit));
  return scripts;
}

}  // namespace
}  // namespace macbatch

EMSCRIPTEN_BINDINGS(macbatch) {
  using macbatch::BatchRun;
  emscripten::class_<BatchRun>("BatchRun")
      .constructor<const emscripten::val&>()
      .function("problemField", &BatchRun::problemField)
      .function("problemMessage", &BatchRun::problemMessage)
      .function("step", &BatchRun::step)
      .function("made", &BatchRun::made)
      .function("count", &BatchRun::count)
      .function("print", &BatchRun::print)
      .function("printedSize", &BatchRun::printedSize)
      .function("printInParts", &BatchRun::printInParts)
      .function("printForView", &BatchRun::printForView);
  emscripten::function("lookUp", &macbatch::lookUp);
  emscripten::function("ownerOf", &macbatch::ownerOf);
  emscripten::function("vendorBlocks", &macbatch::vendorBlocks);
  emscripten::function("windowScripts", &macbatch::windowScripts);
}
