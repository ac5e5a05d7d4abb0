#include "files/output_file.h"

#include <algorithm>
#include <atomic>
#include <random>

#include "files/file_calls.h"

namespace macbatch {

namespace file_calls {

std::filesystem::path::string_type temporaryName(std::size_t targetLength) {
  // A dot and hex digits: as short as the target's name where that leaves enough names to pick
  // from (an exclusive create retries on a clash), so the temporary fits wherever the target does.
  constexpr std::size_t shortest = 6, longest = 12;
  static const std::uint64_t processBits =
      (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  // Counted across calls: a set of files keeps every temporary until it commits, and names
  // that started again from the first at each file clashed with its own after 100 files.
  static std::atomic<std::uint64_t> handedOut{0};
  std::uint64_t bits = (processBits + handedOut.fetch_add(1)) * 0x9E37'79B9'7F4A'7C15ull;
  bits ^= bits >> 29;
  const std::size_t length = std::clamp(targetLength, shortest, longest);
  std::filesystem::path::string_type name(1, '.');
  for (std::size_t i = 1; i < length; ++i, bits >>= 4) name += "0123456789abcdef"[bits & 0xF];
  return name;
}

}  // namespace file_calls

FileResult<std::unique_ptr<OutputFile>> OutputFile::open(const std::filesystem::path& name) {
  using namespace file_calls;
  if (name.filename().empty()) return FileError{"not a file name"};
  FileResult<Target> target = examine(name);
  if (!target) return target.error();
  if (target->kind == TargetKind::folder) return FileError{"is a folder"};

  if (target->kind == TargetKind::other) {
    FileResult<std::unique_ptr<NativeFile>> opened = openDirect(*target);
    if (!opened) return opened.error();
    return std::unique_ptr<OutputFile>(new OutputFile(target->path, {}, std::move(*opened)));
  }
  FileResult<TemporaryFile> temporary = createTemporary(*target);
  if (!temporary) return temporary.error();
  return std::unique_ptr<OutputFile>(
      new OutputFile(target->path, std::move(temporary->name), std::move(temporary->file)));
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

FileResult<void> OutputFile::fail(FileError error) {
  if (!failure_) failure_ = std::move(error);
  discard();
  return *failure_;
}

FileResult<void> OutputFile::write(std::string_view bytes) {
  if (!file_) return fail(FileError{"already closed"});
  if (FileResult<void> written = file_->write(bytes); !written) return fail(written.error());
  return {};
}

FileResult<void> OutputFile::finishTemporary() {
  if (!file_) return fail(FileError{"already closed"});
  if (FileResult<void> synced = file_->sync(); !synced) return fail(synced.error());
  if (FileResult<void> closed = file_->close(); !closed) return fail(closed.error());
  file_.reset();
  return {};
}

FileResult<void> OutputFile::putInPlace() {
  if (failure_) return *failure_;
  if (FileResult<void> replaced = file_calls::replaceWith(temporary_, target_); !replaced) {
    return fail(replaced.error());
  }
  temporary_.clear();
  return {};
}

FileResult<void> OutputFile::commit() {
  if (!file_) return fail(FileError{"already closed"});
  if (temporary_.empty()) {
    // A pipe or device: there is nothing to make durable or to rename.
    FileResult<void> closed = file_->close();
    file_.reset();
    return closed ? closed : fail(closed.error());
  }
  if (FileResult<void> finished = finishTemporary(); !finished) return finished;
  return putInPlace();
}

}  // namespace macbatch
