/*
 * Turns drawn addresses into output bytes in one of four layouts: plain text (optionally with
 * organisation and kind, optionally wrapped in a prefix and suffix), a JSON array, a compiled
 * address template, or six raw bytes each. BatchPrinter appends to its BufferedWriter's buffer and
 * flushes whenever that fills. For wrapped plain text only, a SeparatorDropSink sits between the
 * writer and the real sink. add() makes every choice for one address, while addEach() writes bare
 * addresses or fixed-width template text straight into a resized buffer. finish() must come last:
 * it writes the closing text, flushes, then finishes the drop sink.
 */
#include "batch/batch_layout.h"

#include <algorithm>

#include "batch/address_description.h"
#include "batch/json_text.h"

namespace macbatch {

std::string_view platformLineEnd() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The CR of a CR LF pair is skipped so that its LF alone emits lineEnd, and a lone CR is
    // copied unchanged: "a\r\nb\n" with "\r\n" gives "a\r\nb\r\n".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;  // its LF follows
    if (text[at] == '\n') {
      result.append(lineEnd);
    } else {
      result += text[at];
    }
  }
  return result;
}

namespace {

// Only wrapped plain text gets the drop sink; for every other layout this is nullptr, and the
// writer writes to the sink directly.
std::unique_ptr<SeparatorDropSink> separatorDropFor(const BatchLayout& layout, ByteSink& sink) {
  return layout.wrap && !layout.json && !layout.templated && !layout.binary ? std::make_unique<SeparatorDropSink>(sink)
                                                                           : nullptr;
}

void appendLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  // An empty prefix or suffix writes no line end either, so no blank line appears.
  if (line.empty()) return;
  out += line;
  out += lineEnd;
}

std::string_view organisationText(MacAddress address, std::optional<std::string_view> organisation) {
  // Without an organisation, the address's kind label stands in, and unknownOrganisation where it
  // has none.
  return organisation ? *organisation : addressKindLabel(address).value_or(unknownOrganisation);
}

}  // namespace

// The initialisers read layout_, never the moved-from parameter; they depend on layout_ being
// declared before separatorDrop_, writer_ and the texts.
BatchPrinter::BatchPrinter(BatchLayout layout, ByteSink& sink)
    : layout_(std::move(layout)),
      separatorDrop_(separatorDropFor(layout_, sink)),
      writer_(separatorDrop_ ? *separatorDrop_ : sink),
      separator_(layout_.separator.value_or(layout_.lineEnd)),
      templateBreak_(layout_.templated ? layout_.templated->between + layout_.lineEnd : std::string()) {}

void BatchPrinter::add(MacAddress address, std::optional<std::string_view> organisation,
                       const RegistryMatch& match, const UnitDetails& unit) {
  std::string& out = writer_.buffer();
  ++added_;
  if (layout_.binary) {
    // Shifts 40, 32, …, 0 give six bytes, most significant octet first.
    for (int shift = 40; shift >= 0; shift -= 8) out += static_cast<char>((address >> shift) & 0xFF);
  } else if (layout_.templated) {
    const TemplateLayout& templated = *layout_.templated;
    // The prefix comes before the first text only, and templateBreak_ goes before each later text,
    // so no break follows the last one.
    if (!started_) {
      appendLine(out, templated.prefix, layout_.lineEnd);
    } else {
      out += templateBreak_;
    }
    TemplateValues values;
    values.address = address;
    values.unitAddresses = unit.unitAddresses;
    // added_ was already incremented, so n is 1-based.
    values.n = added_;
    values.count = templated.count;
    if (templated.addressTemplate->usesOrganisation()) values.organisation = organisationText(address, organisation);
    values.tag = unit.tag;
    templated.addressTemplate->render(values, out);
  } else if (layout_.json) {
    // "[" opens the array before the first entry and "," comes before each later one; each entry
    // starts on its own line.
    out += started_ ? "," : "[";
    out += layout_.lineEnd;
    out += "  {\"address\": \"";
    appendMacAddress(out, address, layout_.format, layout_.lowerCase);
    out += "\", \"vendor\": ";
    if (organisation) {
      appendJsonString(out, *organisation);
    } else {
      out += "null";
    }
    out += ", \"kind\": \"";
    appendKindText(out, address, match);
    out += "\"}";
  } else {
    // The prefix goes before the first address only; the separator follows every address, the last
    // one included.
    if (!started_ && layout_.wrap) out += layout_.prefix;
    appendMacAddress(out, address, layout_.format, layout_.lowerCase);
    if (layout_.showVendor) {
      out += '\t';
      out += organisationText(address, organisation);
      if (layout_.showKind) {
        out += '\t';
        appendKindText(out, address, match);
      }
    }
    out += separator_;
  }
  started_ = true;
  writer_.flushWhenFull();
}

