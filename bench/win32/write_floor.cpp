#include "write_floor.h"

#include <windows.h>
// After windows.h, which it needs.
#include <windowsx.h>

#include <string>

#include "bench_clock.h"
#include "stock_window.h"

namespace macbatch::bench {
namespace {

// Measured under Wine: smaller pieces pay more per message, larger ones more
// for wrapping the rest of each piece again at every wrapped line.
constexpr std::size_t pieceLength = 1024;

// No break anywhere: the box wraps the line where it is full, as it does with
// its own procedure for a line of addresses, but it no longer searches the
// whole text for breaks after every piece. The program keeps the box's own
// procedure, which wraps texts with spaces at the spaces.
int CALLBACK noWordBreak(LPWSTR, int, int count, int action) {
  if (action == WB_RIGHT) return count;
  return 0;  // WB_LEFT: the line's start; WB_ISDELIMITER: no
}

}  // namespace

std::optional<double> writeFloorSeconds(std::wstring_view line) {
  StockWindow window;
  HWND box = window.add(Control::编辑框2);
  if (!box) return std::nullopt;
  SendMessageW(box, EM_LIMITTEXT, 0, 0);
  Edit_SetWordBreakProc(box, noWordBreak);
  window.show();

  const auto start = Clock::now();
  SetWindowRedraw(box, FALSE);
  std::wstring piece;
  for (std::size_t at = 0; at < line.size(); at += pieceLength) {
    piece.assign(line.substr(at, pieceLength));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
  }
  SetWindowRedraw(box, TRUE);
  InvalidateRect(box, nullptr, TRUE);
  const double seconds = secondsSince(start);
  return static_cast<std::size_t>(GetWindowTextLengthW(box)) == line.size() ? std::optional(seconds) : std::nullopt;
}

}  // namespace macbatch::bench
