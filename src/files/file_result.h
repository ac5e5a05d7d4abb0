#pragma once
// How the file layer reports a failure, the one way: every call that can fail
// returns a FileResult, holding either its value or the FileError that says
// why. The reason never names the file (the caller's message does, quoted);
// nothing in the layer throws but std::bad_alloc.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace macbatch {

struct FileError {
  enum class Kind {
    failed,
    readerGone,  // a pipe whose reader has closed it: for a stream, a quiet end rather than a failure
  };
  std::string reason;
  Kind kind = Kind::failed;
};

template <class T>
class [[nodiscard]] FileResult {
 public:
  FileResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  FileResult(FileError error) : state_(std::in_place_index<1>, std::move(error)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const FileError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, FileError> state_;
};

template <>
class [[nodiscard]] FileResult<void> {
 public:
  FileResult() = default;
  FileResult(FileError error) : error_(std::move(error)) {}

  explicit operator bool() const { return !error_; }
  const FileError& error() const { return *error_; }

 private:
  std::optional<FileError> error_;
};

}  // namespace macbatch
