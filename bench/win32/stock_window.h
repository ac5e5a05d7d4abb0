#pragma once
// A top-level window of the program's size that holds stock controls made
// from the program's layout rows, with the program's fonts, and nothing of
// the program's own code: what the benchmark's floors are measured on.

#include <windows.h>

#include "win32/fonts.h"
#include "window/controls.h"

namespace macbatch::bench {

class StockWindow {
 public:
  StockWindow();
  ~StockWindow();
  StockWindow(const StockWindow&) = delete;
  StockWindow& operator=(const StockWindow&) = delete;

  // A shown control of the layout row of `control`; null when it could not be made.
  HWND add(Control control);
  // Shows the window and draws whatever is due.
  void show();

 private:
  HWND window_ = nullptr;
  win32::ControlFonts fonts_;
};

// Handles every event that is queued.
void handleEvents();

}  // namespace macbatch::bench
