#include "commands/copy_command.h"

#include "commands/desktop.h"

namespace macbatch {
namespace {

// Clipboard managers, remote-desktop clients and password managers hold the
// clipboard open for moments at a time; the platform's own clipboard
// libraries wait such a hold out in the same way.
constexpr int clipboardAttempts = 10;
constexpr std::int32_t clipboardRetryMilliseconds = 100;

Text copyReport(CopyResult result, std::int32_t generatedCount) {
  if (result == CopyResult::clipboardBusy) return "复制失败：剪贴板被占用";
  if (result == CopyResult::outOfMemory) return "复制失败：内存不足";
  return joinText({"已复制MAC地址共：", toText(generatedCount), "个"});
}

}  // namespace

void runCopy(MainWindow& window, const RunState& state) {
  const Text output = window.readText(Control::编辑框2);
  CopyResult result = desktop().copyToClipboard(output);
  for (int attempt = 1; attempt < clipboardAttempts && result == CopyResult::clipboardBusy; ++attempt) {
    if (window.pauseWithEvents(clipboardRetryMilliseconds) == WindowState::closed) return;
    result = desktop().copyToClipboard(output);
  }
  window.writeText(Control::透明标签3, copyReport(result, state.generatedCount));
}

}  // namespace macbatch