void BatchPrinter::addEach(std::span<const MacAddress> addresses) {
  // Only here is each entry just the formatted address plus the separator.
  const bool bare = !layout_.binary && !layout_.templated && !layout_.json && !layout_.showVendor;
  // A template whose text has a known bound (no organisation, for one) is written in place too.
  const AddressTemplate* bounded = layout_.templated ? layout_.templated->addressTemplate.get() : nullptr;
  if (bounded && bounded->widest() == 0) bounded = nullptr;
  std::size_t next = 0;
  // The first address carries the prefix of a wrapped batch, or the template's first lines.
  for (; next < addresses.size() && (!(bare || bounded) || !started_); ++next) {
    if (stopped()) return;
    add(addresses[next], std::nullopt);
  }
  const std::string& between = bounded ? templateBreak_ : separator_;
  // Each address is budgeted at the length of address 0 in this format, or at the template's
  // widest().
  const std::size_t entry = bounded ? bounded->widest() : formatMacAddress(0, layout_.format).size();
  const std::size_t width = between.size() + entry;
  TemplateValues values;
  if (bounded) values.count = layout_.templated->count;
  while (next < addresses.size() && !stopped()) {
    std::string& out = writer_.buffer();
    // Counts how many entries fit before the buffer reaches capacity; std::max keeps the
    // subtraction from wrapping once the buffer is already past capacity. At least one entry is
    // taken, so the loop always advances.
    const std::size_t room = (std::max(out.size(), BufferedWriter::capacity) - out.size()) / width;
    const std::size_t taken = std::min(std::max<std::size_t>(room, 1), addresses.size() - next);
    const std::size_t at = out.size();
    // The buffer is grown to the budget, written through a pointer, then trimmed back to the real
    // end, since renderBounded may write less than widest().
    out.resize(at + taken * width);
    char* end = out.data() + at;
    for (const MacAddress address : addresses.subspan(next, taken)) {
      if (bounded) {
        // The text between two addresses comes before the second.
        end += between.copy(end, between.size());
        values.address = address;
        // Only address and n change; a bounded template reads no organisation, tag or unit
        // addresses, so they stay empty.
        values.n = ++added_;
        end = bounded->renderBounded(end, values);
      } else {
        end += writeMacAddress(end, address, layout_.format, layout_.lowerCase);
        end += between.copy(end, between.size());
        ++added_;
      }
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    next += taken;
    writer_.flushWhenFull();
  }
}

WriteStatus BatchPrinter::finish() {
  if (layout_.templated) {
    std::string& out = writer_.buffer();
    // An empty templated batch still gets its prefix and suffix lines; a non-empty one ends its
    // last text with a line end.
    if (!started_) appendLine(out, layout_.templated->prefix, layout_.lineEnd);
    if (started_) out += layout_.lineEnd;
    appendLine(out, layout_.templated->suffix, layout_.lineEnd);
  } else if (layout_.json) {
    // An empty JSON batch prints "[]", while plain wrapped output prints a suffix only after some
    // address.
    writer_.append(started_ ? layout_.lineEnd + "]" : "[]");
    writer_.append(layout_.lineEnd);
  } else if (started_ && layout_.wrap) {
    writer_.append(layout_.suffix);
  }
  const WriteStatus status = writer_.flush();
  // The drop sink is finished only after the writer's flush succeeded.
  if (status != WriteStatus::ok || !separatorDrop_) return status;
  return separatorDrop_->finish();
}

}  // namespace macbatch
