#include "web/web_template.h"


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
    auto parsed = parseTemplateSetting(setting);
    if (std::string* problem = std::get_if<std::string>(&parsed)) return FieldProblem{"set", std::move(*problem)};
    request.settings.push_back(std::move(std::get<TemplateSetting>(parsed)));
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
