#include "files/posix/temporary_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace macbatch::file_calls {
namespace {

// The handler may only read plain memory and call async-signal-safe functions: the names live in
// fixed slots, each published by its flag.
struct Slot {
  std::atomic<bool> used{false};
  char path[4096];
};
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
Slot slots[8];
std::mutex slotsGuard;
bool handlersInstalled = false;

extern "C" void removeTemporariesAndEnd(int signalNumber) {
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  // End as the signal would have ended the process, so a shell sees why.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void installHandlers() {
  for (const int signalNumber : endingSignals) {
    struct sigaction previous {};
    ::sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // nohup and background jobs keep ignoring them
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : endingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signalNumber, &action, nullptr);
  }
  handlersInstalled = true;
}

}  // namespace

bool watchTemporary(const std::filesystem::path& path) {
  const std::string& name = path.native();
  if (name.size() >= sizeof slots[0].path) return false;
  const std::lock_guard lock(slotsGuard);
  if (!handlersInstalled) installHandlers();
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, name.c_str(), name.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void forgetTemporary(const std::filesystem::path& path) {
  const std::lock_guard lock(slotsGuard);
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_relaxed) && path.native() == slot.path) {
      slot.used.store(false, std::memory_order_release);
      return;
    }
  }
}

}  // namespace macbatch::file_calls
