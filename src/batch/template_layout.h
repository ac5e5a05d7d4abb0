#pragma once
// A batch printed through a template: --template or --preset with their
// --set values, and the texts around it, resolved once for every front.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/address_template.h"

namespace macbatch {

// Every text in the output's line ends. The printer writes the prefix line,
// then each address's text, `between` and a line end between two of them, a
// line end after the last, then the suffix line; an empty prefix or suffix is
// no line. Prefix and suffix are printed for an empty batch too, so that a
// document (a JSON array, an overlay) stays whole.
struct TemplateLayout {
  std::shared_ptr<const AddressTemplate> addressTemplate;
  std::string prefix;
  std::string between;
  std::string suffix;
  std::uint64_t count = 0;  // {count}
};

struct TemplateRequest {
  std::optional<std::string> templateText;  // --template's text (an @FILE already read)
  std::optional<std::string> presetName;    // beside templateText: refused
  std::vector<TemplateSetting> settings;
  std::optional<std::string> prefix;  // given: replaces the preset's
  std::optional<std::string> suffix;
};

// `context` gives the format, case, units and tag; its settings are the
// request's. A problem for an unknown preset, a preset's missing --set and
// whatever AddressTemplate::compile refuses.
std::variant<TemplateLayout, TemplateProblem> makeTemplateLayout(const TemplateRequest& request,
                                                                 TemplateContext context, std::string_view lineEnd,
                                                                 std::uint64_t count);

}  // namespace macbatch
