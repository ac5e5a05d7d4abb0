#pragma once
// The one way the programs write a file a user named.
//
// A regular file, or a name where nothing stands yet, is written whole or not
// at all: the bytes go to a temporary file beside it, which commit() puts in
// its place. The temporary file has the old file's permissions and group
// (and, for the superuser, its owner) before any byte goes in; a new file gets
// what the umask leaves of 0666. A file the user may not write is refused, as
// a shell's redirection refuses it, and so is another user's file in a sticky
// folder that anyone may write. The replacement is a new file: other hard
// links to the old one keep the old bytes. A symbolic link is followed where
// the kernel would follow it (not another user's link in a sticky folder that
// anyone may write, such as /tmp), and the file it points to is replaced (or
// made, if it is missing); the link stays. Anything else that has a name (a
// pipe, a device, /dev/stdout, NUL or CON on Windows) is written directly, as
// a shell's redirection would. The temporary file is removed on every path
// that does not commit, and when any signal whose default action ends the
// process ends it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "files/file_result.h"

namespace macbatch {

namespace file_calls {
class NativeFile;
}

class OutputFileSet;

class OutputFile {
 public:
  // The file ready for writing, or why it cannot be.
  static FileResult<std::unique_ptr<OutputFile>> open(const std::filesystem::path& name);
  // Without a commit: the temporary file is removed and the target stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Once a write or the commit has failed, every later call fails with that first error.
  FileResult<void> write(std::string_view bytes);
  // Makes the bytes durable and puts the file in place.
  FileResult<void> commit();
  // True when the bytes go straight to the target (not a regular file).
  bool direct() const { return temporary_.empty(); }

 private:
  friend class OutputFileSet;  // commits several together, in two steps
  // The first step of commit(): the bytes durable and the temporary closed, not yet in place.
  FileResult<void> finishTemporary();
  // The second: the temporary put in place.
  FileResult<void> putInPlace();

  OutputFile(std::filesystem::path target, std::filesystem::path temporary,
             std::unique_ptr<file_calls::NativeFile> file);
  FileResult<void> fail(FileError error);
  void discard();

  std::filesystem::path target_;     // the name after links were followed
  std::filesystem::path temporary_;  // empty when written directly
  std::unique_ptr<file_calls::NativeFile> file_;
  std::optional<FileError> failure_;
};

}  // namespace macbatch
