#include "files/output_file.h"

#include <algorithm>
#include <random>

#include "files/file_calls.h"

namespace macbatch {

namespace file_calls {

std::filesystem::path::string_type temporaryName(std::size_t targetLength, std::uint64_t attempt) {
  // A dot and hex digits: as short as the target's name where that leaves enough names to pick
  // from (an exclusive create retries on a clash), so the temporary fits wherever the target does.
  constexpr std::size_t shortest = 6, longest = 12;
  static const std::uint64_t processBits =
      (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  std::uint64_t bits = (processBits + attempt) * 0x9E37'79B9'7F4A'7C15ull;
  bits ^= bits >> 29;
  const std::size_t length = std::clamp(targetLength, shortest, longest);
  std::filesystem::path::string_type name(1, '.');
  for (std::size_t i = 1; i < length; ++i, bits >>= 4) name += "0123456789abcdef"[bits & 0xF];
  return name;
}

}  // namespace file_calls

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::open(const std::filesystem::path& name) {
  using namespace file_calls;
  if (name.filename().empty()) return std::string("not a file name");
  auto examined = examine(name);
  if (std::string* reason = std::get_if<std::string>(&examined)) return std::move(*reason);
  const Target& target = std::get<Target>(examined);
  if (target.kind == TargetKind::folder) return std::string("is a folder");

  std::filesystem::path temporary;
  auto opened = target.kind == TargetKind::other ? openDirect(target) : createTemporary(target, temporary);
  if (std::string* reason = std::get_if<std::string>(&opened)) return std::move(*reason);
  return std::unique_ptr<OutputFile>(new OutputFile(
      target.path, std::move(temporary), std::move(std::get<std::unique_ptr<NativeFile>>(opened))));
}

OutputFile::OutputFile(std::filesystem::path target, std::filesystem::path temporary,
                       std::unique_ptr<file_calls::NativeFile> file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  file_.reset();
  if (!temporary_.empty()) file_calls::removeTemporary(temporary_);
  temporary_.clear();
}

bool OutputFile::fail(std::string reason) {
  if (failure_.empty()) failure_ = std::move(reason);
  discard();
  return false;
}

bool OutputFile::write(std::string_view bytes) {
  if (!file_) return fail("already closed");
  if (std::optional<std::string> reason = file_->write(bytes)) return fail(std::move(*reason));
  return true;
}

bool OutputFile::commit() {
  if (!file_) return fail("already closed");
  if (temporary_.empty()) {
    // A pipe or device: there is nothing to make durable or to rename.
    std::optional<std::string> reason = file_->close();
    file_.reset();
    return reason ? fail(std::move(*reason)) : true;
  }
  if (std::optional<std::string> reason = file_->sync()) return fail(std::move(*reason));
  if (std::optional<std::string> reason = file_->close()) return fail(std::move(*reason));
  file_.reset();
  if (std::optional<std::string> reason = file_calls::replaceWith(temporary_, target_)) {
    return fail(std::move(*reason));
  }
  temporary_.clear();
  return true;
}

}  // namespace macbatch
