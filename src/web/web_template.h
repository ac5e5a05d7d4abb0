#pragma once
// The text for each address as the page's form and interface give it: a
// template or a preset with NAME=VALUE lines and the lines around the batch,
// read as macbatch-cli reads --template, --preset, --set, --prefix and --suffix.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/template_layout.h"
#include "core/mac_address.h"
#include "web/web_batch.h"

namespace macbatch {

struct WebTemplate {
  std::optional<std::string> templateText;
  std::optional<std::string> preset;
  std::vector<std::string> settings;  // NAME=VALUE, as --set takes it
  std::optional<std::string> prefix;  // given: replaces the preset's
  std::optional<std::string> suffix;
};

struct WebTemplateLook {
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
  std::string lineEnd = "\n";
  std::uint64_t count = 0;  // {count}
};

// Nothing without a template or a preset. A problem's field is "template" for
// a fault in the template's text, "preset" for a preset unknown or missing a
// value, "set" for a NAME=VALUE line; its message is the command line's words
// after the option's name, the template's line and a caret under the column included.
std::variant<std::optional<TemplateLayout>, FieldProblem> webTemplateLayout(const WebTemplate& given,
                                                                           const WebTemplateLook& look);

}  // namespace macbatch
