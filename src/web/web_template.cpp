#include "web/web_template.h"

#include "core/quoted_text.h"

namespace macbatch {

std::variant<std::optional<TemplateLayout>, FieldProblem> webTemplateLayout(const WebTemplate& given,
                                                                           const WebTemplateLook& look) {
  if (!given.templateText && !given.preset) return std::optional<TemplateLayout>();
  TemplateRequest request;
  request.templateText = given.templateText;
  request.presetName = given.preset;
  request.prefix = given.prefix;
  request.suffix = given.suffix;
  for (const std::string& setting : given.settings) {
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos) return FieldProblem{"set", quotedInput(setting) + " is not NAME=VALUE"};
    request.settings.push_back({setting.substr(0, equals), setting.substr(equals + 1)});
  }
  TemplateContext context;
  context.format = look.format;
  context.lowerCase = look.lowerCase;
  auto made = makeTemplateLayout(request, std::move(context), look.lineEnd, look.count);
  if (const TemplateProblem* problem = std::get_if<TemplateProblem>(&made)) {
    const bool inTemplate = problem->line > 0 || (given.templateText && given.preset);
    const char* field = inTemplate ? "template" : given.preset ? "preset" : "set";
    return FieldProblem{field, problem->describe()};
  }
  return std::optional<TemplateLayout>(std::move(std::get<TemplateLayout>(made)));
}

}  // namespace macbatch
