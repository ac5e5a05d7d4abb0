#pragma once
// Where output goes: byte sinks and the one large buffer in front of them.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace macbatch {

enum class WriteStatus {
  ok,
  closed,  // the reader has gone (a closed pipe): a quiet end
  failed,
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`, or says why not; the reason is in failure().
  virtual WriteStatus write(std::string_view bytes) = 0;
  virtual std::string failure() const { return {}; }
};

// Collects everything: for tests.
class StringSink final : public ByteSink {
 public:
  WriteStatus write(std::string_view bytes) override;
  const std::string& text() const { return text_; }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  // Hands the text over, leaving the sink empty.
  std::string release() { return std::move(text_); }

 private:
  std::string text_;
};

// Gathers output in one buffer and hands it on when the buffer is full, so
// that a batch costs a write per 64 KB rather than one per line. After the
// sink has closed or failed, the writer drops what it is given.
class BufferedWriter {
 public:
  static constexpr std::size_t capacity = 64 * 1024;

  explicit BufferedWriter(ByteSink& sink);

  // Append directly, then call flushWhenFull().
  std::string& buffer() { return buffer_; }
  void flushWhenFull() {
    if (buffer_.size() >= capacity) flush();
  }
  void append(std::string_view text) {
    buffer_.append(text);
    flushWhenFull();
  }
  WriteStatus flush();
  WriteStatus status() const { return status_; }
  bool stopped() const { return status_ != WriteStatus::ok; }

 private:
  ByteSink& sink_;
  std::string buffer_;
  WriteStatus status_ = WriteStatus::ok;
};

}  // namespace macbatch
