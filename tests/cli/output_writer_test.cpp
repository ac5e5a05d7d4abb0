#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/byte_sink.h"

namespace macbatch {
namespace {

// Records each write; closes after a given number of them.
class CountingSink final : public ByteSink {
 public:
  explicit CountingSink(std::size_t writesBeforeClosing = SIZE_MAX) : open_(writesBeforeClosing) {}
  WriteStatus write(std::string_view bytes) override {
    if (writes.size() == open_) return WriteStatus::closed;
    writes.emplace_back(bytes);
    return WriteStatus::ok;
  }
  std::vector<std::string> writes;

 private:
  std::size_t open_;
};

TEST(BufferedWriter, WritesInBlocksOfItsCapacity) {
  CountingSink sink;
  BufferedWriter writer(sink);
  const std::string line(18, 'x');
  std::size_t total = 0;
  while (total < 5 * BufferedWriter::capacity / 2) {
    writer.append(line);
    total += line.size();
  }
  EXPECT_EQ(sink.writes.size(), 2u);  // the rest waits for a flush
  EXPECT_EQ(writer.flush(), WriteStatus::ok);
  ASSERT_EQ(sink.writes.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_GE(sink.writes[i].size(), BufferedWriter::capacity);
    EXPECT_LT(sink.writes[i].size(), BufferedWriter::capacity + line.size());
  }
  EXPECT_EQ(sink.writes[0].size() + sink.writes[1].size() + sink.writes[2].size(), total);
}

TEST(BufferedWriter, StopsQuietlyOnceTheReaderHasGone) {
  CountingSink sink(1);
  BufferedWriter writer(sink);
  writer.append(std::string(BufferedWriter::capacity, 'a'));
  EXPECT_FALSE(writer.stopped());
  writer.append(std::string(BufferedWriter::capacity, 'b'));
  EXPECT_TRUE(writer.stopped());
  EXPECT_EQ(writer.status(), WriteStatus::closed);
  writer.append("more");
  EXPECT_EQ(writer.flush(), WriteStatus::closed);
  EXPECT_TRUE(writer.buffer().empty());
  EXPECT_EQ(sink.writes.size(), 1u);
}

}  // namespace
}  // namespace macbatch
