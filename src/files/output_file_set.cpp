#include "files/output_file_set.h"

#include <optional>

#include "files/file_calls.h"
#include "files/file_path.h"

namespace macbatch {

FileResult<void> OutputFileSet::add(const std::filesystem::path& name) {
  for (const std::filesystem::path& earlier : names_) {
    if (sameFile(earlier, name)) return FileError{"is the same file as " + shownPath(earlier)};
  }
  FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(name);
  if (!opened) return opened.error();
  if ((*opened)->direct()) return FileError{"is not a regular file, which one file per unit needs"};
  files_.push_back(std::move(*opened));
  names_.push_back(name);
  return {};
}

FileResult<void> OutputFileSet::failAt(std::size_t index, FileError error) {
  failedIndex_ = index;
  failed_ = true;
  files_.clear();  // each removes its temporary file
  return error;
}

FileResult<void> OutputFileSet::write(std::size_t index, std::string_view bytes) {
  if (failed_) return FileError{"already failed"};
  if (FileResult<void> written = files_.at(index)->write(bytes); !written) return failAt(index, written.error());
  return {};
}

FileResult<void> OutputFileSet::commit() {
  if (failed_) return FileError{"already failed"};
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (FileResult<void> finished = files_[i]->finishTemporary(); !finished) return failAt(i, finished.error());
  }
  std::vector<std::optional<std::filesystem::path>> kept;
  const auto dropKept = [&] {
    for (const std::optional<std::filesystem::path>& backup : kept) {
      if (backup) file_calls::removeTemporary(*backup);
    }
  };
  for (std::size_t i = 0; i < files_.size(); ++i) {
    FileResult<std::optional<std::filesystem::path>> backup = file_calls::keepBackup(files_[i]->target_);
    if (!backup) {
      dropKept();
      return failAt(i, backup.error());
    }
    kept.push_back(std::move(*backup));
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (FileResult<void> placed = files_[i]->putInPlace(); !placed) {
      for (std::size_t done = 0; done < i; ++done) {
        if (kept[done]) {
          // Put back, or else left under its second name rather than lost.
          (void)file_calls::putBack(*kept[done], files_[done]->target_);
          kept[done].reset();
        } else {
          file_calls::removeTemporary(files_[done]->target_);
        }
      }
      dropKept();
      return failAt(i, placed.error());
    }
  }
  dropKept();
  return {};
}

}  // namespace macbatch
