#pragma once
// The copy command: the output box to the clipboard, then the count report.

#include "window/main_window.h"
#include "window/run_state.h"

namespace macbatch {

// The click command of 按钮3. While another program holds the clipboard open
// it tries again for about a second, handling window events between tries;
// the status line then shows the count report or why the copy failed.
void runCopy(MainWindow& window, const RunState& state);

}  // namespace macbatch
