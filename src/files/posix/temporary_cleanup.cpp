#include "files/posix/temporary_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace macbatch::file_calls {
namespace {

// The handler may only read plain memory and call async-signal-safe functions: each name lives in
// a fixed slot, with a descriptor of its folder (a whole path may be too long to name the file),
// published by the slot's flag.
struct Slot {
  std::atomic<bool> used{false};
  int folder = -1;
  char name[NAME_MAX + 1];
};
Slot slots[8];
std::mutex slotsGuard;
bool handlersInstalled = false;

// Every signal whose default action ends the process, but those a fault raises (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS): those belong to sanitizers and debuggers, and the state they
// leave is not to be trusted.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

extern "C" void removeTemporariesAndEnd(int signalNumber) {
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlinkat(slot.folder, slot.name, 0);
  }
  // End as the signal would have ended the process, so a shell sees why.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void installHandler(int signalNumber) {
  struct sigaction previous {};
  if (::sigaction(signalNumber, nullptr, &previous) != 0) return;
  // Ignored ones stay ignored (nohup, background jobs), and a handler the program set stays.
  if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0) return;
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigfillset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

void installHandlers() {
  for (const int signalNumber : endingSignals) installHandler(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) installHandler(signalNumber);
  handlersInstalled = true;
}

bool sameFolder(int first, int second) {
  struct stat one {};
  struct stat other {};
  return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

}  // namespace

bool watchTemporary(int folder, const char* name) {
  if (std::strlen(name) >= sizeof slots[0].name) return false;
  const std::lock_guard lock(slotsGuard);
  if (!handlersInstalled) installHandlers();
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    slot.folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (slot.folder < 0) return false;
    std::strcpy(slot.name, name);
    slot.used.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void forgetTemporary(int folder, const char* name) {
  const std::lock_guard lock(slotsGuard);
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_relaxed) && std::strcmp(slot.name, name) == 0 &&
        sameFolder(slot.folder, folder)) {
      slot.used.store(false, std::memory_order_release);
      ::close(slot.folder);
      slot.folder = -1;
      return;
    }
  }
}

}  // namespace macbatch::file_calls
