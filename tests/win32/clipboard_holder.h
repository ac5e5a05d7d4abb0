#pragma once
// Holds the clipboard open from a thread of its own, as clipboard managers and
// remote-desktop clients do for moments at a time.

#include <windows.h>

#include <thread>

#include "win32/unique_handle.h"

namespace macbatch::win32::testing {

class ClipboardHolder {
 public:
  // Returns once the clipboard is held, for `milliseconds` or until release().
  explicit ClipboardHolder(DWORD milliseconds = INFINITE)
      : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        released_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, milliseconds] { hold(milliseconds); }) {
    WaitForSingleObject(opened_.get(), INFINITE);
  }
  ~ClipboardHolder() { release(); }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  bool gotIt() const { return gotIt_; }
  bool holds() const { return WaitForSingleObject(released_.get(), 0) != WAIT_OBJECT_0; }

  void release() {
    SetEvent(release_.get());
    if (thread_.joinable()) thread_.join();
  }

 private:
  void hold(DWORD milliseconds) {
    // Opened for a window of its own: an open without a window does not keep
    // other opens without one out.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    gotIt_ = OpenClipboard(owner) != FALSE;
    SetEvent(opened_.get());
    WaitForSingleObject(release_.get(), milliseconds);
    if (gotIt_) CloseClipboard();
    SetEvent(released_.get());
    DestroyWindow(owner);
  }

  UniqueKernelObject opened_;
  UniqueKernelObject release_;
  UniqueKernelObject released_;
  bool gotIt_ = false;
  std::thread thread_;
};

}  // namespace macbatch::win32::testing
