#include "ledger/sqlite/ledger_files.h"

#include <cstdint>
#include <cstdio>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace macbatch::ledger {
namespace {

std::string uniqueSuffix() {
  std::random_device entropy;
  const std::uint64_t number = (std::uint64_t{entropy()} << 32) | entropy();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(number));
  return text;
}

}  // namespace

std::filesystem::path pathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

bool onlyReadable([[maybe_unused]] const std::string& file) {
#ifdef _WIN32
  return false;
#else
  const std::filesystem::path path = pathOf(file);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
  return !writable && ::access(path.c_str(), R_OK) == 0 && ::access((file + "-wal").c_str(), F_OK) != 0;
#endif
}

std::string immutableUri(const std::string& file) {
  std::string uri = file.starts_with('/') ? "file://" : "file:";
  for (const char c : file) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '~';
    if (plain) {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

std::string stampOf(const std::string& file) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(pathOf(file), failed);
  const auto written = std::filesystem::last_write_time(pathOf(file), failed);
  return std::to_string(size) + "/" + std::to_string(written.time_since_epoch().count());
}

// For a name near the file system's limit of 255 bytes, a short one of its own, so that any name
// that can hold a ledger can be made.
std::string buildingName(const std::string& path) {
  constexpr std::size_t longestBesideName = 200;
  const std::size_t nameStart = path.find_last_of("/\\") + 1;  // 0 when there is no folder
  const std::string stem =
      path.size() - nameStart > longestBesideName ? path.substr(0, nameStart) + "macbatch-ledger" : path;
  return stem + ".new-" + uniqueSuffix();
}

void syncFolder([[maybe_unused]] const std::filesystem::path& file) {
#ifndef _WIN32
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
#endif
}

}  // namespace macbatch::ledger
