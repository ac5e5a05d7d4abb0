#include "files/file_calls.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "files/win32/wide_text.h"

namespace macbatch::file_calls {
namespace {

constexpr int attemptsAtAName = 100;

FileError systemError(DWORD error) {
  // A pipe whose reader has gone: ERROR_NO_DATA while it closes, ERROR_BROKEN_PIPE once closed.
  const bool readerGone = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
  return FileError{systemErrorText(error),
                   readerGone ? FileError::Kind::readerGone : FileError::Kind::failed};
}

FileError lastError() { return systemError(GetLastError()); }

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Temporary files deleted when Ctrl+C, Ctrl+Break or closing the console ends the process. Each is
// open with FILE_SHARE_DELETE, so the deletion takes effect when the ending process closes it.
std::mutex temporariesGuard;
std::vector<std::wstring> temporaries;

BOOL WINAPI removeTemporariesOnEnd(DWORD) {
  // Runs on a thread of its own; the main thread may be inside the lock, so only try it.
  if (temporariesGuard.try_lock()) {
    for (const std::wstring& name : temporaries) DeleteFileW(name.c_str());
    temporariesGuard.unlock();
  }
  return FALSE;  // the default handler then ends the process
}

void watchTemporary(const std::filesystem::path& path) {
  const std::lock_guard lock(temporariesGuard);
  if (temporaries.empty()) SetConsoleCtrlHandler(removeTemporariesOnEnd, TRUE);
  temporaries.push_back(path.native());
}

void forgetTemporary(const std::filesystem::path& path) {
  const std::lock_guard lock(temporariesGuard);
  std::erase(temporaries, path.native());
}

// The path whole and with backslashes: Wine's ReplaceFileW finds the folder at the last backslash,
// so a relative name or one written with '/' would be looked for in the wrong folder.
std::wstring fullPath(const std::filesystem::path& path) {
  std::wstring name = path.native();
  std::replace(name.begin(), name.end(), L'/', L'\\');
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  return full;
}

// CON is the console whatever standard output is; Windows chooses its input or its output by the
// access asked for, and asking for none (as examine does) is no choice, so it is named CONOUT$.
bool namesTheConsole(const std::filesystem::path& name) {
  const std::wstring& text = name.native();
  return CompareStringOrdinal(text.c_str(), static_cast<int>(text.size()), L"CON", 3, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(text.c_str(), static_cast<int>(text.size()), L"CONOUT$", 7, TRUE) == CSTR_EQUAL;
}

}  // namespace

FileResult<Target> examine(const std::filesystem::path& name) {
  if (namesTheConsole(name)) return Target{L"CONOUT$", TargetKind::other};
  // Asking for no access opens files, folders and devices (NUL, CON, COM1, \\.\pipe\...) alike.
  const HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Target{name, TargetKind::missing};
    return systemError(error);
  }
  TargetKind kind = TargetKind::other;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information)) {
      kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetKind::folder
                                                                       : TargetKind::regular;
    } else {
      kind = TargetKind::regular;
    }
  }
  CloseHandle(handle);
  return Target{name, kind};
}

NativeFile::~NativeFile() {
  if (open_) CloseHandle(handleOf(handle_));
}

FileResult<void> NativeFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_), bytes.data(), part, &written, nullptr)) return lastError();
    bytes.remove_prefix(written);
  }
  return {};
}

FileResult<void> NativeFile::sync() {
  if (!FlushFileBuffers(handleOf(handle_))) return lastError();
  return {};
}

FileResult<void> NativeFile::close() {
  open_ = false;
  if (!CloseHandle(handleOf(handle_))) return lastError();
  return {};
}

FileResult<std::unique_ptr<NativeFile>> openDirect(const Target& target) {
  const HANDLE handle = CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    FileError error = lastError();
    if (namesTheConsole(target.path)) error.reason = "the program has no console (" + error.reason + ")";
    return error;
  }
  return std::make_unique<NativeFile>(reinterpret_cast<std::intptr_t>(handle));
}

FileResult<TemporaryFile> createTemporary(const Target& target) {
  const std::filesystem::path folder = target.path.parent_path();
  const std::size_t nameLength = target.path.filename().native().size();
  for (int attempt = 0; attempt < attemptsAtAName; ++attempt) {
    const std::filesystem::path candidate = folder / temporaryName(nameLength);
    watchTemporary(candidate);
    // The attributes and security of a file it replaces come with ReplaceFileW.
    const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      forgetTemporary(candidate);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return systemError(error);
    }
    return TemporaryFile{std::make_unique<NativeFile>(reinterpret_cast<std::intptr_t>(handle)), candidate};
  }
  return systemError(ERROR_FILE_EXISTS);
}

FileResult<void> replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  // ReplaceFileW keeps the replaced file's security and streams, and Windows its attributes too;
  // Wine does not, so they are given to the new file first. A new name has none to keep.
  constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const std::wstring targetName = fullPath(target), temporaryName = fullPath(temporary);
  const DWORD attributes = GetFileAttributesW(targetName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(temporaryName.c_str(), attributes & keptAttributes);
  const bool replaced = ReplaceFileW(targetName.c_str(), temporaryName.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!replaced) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND || !MoveFileExW(temporaryName.c_str(), targetName.c_str(),
                                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return systemError(error == ERROR_FILE_NOT_FOUND ? GetLastError() : error);
    }
  }
  forgetTemporary(temporary);
  return {};
}

void removeTemporary(const std::filesystem::path& temporary) {
  DeleteFileW(temporary.c_str());
  forgetTemporary(temporary);
}

FileResult<std::optional<std::filesystem::path>> keepBackup(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  const std::size_t nameLength = target.filename().native().size();
  const std::wstring targetName = fullPath(target);
  for (int attempt = 0; attempt < attemptsAtAName; ++attempt) {
    const std::filesystem::path candidate = folder / temporaryName(nameLength);
    watchTemporary(candidate);
    if (CreateHardLinkW(fullPath(candidate).c_str(), targetName.c_str(), nullptr)) {
      return std::optional(candidate);
    }
    const DWORD error = GetLastError();
    forgetTemporary(candidate);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::optional<std::filesystem::path>();
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return systemError(error);
  }
  return systemError(ERROR_FILE_EXISTS);
}

FileResult<void> putBack(const std::filesystem::path& backup, const std::filesystem::path& target) {
  if (!MoveFileExW(fullPath(backup).c_str(), fullPath(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastError();
  }
  forgetTemporary(backup);
  return {};
}

}  // namespace macbatch::file_calls
