#include "files/output_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace macbatch {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

std::string writeAndCommit(const fs::path& target, std::string_view bytes) {
  auto opened = OutputFile::open(target);
  if (std::string* reason = std::get_if<std::string>(&opened)) return *reason;
  OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
  if (!file.write(bytes) || !file.commit()) return file.failure();
  return {};
}

TEST(OutputFile, WithoutACommitTheTargetStaysAsItWas) {
  TempFolder folder;
  const fs::path kept = folder.write("kept.txt", "old contents");
  {
    auto file = std::get<std::unique_ptr<OutputFile>>(OutputFile::open(kept));
    EXPECT_TRUE(file->write("half a list"));
    EXPECT_EQ(TempFolder::read(kept), "old contents");  // nothing shows before the commit
    auto fresh = std::get<std::unique_ptr<OutputFile>>(OutputFile::open(folder.path() / "fresh.txt"));
    EXPECT_TRUE(fresh->write("half a list"));
  }
  EXPECT_EQ(TempFolder::read(kept), "old contents");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.txt"});
}

TEST(OutputFile, NamesThatCannotBeWrittenGiveAReasonAndLeaveNothing) {
  TempFolder folder;
  folder.write("plain-file", "x");
  fs::create_directory(folder.path() / "a-folder");
  for (const fs::path& target :
       {folder.path() / "missing-folder" / "list.txt", folder.path() / "plain-file" / "list.txt",
        folder.path() / "a-folder", folder.path() / "a-folder" / ""}) {
    const auto opened = OutputFile::open(target);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << target;
    EXPECT_FALSE(std::get<std::string>(opened).empty()) << target;
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a-folder", "plain-file"}));
  EXPECT_TRUE(fs::is_empty(folder.path() / "a-folder"));
}

#ifdef _WIN32

TEST(OutputFile, DevicesAreWrittenDirectly) {
  for (const char* device : {"NUL", "nul", "NUL.txt"}) {
    auto opened = OutputFile::open(device);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OutputFile>>(opened)) << std::get<std::string>(opened);
    OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
    EXPECT_TRUE(file.direct()) << device;
    EXPECT_TRUE(file.write("to nowhere"));
    EXPECT_TRUE(file.commit()) << file.failure();
  }
}

TEST(OutputFile, ARegularFileIsReplacedAndANewOneMade) {
  TempFolder folder;
  const fs::path old = folder.write("old.txt", "old contents");
  EXPECT_EQ(writeAndCommit(old, "new"), "");
  EXPECT_EQ(writeAndCommit(folder.path() / "new.txt", "fresh"), "");
  EXPECT_EQ(TempFolder::read(old), "new");
  EXPECT_EQ(TempFolder::read(folder.path() / "new.txt"), "fresh");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"new.txt", "old.txt"}));
}

#else

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

struct Outcome {
  fs::file_type type;
  mode_t mode;
  std::string contents;
};

Outcome outcomeAt(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {fs::file_type::not_found, 0, {}};
  const fs::file_type type = fs::symlink_status(path).type();
  return {type, static_cast<mode_t>(info.st_mode & 07777),
          type == fs::file_type::regular ? TempFolder::read(path) : std::string()};
}

// Each kind of target, what it is afterwards, and what the folder holds then: never a temporary file.
TEST(OutputFile, EachKindOfTargetKeepsItsKindAndMode) {
  const std::string bytes = "00:11:22:33:44:55\n";
  const std::string longName = std::string(250, 'n');
  struct Case {
    std::string what;
    std::function<fs::path(const TempFolder&)> prepare;  // the name to write
    std::string checked;                                 // a name in the folder to look at afterwards
    mode_t mode;  // of the regular file that holds the bytes
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a new name",
       [](const TempFolder& f) { return f.path() / "new.txt"; },
       "new.txt",
       static_cast<mode_t>(0666 & ~currentUmask()),
       {"new.txt"}},
      {"a private file",
       [](const TempFolder& f) {
         const fs::path file = f.write("private.txt", "old secret contents");
         ::chmod(file.c_str(), 0600);
         return file;
       },
       "private.txt",
       0600,
       {"private.txt"}},
      {"an odd mode",
       [](const TempFolder& f) {
         const fs::path file = f.write("odd.txt", "old");
         ::chmod(file.c_str(), 0741);
         return file;
       },
       "odd.txt",
       0741,
       {"odd.txt"}},
      {"a link to a private file, whose target gets the bytes",
       [](const TempFolder& f) {
         const fs::path file = f.write("real.txt", "old");
         ::chmod(file.c_str(), 0600);
         fs::create_symlink("real.txt", f.path() / "link.txt");
         return f.path() / "link.txt";
       },
       "real.txt",
       0600,
       {"link.txt", "real.txt"}},
      {"a link through a link into a folder",
       [](const TempFolder& f) {
         fs::create_directory(f.path() / "inner");
         f.write("inner/real.txt", "old");
         fs::create_symlink("inner/real.txt", f.path() / "first");
         fs::create_symlink(f.path() / "first", f.path() / "second");
         return f.path() / "second";
       },
       "inner/real.txt",
       static_cast<mode_t>(0666 & ~currentUmask()),
       {"first", "inner", "second"}},
      {"a dangling link, whose target is made",
       [](const TempFolder& f) {
         fs::create_symlink("made.txt", f.path() / "dangling.txt");
         return f.path() / "dangling.txt";
       },
       "made.txt",
       static_cast<mode_t>(0666 & ~currentUmask()),
       {"dangling.txt", "made.txt"}},
      {"a name of 250 bytes",
       [&](const TempFolder& f) { return f.write(longName, "old"); },
       longName,
       static_cast<mode_t>(0666 & ~currentUmask()),
       {longName}},
      {"a name of 255 bytes",
       [](const TempFolder& f) { return f.path() / std::string(255, 'm'); },
       std::string(255, 'm'),
       static_cast<mode_t>(0666 & ~currentUmask()),
       {std::string(255, 'm')}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path target = c.prepare(folder);
    const bool link = fs::is_symlink(fs::symlink_status(target));
    EXPECT_EQ(writeAndCommit(target, bytes), "") << c.what;
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), link) << c.what;
    const Outcome outcome = outcomeAt(folder.path() / c.checked);
    EXPECT_EQ(outcome.type, fs::file_type::regular) << c.what;
    EXPECT_EQ(outcome.mode, c.mode) << c.what << std::oct << ": " << outcome.mode;
    EXPECT_EQ(outcome.contents, bytes) << c.what;
    EXPECT_EQ(folder.names(), c.names) << c.what;
  }
}

TEST(OutputFile, APipeWithAReaderGetsTheBytesAndStaysAPipe) {
  TempFolder folder;
  const fs::path pipe = folder.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = TempFolder::read(pipe); });
  EXPECT_EQ(writeAndCommit(pipe, "through the pipe\n"), "");
  reader.join();
  EXPECT_EQ(received, "through the pipe\n");
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"pipe"});
}

TEST(OutputFile, ADeviceIsWrittenAndStaysADevice) {
  // A null device of the test's own, never the system's: a faulty build would replace it.
  TempFolder folder;
  const fs::path device = folder.path() / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
  auto opened = OutputFile::open(device);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OutputFile>>(opened)) << std::get<std::string>(opened);
  OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
  EXPECT_TRUE(file.direct());
  EXPECT_TRUE(file.write("to nowhere"));
  EXPECT_TRUE(file.commit()) << file.failure();
  EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"null"});
}

#endif

}  // namespace
}  // namespace macbatch
