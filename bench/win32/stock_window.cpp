#include "stock_window.h"

#include <windowsx.h>

#include "win32/layout.h"

namespace macbatch::bench {
namespace {

constexpr const wchar_t* stockClassName = L"MacbatchStockWindow";

bool registerStockClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = stockClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

StockWindow::StockWindow() {
  if (!registerStockClass()) return;
  const win32::WindowLayout& layout = win32::mainWindowLayout;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - layout.width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - layout.height) / 2;
  window_ = CreateWindowExW(layout.exStyle, stockClassName, L"stock controls", layout.style, left, top,
                            layout.width, layout.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

StockWindow::~StockWindow() {
  if (window_) DestroyWindow(window_);
  handleEvents();
}

HWND StockWindow::add(Control control) {
  if (!window_) return nullptr;
  const win32::ControlLayout& row = win32::layoutOf(control);
  const win32::Placement& place = row.place;
  HWND child = CreateWindowExW(row.exStyle, row.className, L"", row.style | WS_VISIBLE, place.left, place.top,
                               place.width, place.height, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child) SetWindowFont(child, fonts_.font(row.font), FALSE);
  return child;
}

void StockWindow::show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  handleEvents();
}

void handleEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace macbatch::bench
