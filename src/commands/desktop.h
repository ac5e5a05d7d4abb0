#pragma once
// The desktop services that the commands use: the clipboard and the browser.
//
// The Win32 program installs the real services at start-up; tests install
// fakes with ScopedDesktop. Texts cross this boundary as UTF-8.

#include <cstdint>
#include <functional>
#include <string_view>

namespace macbatch {

// What became of one attempt to place a text on the clipboard. Neither failure
// changes what the clipboard holds.
enum class CopyResult : std::uint8_t {
  copied,
  clipboardBusy,  // another program holds the clipboard open
  outOfMemory,    // the text's memory could not be had, or the clipboard refused it
};

struct Desktop {
  // Places the text on the clipboard, opening and closing it within the call.
  std::function<CopyResult(std::string_view text)> copyToClipboard{};
  // Hands the URL to the shell's "open" action; the outcome is not reported.
  std::function<void(std::string_view url)> openInBrowser{};
};

// The services in force. The defaults need no window system: no clipboard
// and no browser.
Desktop& desktop();

// Replaces the services for the lifetime of the object, restoring the old ones
// after. Members left empty keep the services in force.
class ScopedDesktop {
 public:
  explicit ScopedDesktop(Desktop replacement);
  ~ScopedDesktop();
  ScopedDesktop(const ScopedDesktop&) = delete;
  ScopedDesktop& operator=(const ScopedDesktop&) = delete;

 private:
  Desktop saved_;
};

}  // namespace macbatch
