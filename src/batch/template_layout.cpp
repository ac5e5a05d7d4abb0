#include "batch/template_layout.h"

#include "batch/batch_layout.h"
#include "batch/preset_table.h"
#include "core/quoted_text.h"

namespace macbatch {

std::variant<TemplateLayout, TemplateProblem> makeTemplateLayout(const TemplateRequest& request,
                                                                 TemplateContext context, std::string_view lineEnd,
                                                                 std::uint64_t count) {
  context.settings = request.settings;
  TemplateLayout layout;
  std::string text;
  if (request.presetName && request.templateText) {
    TemplateProblem problem;
    problem.message = "--template and --preset: give one";
    return problem;
  }
  if (request.presetName) {
    const Preset* preset = presetNamed(*request.presetName);
    if (!preset) {
      TemplateProblem problem;
      problem.message = "--preset: no preset is named " + quotedText(*request.presetName) + " (see --list-presets)";
      return problem;
    }
    auto presetText = presetTemplate(*preset, context);
    if (auto* problem = std::get_if<TemplateProblem>(&presetText)) return std::move(*problem);
    if (preset->oneAddress && (count > 1 || context.unitAddresses > 0)) {
      TemplateProblem problem;
      problem.message = "--preset " + std::string(preset->name) +
                        ": one address an output, as each would set the same node and only the last would hold";
      return problem;
    }
    text = std::move(std::get<std::string>(presetText));
    layout.prefix = preset->prefix;
    layout.between = preset->between;
    layout.suffix = preset->suffix;
  }
  if (request.templateText) text = *request.templateText;
  if (request.prefix) layout.prefix = *request.prefix;
  if (request.suffix) layout.suffix = *request.suffix;
  auto compiled = AddressTemplate::compile(withLineEnds(text, lineEnd), context);
  if (auto* problem = std::get_if<TemplateProblem>(&compiled)) return std::move(*problem);
  layout.addressTemplate = std::make_shared<const AddressTemplate>(std::move(std::get<AddressTemplate>(compiled)));
  layout.prefix = withLineEnds(layout.prefix, lineEnd);
  layout.between = withLineEnds(layout.between, lineEnd);
  layout.suffix = withLineEnds(layout.suffix, lineEnd);
  layout.count = count;
  return layout;
}

}  // namespace macbatch
