/*
 * Drives the built program and a fatal-report probe as child processes and checks them through
 * their windows and the clipboard. Controls are found by dialog ID from their Control index, and
 * text is read with timed sends so a hung child fails a check rather than stalling the test. Batch
 * and copy tests poll labels against 20-second deadlines, and ClipboardHolder keeps the clipboard
 * open from another thread so copies meet a busy clipboard. The fixture starts the child with
 * "theirs" on the clipboard and closes it in TearDown, expecting exit code zero.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "clipboard_holder.h"
#include "clipboard_reader.h"
#include "core/platform.h"
#include "win32/clipboard.h"
#include "win32/wide_text.h"
#include "window/controls.h"

namespace macbatch::win32 {
namespace {

using testing::ChildProcess;

// Paths of the programs next to this one, from the build.
const std::wstring programPath = toWide(MACBATCH_PROGRAM_PATH);
const std::wstring probePath = toWide(MACBATCH_FATAL_PROBE_PATH);
const std::wstring windowTitle = toWide(mainWindowTitle);

// IDs run from 1001 in indexOf order, so the control at index 2 has ID 1003.
HWND controlOf(HWND window, Control control) {
  return GetDlgItem(window, 1001 + static_cast<int>(indexOf(control)));
}

struct CloseRequest {
  const char* name;
  void (*send)(HWND window);
};

TEST(ProgramTest, EveryCloseEndsTheProgramWithZero) {
  const CloseRequest requests[] = {
      {"Esc in the output box",
       [](HWND window) { PostMessageW(controlOf(window, Control::编辑框2), WM_KEYDOWN, VK_ESCAPE, 1); }},
      {"close button", [](HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const CloseRequest& request : requests) {
    SCOPED_TRACE(request.name);
    const std::optional<ChildProcess> child = testing::startChild(programPath);
    ASSERT_TRUE(child.has_value());
    HWND window = testing::waitForWindow(*child, windowTitle);
    ASSERT_TRUE(window);
    request.send(window);
    EXPECT_EQ(testing::waitForExit(*child), 0u);
  }
}

std::wstring controlText(HWND control) {
  wchar_t text[128] = {};
  DWORD_PTR ignored;
  // The 5-second timeout keeps a hung child from blocking the test; on timeout or failure the
  // zeroed buffer gives an empty string.
  SendMessageTimeoutW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &ignored);
  return text;
}

TEST(ProgramTest, EscDuringABatchOfTheLargestCountEndsTheProgramWithZero) {
  const std::optional<ChildProcess> child = testing::startChild(programPath);
  ASSERT_TRUE(child.has_value());
  HWND window = testing::waitForWindow(*child, windowTitle);
  ASSERT_TRUE(window);
  // The largest int as the count means the batch is still running when Esc arrives.
  SendMessageW(controlOf(window, Control::编辑框3), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2147483647"));
  PostMessageW(controlOf(window, Control::按钮5), BM_CLICK, 0, 0);

  // Polled, not waited for: the batch has begun once the count goes up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // If the count passes 3 between two polls, this runs to the deadline, and the prefix check below
  // still accepts any count.
  while (controlText(controlOf(window, Control::透明标签3)) != L"当前生成个数：3" &&
         std::chrono::steady_clock::now() < deadline) {
    Sleep(5);
  }
  // The prefix is the label's 7 wide characters before the number.
  ASSERT_EQ(controlText(controlOf(window, Control::透明标签3)).substr(0, 7), L"当前生成个数：");
  PostMessageW(controlOf(window, Control::编辑框2), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(testing::waitForExit(*child), 0u);
}

// Polls the child's control until it shows `text`; gives the last text seen.
std::wstring waitForText(HWND control, const std::wstring& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::wstring seen = controlText(control);
  // Reads once before sleeping, so text already shown returns at once.
  while (seen != text && std::chrono::steady_clock::now() < deadline) {
    Sleep(5);
    seen = controlText(control);
  }
  return seen;
}

// The program with "mine" in its output box, and "theirs" on the clipboard.
class CopyWhileHeldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(copyToClipboard("theirs"), CopyResult::copied);
    child_ = testing::startChild(programPath);
    ASSERT_TRUE(child_.has_value());
    window_ = testing::waitForWindow(*child_, windowTitle);
    ASSERT_TRUE(window_);
    SendMessageW(control(Control::编辑框2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"mine"));
  }

  void TearDown() override {
    // SetUp may have failed before a child existed, and then there is nothing to close.
    if (!child_) return;
    if (window_) PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(testing::waitForExit(*child_), 0u);
  }

  HWND control(Control which) const { return controlOf(window_, which); }

  static std::string clipboardText() {
    const auto plain = testing::readClipboardItem(CF_TEXT);
    // The bytes include the item's terminating zero, which is why the expectations append one.
    return plain ? plain->bytes : "(none)";
  }

  std::optional<ChildProcess> child_;
  HWND window_ = nullptr;
};

TEST_F(CopyWhileHeldTest, AShortHoldIsWaitedOut) {
  {
    // 300 ms is short enough for the copy's waiting to outlast the hold.
    testing::ClipboardHolder holder(300);
    ASSERT_TRUE(holder.gotIt());
    PostMessageW(control(Control::按钮3), BM_CLICK, 0, 0);
    // The label changes only after the copy succeeds, which shows the hold was waited out.
    EXPECT_EQ(waitForText(control(Control::透明标签3), L"已复制MAC地址共：0个"), L"已复制MAC地址共：0个");
  }
  EXPECT_EQ(clipboardText(), std::string("mine") + '\0');
}

TEST_F(CopyWhileHeldTest, ALongHoldIsReportedWhileTheWindowGoesOnAnswering) {
  const std::wstring failure = L"复制失败：剪贴板被占用";
  {
    // 8 seconds outlasts the copy's attempts, so it gives up while the hold continues.
    testing::ClipboardHolder holder(8000);
    ASSERT_TRUE(holder.gotIt());
    PostMessageW(control(Control::按钮3), BM_CLICK, 0, 0);
    // Taken while the copy waits between its attempts, and run there.
    PostMessageW(control(Control::单选框2), BM_CLICK, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The edit box turning enabled shows the radio click ran during the copy's wait.
    while (!IsWindowEnabled(control(Control::分割编辑框)) && std::chrono::steady_clock::now() < deadline) {
      Sleep(5);
    }
    ASSERT_TRUE(IsWindowEnabled(control(Control::分割编辑框)));
    EXPECT_EQ(controlText(control(Control::透明标签3)), L"MAC批量生成") << "the copy had not yet given up";

    EXPECT_EQ(waitForText(control(Control::透明标签3), failure), failure);
    // Until the holder releases, each WM_NULL must be answered within 5 seconds, showing the
    // message loop was not blocked by the failed copy.
    while (holder.holds()) {
      DWORD_PTR ignored;
      ASSERT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored));
      Sleep(50);
    }
  }
  // A failed copy leaves the earlier clipboard text untouched.
  EXPECT_EQ(clipboardText(), std::string("theirs") + '\0');
  EXPECT_EQ(controlText(control(Control::透明标签3)), failure);
}

TEST(ProgramTest, FatalReportShowsItsBoxBlocksClicksAndEndsWithMinusOne) {
  const std::optional<ChildProcess> child = testing::startChild(probePath);
  ASSERT_TRUE(child.has_value());
  HWND box = testing::waitForWindow(*child, L"错误");
  ASSERT_TRUE(box);

  // The message text is the box's static control.
  wchar_t text[512] = {};
  // 0xFFFF is the ID of the message box's text control.
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  EXPECT_EQ(toUtf8(text), fatalReportText(FatalReport{std::nullopt, "载入启动窗口失败"}));
  EXPECT_TRUE(GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE);
  // No owner window means the box does not depend on the probe's window.
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);

  // The probe's window is still there, but its click no longer runs the command.
  HWND window = testing::waitForWindow(*child, windowTitle);
  ASSERT_TRUE(window);
  DWORD_PTR ignored;
  // SMTO_BLOCK waits for the click to be handled before the label is read.
  SendMessageTimeoutW(controlOf(window, Control::按钮5), BM_CLICK, 0, 0, SMTO_BLOCK, 5000, &ignored);
  wchar_t status[64] = {};
  GetWindowTextW(controlOf(window, Control::透明标签3), status, 64);
  EXPECT_EQ(toUtf8(status), "MAC批量生成");

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  // The probe ends with -1, which GetExitCodeProcess gives as 0xFFFFFFFF.
  EXPECT_EQ(testing::waitForExit(*child), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace macbatch::win32
