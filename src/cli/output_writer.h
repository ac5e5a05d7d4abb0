#pragma once
// The file that is written whole or not at all.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/byte_sink.h"

namespace macbatch {

// A file that appears under its name only once it is complete: the bytes go
// to a temporary file in the same folder, which commit() renames into place,
// replacing an older file. Destroyed without a commit, it removes the
// temporary file and leaves the target as it was.
class AtomicFileSink final : public ByteSink {
 public:
  // nullptr and a reason when the temporary file cannot be made.
  static std::unique_ptr<AtomicFileSink> create(const std::filesystem::path& target, std::string& reason);
  ~AtomicFileSink() override;
  AtomicFileSink(const AtomicFileSink&) = delete;
  AtomicFileSink& operator=(const AtomicFileSink&) = delete;

  WriteStatus write(std::string_view bytes) override;
  std::string failure() const override { return failure_; }
  // Flushes, closes and renames; false with failure() when any step fails.
  bool commit();

 private:
  AtomicFileSink(std::filesystem::path target, std::filesystem::path temporary, std::FILE* file);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* file_;
  std::string failure_;
};

}  // namespace macbatch
