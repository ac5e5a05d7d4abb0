#pragma once
// Several files a user named, written all or none: one file per unit of a batch.
//
// Each is an OutputFile (see output_file.h): its bytes go to a temporary file
// beside it. commit() first makes every temporary durable and closes it, where
// a full disk or an I/O error shows, with nothing yet in place; then keeps the
// file standing at each name under a second name (a hard link), puts the new
// files in place one by one, and drops the kept ones. Should a rename fail
// midway (the folder changed meanwhile), the names already replaced get their
// old files back and new names are removed, so that no name is left changed.
// Only regular files (or names where nothing stands) can be taken back: a
// pipe or a device is refused, and so is a name that leads to a file already
// in the set.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "files/file_result.h"
#include "files/output_file.h"

namespace macbatch {

class OutputFileSet {
 public:
  OutputFileSet() = default;
  OutputFileSet(OutputFileSet&&) noexcept = default;
  OutputFileSet& operator=(OutputFileSet&&) noexcept = default;

  // The file ready for writing at index size() - 1, or why it cannot be.
  FileResult<void> add(const std::filesystem::path& name);
  std::size_t size() const { return files_.size(); }

  FileResult<void> write(std::size_t index, std::string_view bytes);
  // Every file in place, or none changed; then failedIndex() names the file that failed.
  FileResult<void> commit();
  std::size_t failedIndex() const { return failedIndex_; }

 private:
  FileResult<void> failAt(std::size_t index, FileError error);

  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::filesystem::path> names_;  // as given
  std::size_t failedIndex_ = 0;
  bool failed_ = false;
};

}  // namespace macbatch
