// The interface JavaScript sees (embind). web/macbatch-api.js wraps it into
// createMacbatch(), which hands these functions plain, complete option objects.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "batch/address_template.h"
#include "batch/lookup_command.h"
#include "batch/preset_table.h"
#include "check/check_report.h"
#include "check/list_check.h"
#include "core/batch_scripts.h"
#include "core/mac_format_names.h"
#include "core/quoted_text.h"
#include "core/registry.h"
#include "web/browser_random.h"
#include "web/web_batch.h"
#include "web/web_template.h"

namespace macbatch {
namespace {

using emscripten::val;

std::string textOf(const val& options, const char* key) { return options[key].as<std::string>(); }
// A text the caller may leave out (null).
std::optional<std::string> givenTextOf(const val& options, const char* key) {
  const val given = options[key];
  if (given.isNull() || given.isUndefined()) return std::nullopt;
  return given.as<std::string>();
}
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

WebTemplate templateOf(const val& options) {
  WebTemplate given;
  given.templateText = givenTextOf(options, "template");
  given.preset = givenTextOf(options, "preset");
  const val settings = options["set"];
  for (unsigned i = 0, n = settings["length"].as<unsigned>(); i < n; ++i)
    given.settings.push_back(settings[i].as<std::string>());
  if (flagOf(options, "prefixGiven")) given.prefix = textOf(options, "prefix");
  if (flagOf(options, "suffixGiven")) given.suffix = textOf(options, "suffix");
  return given;
}

// As the command-line program lays out a batch: texts with the output's line ends; the text for
// each address, where the options ask for one, is `templated`, made from them when the batch began.
BatchLayout layoutOf(const val& options, const std::optional<TemplateLayout>& templated) {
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
  const WebTemplate asked = templateOf(options);
  if (asked.templateText || asked.preset) layout.templated = templated;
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
      return;
    }
    batch_ = std::move(std::get<std::unique_ptr<WebBatch>>(started));
    // The template is checked before any address is drawn, as the command line checks it.
    const WebTemplateLook look{formatOf(options), flagOf(options, "lower"), lineEndOf(options), batch_->count()};
    auto templated = webTemplateLayout(templateOf(options), look);
    if (FieldProblem* problem = std::get_if<FieldProblem>(&templated)) {
      problem_ = std::move(*problem);
      batch_.reset();
      return;
    }
    templated_ = std::move(std::get<std::optional<TemplateLayout>>(templated));
  }
  std::string problemField() const { return problem_.field; }
  std::string problemMessage() const { return problem_.message; }
  // Counts fit a double exactly: the page holds far fewer than 2^53 addresses. A step past
  // 2^64 (Infinity) draws every address left; below 1 (NaN), none: a double out of a whole
  // number's range has no conversion of its own.
  double step(double most) {
    constexpr double beyondWholeNumbers = 18446744073709551616.0;  // 2^64
    const std::uint64_t steps = most >= beyondWholeNumbers ? std::numeric_limits<std::uint64_t>::max()
                                : most >= 1                ? static_cast<std::uint64_t>(most)
                                                           : 0;
    return batch_ ? static_cast<double>(batch_->step(steps)) : 0;
  }
  double made() const { return batch_ ? static_cast<double>(batch_->made()) : 0; }
  double count() const { return batch_ ? static_cast<double>(batch_->count()) : 0; }
  val print(const val& layout) const {
    return bytesOf(batch_ ? batch_->print(layoutOf(layout)) : std::string());
  }
  // The same bytes without a copy: a view of the module's memory, good until the run is called
  // again or closed, or the memory grows. A million addresses are 18 MB, which a caller decodes once.
  val printView(const val& layout) {
    printed_ = batch_ ? batch_->print(layoutOf(layout)) : std::string();
    return val(emscripten::typed_memory_view(printed_.size(),
                                             reinterpret_cast<const std::uint8_t*>(printed_.data())));
  }
  // How many bytes print(layout) gives once every address is drawn, or -1 where that is not known.
  double printedSize(const val& layout) const {
    const std::optional<std::uint64_t> size = batch_ ? batch_->printedSize(layoutOf(layout)) : std::nullopt;
    return size ? static_cast<double>(*size) : -1;
  }
  double leastPrintedSize(const val& layout) const {
    return batch_ ? static_cast<double>(batch_->leastPrintedSize(layoutOf(layout))) : 0;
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
  BatchLayout layoutOf(const val& options) const { return macbatch::layoutOf(options, templated_); }

  FieldProblem problem_;
  std::unique_ptr<WebBatch> batch_;
  std::optional<TemplateLayout> templated_;
  std::string printed_;
};

// A text the page read (a file's bytes, or the pasted lines as UTF-8), read as a file is, telling
// `progress` how many bytes are read every few megabytes so that the page can say how far it is.
class PageInput final : public InputStream {
 public:
  PageInput(std::string bytes, val progress) : bytes_(std::move(bytes)), progress_(std::move(progress)) {}
  FileResult<std::size_t> read(std::span<char> buffer) override {
    const std::size_t size = std::min(buffer.size(), bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, size, buffer.data());
    at_ += size;
    if (at_ - reported_ >= progressBytes || (size == 0 && reported_ < at_)) {
      progress_(static_cast<double>(at_));
      reported_ = at_;
    }
    return size;
  }

 private:
  static constexpr std::size_t progressBytes = 4 << 20;
  std::string bytes_;
  val progress_;
  std::size_t at_ = 0;
  std::size_t reported_ = 0;
};

// The bytes of a Uint8Array.
std::string bytesFrom(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

// As macbatch-cli check reads its inputs (the pasted lines as its standard input) and prints its
// findings, handed to `receiver` in parts of whole lines as they are found.
class CheckRun {
 public:
  explicit CheckRun(val receiver) : sink_(std::move(receiver), partBytes), out_(sink_) {}
  // One input, its bytes a Uint8Array; `name` empty for the pasted lines. The lines read so far.
  double add(const std::string& name, const val& bytes, val progress) {
    names_.push_back(name.empty() ? std::string(standardInputName) : name);
    PageInput input(bytesFrom(bytes), std::move(progress));
    // The page's bytes cannot fail to be read.
    (void)check_.checkInput(static_cast<std::uint32_t>(names_.size() - 1), input);
    return static_cast<double>(check_.counts().lines);
  }
  // The findings not yet handed on; the summary line the command line writes to standard error.
  std::string finish() {
    out_.flush();
    sink_.handOn();
    return summaryLine(check_.counts());
  }
  // Whether macbatch-cli check would exit with 1: a finding of a kind that fails by default.
  bool failed() const {
    const CheckCounts counts = check_.counts();
    const FindingKinds failing = defaultFailingKinds();
    for (std::size_t kind = 0; kind < failing.size(); ++kind) {
      if (failing[kind] && counts.findings[kind] > 0) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t partBytes = 1 << 20;
  std::vector<std::string> names_;
  PartSink sink_;
  BufferedWriter out_;
  CheckReport report_{out_, false, "\n", names_};
  ListCheck check_{Registry::builtIn(), nullptr, report_};
};

// As --lookup reads its lines: {bytes, errors}; the errors number the lines from `firstLine` and
// name the file `source`, if it has a name.
val lookUp(const std::string& text, const val& options, double firstLine, const std::string& source) {
  const std::string where = source.empty() ? "" : quotedText(source) + ", ";
  StringSink sink;
  BufferedWriter out(sink);
  const LookupLayout layout{formatOf(options), flagOf(options, "lower"), "\n", flagOf(options, "kind")};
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

// The presets as the page offers them: [{name, summary, template, settings: [{name, meaning, required}]}].
val presetList() {
  val list = val::array();
  for (const Preset& preset : presets()) {
    val settings = val::array();
    for (const PresetSetting& setting : preset.settings) {
      val entry = val::object();
      entry.set("name", std::string(setting.name));
      entry.set("meaning", std::string(setting.meaning));
      entry.set("required", setting.required);
      if (setting.defaultValue) entry.set("defaultValue", std::string(*setting.defaultValue));
      settings.call<void>("push", entry);
    }
    val entry = val::object();
    entry.set("name", std::string(preset.name));
    entry.set("summary", std::string(preset.summary));
    entry.set("template", std::string(preset.addressTemplate));
    entry.set("settings", settings);
    list.call<void>("push", entry);
  }
  return list;
}

std::string templateFields() { return std::string(templateFieldHelp()); }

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
      .function("printView", &BatchRun::printView)
      .function("printedSize", &BatchRun::printedSize)
      .function("leastPrintedSize", &BatchRun::leastPrintedSize)
      .function("printInParts", &BatchRun::printInParts)
      .function("printForView", &BatchRun::printForView);
  using macbatch::CheckRun;
  emscripten::class_<CheckRun>("CheckRun")
      .constructor<emscripten::val>()
      .function("add", &CheckRun::add)
      .function("finish", &CheckRun::finish)
      .function("failed", &CheckRun::failed);
  emscripten::function("lookUp", &macbatch::lookUp);
  emscripten::function("ownerOf", &macbatch::ownerOf);
  emscripten::function("vendorBlocks", &macbatch::vendorBlocks);
  emscripten::function("windowScripts", &macbatch::windowScripts);
  emscripten::function("presetList", &macbatch::presetList);
  emscripten::function("templateFields", &macbatch::templateFields);
}
