// The update against a local server (registry_server.py) that fails the way registry servers do.
// Each failure must leave the copy in use byte for byte, and say which file and why.

#include "update/registry_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/copy_files.h"
#include "update/fetch.h"
#include "update/registry_copies.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

namespace macbatch {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::filesystem::path fixture = MACBATCH_TEST_DATA_DIR "/fixture";

std::string server() {
  const char* address = std::getenv("MACBATCH_TEST_SERVER");
  return address != nullptr ? address : "";
}

struct Recorder final : UpdateObserver {
  std::vector<std::string> retries;
  std::vector<std::string> skips;
  void skipped(std::string_view file, std::string_view why) override {
    skips.push_back(std::string(file) + ": " + std::string(why));
  }
  void retrying(std::string_view file, std::string_view why, std::chrono::seconds) override {
    retries.push_back(std::string(file) + ": " + std::string(why));
  }
};

class RegistryUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server().empty()) << "run under tests/update/registry_server.py";
    std::filesystem::copy(fixture, target());
    inUse_ = std::get<ReadCopy>(readCopy(fixture)).registry;
  }

  std::filesystem::path target() const { return folder_.path() / "registry"; }

  std::variant<UpdateResult, std::string> update(const std::string& scenario, bool force = false,
                                                 const std::string& userAgent = macbatchUserAgent(),
                                                 std::chrono::seconds transferLimit = 600s) {
    UpdateSettings settings;
    settings.target = target();
    settings.source.mirror = server() + "/" + scenario;
    settings.force = force;
    settings.wait = [this](std::chrono::seconds wait) { waits_.push_back(wait); };
    const auto fetcher = makeSystemFetcher({userAgent, 1s, transferLimit});
    return updateRegistry(settings, inUse_, fetcher.get(), recorder_);
  }

  // The organisation that the copy lookups would use names for the address.
  std::string lookupInUse(MacAddress address) const {
    const ChosenCopy copy = chooseCopy({target(), std::nullopt}, [](const std::string&) {});
    const auto found = copy.registry.lookup(address);
    return found ? std::string(found->organisation) : "";
  }

  TempFolder folder_;
  Registry inUse_ = Registry::builtIn();
  std::vector<std::chrono::seconds> waits_;
  Recorder recorder_;
};

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

constexpr MacAddress vendorOne = 0x000001'000000;
constexpr MacAddress tricky = 0x00000A'000000;

TEST_F(RegistryUpdateTest, EachBrokenAnswerKeepsTheCopyInUseAndSaysWhy) {
  const struct {
    const char* scenario;
    const char* message;
  } cases[] = {
      {"down", "HTTP 503 Service Unavailable: Service Unavailable Back soon (3 attempts)"},
      {"nowhere", "HTTP 404"},
      {"unasked304", "oui.csv: the server answered 304 Not Modified to a request that was not conditional"},
      {"empty", "oui.csv: is empty"},
      {"truncated", "oui.csv: "},
      {"stall", "oui.csv: "},
      {"cut", "oui.csv:13: a quoted field is not closed"},
      {"header", "oui.csv: the header is 'Registry,Assignment,Organization,Address', not"},
      {"half", "oui.csv: 6 rows, fewer than 90 % of the 11 rows of the copy in use"},
  };
  const std::string before = TempFolder::read(target() / "oui.csv");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    const auto result = update(c.scenario);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find(c.message), std::string::npos)
        << std::get<std::string>(result);
    EXPECT_EQ(TempFolder::read(target() / "oui.csv"), before);
    EXPECT_EQ(lookupInUse(vendorOne), "Old Vendor 1");
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"registry", "registry.lock"}));
    EXPECT_EQ(namesIn(target()), (std::vector<std::string>{"iab.csv", "mam.csv", "oui.csv", "oui36.csv"}));
  }
}

TEST_F(RegistryUpdateTest, AStallOrACutBodyIsAFailureOfTheTransfer) {
  for (const char* scenario : {"stall", "truncated"}) {
    SCOPED_TRACE(scenario);
    const auto result = update(scenario);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    const std::string& error = std::get<std::string>(result);
    EXPECT_EQ(error.rfind("oui.csv: " + server() + "/" + scenario + "/oui.csv: ", 0), 0u) << error;
    EXPECT_EQ(error.find(": HTTP "), std::string::npos) << error;
  }
  const auto stalled = update("stall");
  EXPECT_NE(std::get<std::string>(stalled).find(stallFailure(1s)), std::string::npos)
      << std::get<std::string>(stalled);
}

// An answer that is not whole, or that never ends, is never taken for a file; the words say which.
TEST_F(RegistryUpdateTest, AnAnswerCutShortSilentOrWithoutEndIsRefused) {
#ifdef _WIN32
  // WinHTTP is not asked to decode, so the bomb arrives as the gzip bytes it is. Wine's WinHTTP ends
  // a chunked body at a closed connection as if whole, so there the row check refuses what is left.
  const std::string bombed = "oui.csv: the header is";
  const std::string chunkedCut = "oui.csv:13: ";
#else
  const std::string bombed = tooLargeFailure();
  const std::string chunkedCut(cutShortFailure);
#endif
  const std::string transfer = "oui.csv: " + server() + "/";
  const struct {
    const char* scenario;
    std::string message;
  } cases[] = {
      {"unframed-cut", "oui.csv:13: the row has 3 of the header's 4 columns: it is cut short"},
      {"chunked-cut", chunkedCut},
      {"truncated", std::string(cutShortFailure)},
      {"silent", stallFailure(1s)},
      {"header-stall", stallFailure(1s)},
      {"stall", stallFailure(1s)},
      {"endless", tooLargeFailure()},
      {"bomb", bombed},
      {"empty-reply", std::string(emptyReplyFailure)},
      {"status-escape", "HTTP 403 Forbidden\\x1B]0;owned\\x07\\x1B[2J"},
  };
  const std::string before = TempFolder::read(target() / "oui.csv");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
#ifdef _WIN32
    // Wine's WinHTTP faults when its wait ends inside the headers.
    if (std::string_view(c.scenario) == "header-stall") continue;
#endif
    const auto result = update(c.scenario);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    const std::string& error = std::get<std::string>(result);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    EXPECT_EQ(TempFolder::read(target() / "oui.csv"), before);
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"registry", "registry.lock"}));
  }
}

TEST_F(RegistryUpdateTest, ATrickleWithShortGapsGoesOn) {
  const auto result = update("trickle");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(tricky), "Acme, Inc. \"Blue\" (Shenzhen), Ltd");
}

// ...but not for ever: the whole answer has a limit of its own, so that a trickle cannot hold the
// update, and every update waiting for its lock, without end.
TEST_F(RegistryUpdateTest, ATrickleIsCutAtTheLimitOfTheWholeAnswer) {
  const auto result = update("trickle", false, macbatchUserAgent(), 1s);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find(tooSlowFailure(1s)), std::string::npos) << std::get<std::string>(result);
  EXPECT_EQ(TempFolder::read(target() / "oui.csv"), TempFolder::read(fixture / "oui.csv"));
}

TEST_F(RegistryUpdateTest, AGoodUpdateSwitchesLookupsAndTheNextOneIsUpToDate) {
  const auto first = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(first)) << std::get<std::string>(first);
  EXPECT_FALSE(std::get<UpdateResult>(first).upToDate);
  EXPECT_EQ(std::get<UpdateResult>(first).files[0].rows, 12u);
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
  EXPECT_EQ(lookupInUse(tricky), "Acme, Inc. \"Blue\" (Shenzhen), Ltd");
  EXPECT_EQ(copyDate(target()), "2026-06-03");  // the server's Last-Modified

  const auto second = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(second)) << std::get<std::string>(second);
  EXPECT_TRUE(std::get<UpdateResult>(second).upToDate);
  for (const FileOutcome& file : std::get<UpdateResult>(second).files)
    EXPECT_TRUE(file.unchanged) << file.file;
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
}

constexpr MacAddress companyId = 0x0AE4B1'000001;

// A CID list that cannot be had fails the update as any other file does, unless the copy in use has
// none: then the update goes on without one.
TEST_F(RegistryUpdateTest, TheCidListIsNeededOnlyWhereTheCopyInUseHasOne) {
  const struct {
    const char* scenario;
    bool inUseHasCids;
    const char* failure;  // empty: the update succeeds
    bool newCopyHasCids;
  } cases[] = {
      {"new", false, "", true},
      {"nocid", false, "", false},
      {"badcid", false, "", false},
      {"new", true, "", true},
      {"nocid", true, "cid.csv: " /* + address */, true},
      {"badcid", true, "cid.csv:3: the registry is 'MA-L', not CID", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + (c.inUseHasCids ? " over a copy with CIDs" : " over one without"));
    std::filesystem::remove_all(target());
    std::filesystem::copy(fixture, target());
    inUse_ = std::get<ReadCopy>(readCopy(fixture)).registry;
    if (c.inUseHasCids) {
      ASSERT_TRUE(std::holds_alternative<UpdateResult>(update("new")));
      inUse_ = std::get<ReadCopy>(readCopy(target())).registry;
      ASSERT_TRUE(inUse_.hasCidList());
    }
    recorder_.skips.clear();
    const auto result = update(c.scenario);
    if (*c.failure != '\0') {
      ASSERT_TRUE(std::holds_alternative<std::string>(result));
      EXPECT_EQ(std::get<std::string>(result).rfind(c.failure, 0), 0u) << std::get<std::string>(result);
    } else {
      ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
      const FileOutcome& cid = std::get<UpdateResult>(result).files[blockFileCount];
      EXPECT_EQ(cid.file, "cid.csv");
      EXPECT_EQ(cid.skipped, !c.newCopyHasCids);
      EXPECT_EQ(recorder_.skips.size(), c.newCopyHasCids ? 0u : 1u);
      if (!recorder_.skips.empty()) {
        const bool named = recorder_.skips[0].find(std::string(c.scenario) == "nocid" ? "HTTP 404" : "cid.csv:3: the registry is 'MA-L', not CID") != std::string::npos;
        EXPECT_TRUE(named) << recorder_.skips[0];
      }
    }
    const Registry now = std::get<ReadCopy>(readCopy(target())).registry;
    EXPECT_EQ(now.hasCidList(), c.newCopyHasCids);
    const auto found = now.lookup(companyId);
    EXPECT_EQ(found.has_value(), c.newCopyHasCids);
    if (found) {
      EXPECT_EQ(found->kind, RegistryKind::cid);
      EXPECT_EQ(found->organisation, "Company ID Holder Inc");
    }
    EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
  }
}

TEST_F(RegistryUpdateTest, AnUpdateKeepsWhatItChangedAndEveryCheckIsDated) {
  const std::string before = "2000-01-01T00:00:00Z";
  const auto first = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(first)) << std::get<std::string>(first);
  const std::vector<RegistryChange>& changes = std::get<UpdateResult>(first).changes;
  const std::array<ChangeCounts, 5> counts = countChanges(changes);
  EXPECT_EQ(counts[0].added, 1u);     // the tricky name at 00:00:0A
  EXPECT_EQ(counts[0].renamed, 10u);  // Old Vendor N became New Vendor N
  EXPECT_EQ(counts[0].withdrawn, 0u);
  EXPECT_EQ(counts[4].added, 2u);  // the CID list, which the copy in use lacked
  const auto kept = copyChanges(target());
  ASSERT_TRUE(std::holds_alternative<std::optional<std::vector<RegistryChange>>>(kept))
      << std::get<std::string>(kept);
  EXPECT_EQ(std::get<std::optional<std::vector<RegistryChange>>>(kept), changes);
  const CopyHistory updated = copyHistory(target());
  EXPECT_GT(updated.lastUpdate, before);
  EXPECT_EQ(updated.lastCheck, updated.lastUpdate);

  // A check that finds nothing new keeps the edition, its changes and its date, and is dated itself.
  std::filesystem::remove(target() / checkedFileName);
  const auto second = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(second)) << std::get<std::string>(second);
  EXPECT_TRUE(std::get<UpdateResult>(second).changes.empty());
  EXPECT_EQ(std::get<std::optional<std::vector<RegistryChange>>>(copyChanges(target())), changes);
  const CopyHistory checked = copyHistory(target());
  EXPECT_EQ(checked.lastUpdate, updated.lastUpdate);
  EXPECT_GE(checked.lastCheck, updated.lastUpdate);

  // A failed check is no check.
  std::filesystem::remove(target() / checkedFileName);
  ASSERT_TRUE(std::holds_alternative<std::string>(update("down")));
  EXPECT_EQ(copyHistory(target()).lastCheck, "");
}

TEST_F(RegistryUpdateTest, WhatAKilledRunLeftADayAgoIsCleanedUpAndARecentOneKept) {
#ifdef _WIN32
  GTEST_SKIP() << "MinGW's runtime cannot set a folder's time";
#endif
  const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(25);
  for (const char* name : {"registry.new-1", "registry.new-2"})
    std::filesystem::create_directory(folder_.path() / name);
  folder_.write("registry.new-1/oui.csv", "MA-L,00");
  std::filesystem::last_write_time(folder_.path() / "registry.new-1", dayAgo);
  const auto result = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"registry", "registry.lock", "registry.new-2"}));
}

TEST_F(RegistryUpdateTest, ACopyBrokenSinceTheLastUpdateIsFetchedWholeNotAskedConditionally) {
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(update("new")));
  const auto edition = std::get<std::optional<std::filesystem::path>>(currentEdition(target()));
  ASSERT_TRUE(edition);
  std::ofstream(*edition / "mam.csv", std::ios::binary)
      << "Registry,Assignment,Organization Name,Organization Address\nMA-M,XYZ,A,B\n";
  ASSERT_TRUE(std::holds_alternative<std::string>(readCopy(target())));
  const auto result = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_FALSE(std::get<UpdateResult>(result).upToDate);
  EXPECT_TRUE(std::holds_alternative<ReadCopy>(readCopy(target())));
}

TEST_F(RegistryUpdateTest, RedirectsAreFollowed) {
  for (const char* scenario : {"redirect", "redirect308"}) {
    SCOPED_TRACE(scenario);
    std::filesystem::remove_all(target());
    const auto result = update(scenario);
    ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
    EXPECT_EQ(lookupInUse(tricky), "Acme, Inc. \"Blue\" (Shenzhen), Ltd");
  }
}

TEST_F(RegistryUpdateTest, BusyAnswersAreRetriedAfterGrowingWaitsThatHonourRetryAfter) {
  const auto busy = update("busy");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(busy)) << std::get<std::string>(busy);
  ASSERT_EQ(recorder_.retries.size(), 5u);  // one 429 for each file, then its content
  EXPECT_EQ(recorder_.retries[0], "oui.csv: HTTP 429 Too Many Requests: Too many requests");
  EXPECT_EQ(waits_, std::vector<std::chrono::seconds>(5, 7s));

  waits_.clear();
  const auto down = update("down");
  ASSERT_TRUE(std::holds_alternative<std::string>(down));
  EXPECT_EQ(waits_, (std::vector<std::chrono::seconds>{5s, 10s}));
}

TEST_F(RegistryUpdateTest, TheServerRefusesAnotherUserAgentAndTheRefusalIsReported) {
  const auto result = update("new", false, "Mozilla/5.0");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find("oui.csv: " + server() + "/new/oui.csv: HTTP 418"),
            std::string::npos)
      << std::get<std::string>(result);
  EXPECT_NE(std::get<std::string>(result).find("Request Rejected"), std::string::npos);
}

TEST_F(RegistryUpdateTest, ForceTakesAFileWithFewRows) {
  const auto result = update("half", true);
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
  EXPECT_EQ(lookupInUse(0x000009'000000), "");
}

TEST_F(RegistryUpdateTest, TheFirstUpdateMakesTheFolder) {
  std::filesystem::remove_all(target());
  const auto result = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
}

TEST_F(RegistryUpdateTest, ALocalFolderIsASourceToo) {
  TempFolder source;
  for (const RegistryFile& file : registryFiles) {
    if (file.kind == RegistryKind::cid) continue;  // the fixture, as Debian's copy, has none
    std::string text = TempFolder::read(fixture / file.name);
    if (file.kind == RegistryKind::maL) text += "MA-L,ABCDEF,\"Folder, (Local) Ltd\",Street\n";
    source.write(file.name, text);
  }
  UpdateSettings settings;
  settings.target = target();
  settings.source.folder = source.path();
  const auto result = updateRegistry(settings, inUse_, nullptr, recorder_);
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(0xABCDEF'000000), "Folder, (Local) Ltd");

  std::filesystem::remove(source.path() / "iab.csv");
  const auto missing = updateRegistry(settings, inUse_, nullptr, recorder_);
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing).rfind("iab.csv: ", 0), 0u) << std::get<std::string>(missing);
}

struct WaitRecorder final : UpdateObserver {
  std::atomic<bool> waited = false;
  void waiting() override { waited = true; }
};

#ifndef _WIN32
// The lock is never taken through a link: one planted where it goes would have the update make or
// lock a file elsewhere.
TEST_F(RegistryUpdateTest, TheLockIsNotTakenThroughALink) {
  const std::filesystem::path elsewhere = folder_.path() / "elsewhere";
  std::filesystem::create_symlink(elsewhere, std::filesystem::path(target()) += ".lock");
  const auto result = update("new");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find("cannot be locked"), std::string::npos) << std::get<std::string>(result);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}
#endif

// One update at a time changes a copy; the others wait on the lock, then find it current.
TEST_F(RegistryUpdateTest, AnUpdateWaitsForTheOneHoldingTheLock) {
  auto held = copy_files::takeUpdateLock(std::filesystem::path(target()) += ".lock", nullptr);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<copy_files::UpdateLock>>(held));
  WaitRecorder waiter;
  std::variant<UpdateResult, std::string> result;
  std::thread second([&] {
    UpdateSettings settings;
    settings.target = target();
    settings.source.mirror = server() + "/new";
    const auto fetcher = makeSystemFetcher({macbatchUserAgent(), 5s});
    result = updateRegistry(settings, inUse_, fetcher.get(), waiter);
  });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!waiter.waited && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(waiter.waited);
  EXPECT_EQ(lookupInUse(vendorOne), "Old Vendor 1");
  std::get<std::unique_ptr<copy_files::UpdateLock>>(held).reset();
  second.join();
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
}

TEST_F(RegistryUpdateTest, FourUpdatesAtOnceAllFinishAndLeaveOneCopy) {
  constexpr int updates = 4;
  std::vector<std::variant<UpdateResult, std::string>> results(updates);
  std::vector<std::thread> threads;
  for (int index = 0; index < updates; ++index) {
    threads.emplace_back([&, index] {
      UpdateSettings settings;
      settings.target = target();
      settings.source.mirror = server() + "/new";
      WaitRecorder observer;
      const auto fetcher = makeSystemFetcher({macbatchUserAgent(), 5s});
      results[index] = updateRegistry(settings, inUse_, fetcher.get(), observer);
    });
  }
  for (std::thread& thread : threads) thread.join();
  int updated = 0;
  for (const auto& result : results) {
    ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
    if (!std::get<UpdateResult>(result).upToDate) ++updated;
  }
  EXPECT_EQ(updated, 1);  // the others waited, then asked conditionally and were told nothing changed
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"registry", "registry.lock"}));
  const std::vector<std::string> left = namesIn(target());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& name) { return name.starts_with("edition-"); }), 1)
      << left.size();
}

// Killed between the two renames of the swap, only the previous folder is left.
TEST_F(RegistryUpdateTest, ASwapCutBetweenItsRenamesLeavesTheOldCopyInUse) {
  std::filesystem::rename(target(), std::filesystem::path(target()) += ".old");
  EXPECT_EQ(lookupInUse(vendorOne), "Old Vendor 1");
  const auto result = update("new");
  ASSERT_TRUE(std::holds_alternative<UpdateResult>(result)) << std::get<std::string>(result);
  EXPECT_EQ(lookupInUse(vendorOne), "New Vendor 1");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target()) += ".old"));
}

TEST(HttpDateTest, ReadsTheOneFormServersSend) {
  const struct {
    const char* text;
    const char* date;  // empty: not a date
  } cases[] = {
      {"Wed, 03 Jun 2026 10:00:00 GMT", "2026-06-03"},
      {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06"},
      {"Sun, 31 Feb 1994 08:49:37 GMT", ""},
      {"Sunday, 06-Nov-94 08:49:37 GMT", ""},
      {"Sun, 06 Nov 1994 08:49:37 CET", ""},
      {"Fri, 31 Dec 9999 23:59:59 GMT", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto time = parseHttpDate(c.text);
    std::string date;
    if (time) {
      const std::chrono::year_month_day day{
          std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(*time))};
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
      date = text;
    }
    EXPECT_EQ(date, c.date) << c.text;
  }
}

TEST(RetryWaitTest, GrowsAndHonoursTheServer) {
  const struct {
    int attempt;
    const char* retryAfter;
    std::chrono::seconds wait;
  } cases[] = {
      {1, "", 5s},
      {2, "", 10s},
      {3, "", 20s},
      {1, "7", 7s},
      {2, "7", 10s},
      {1, "soon", 5s},
      {1, "-3", 5s},
      {1, "100000", 300s},
      {1, "99999999999999999999", 300s},
      {1, "9223372036854775807", 300s},
      {1, "-99999999999999999999", 5s},
      {30, "", 300s},
      {1, "Sun, 06 Nov 1994 08:49:37 GMT", 5s},
      {1, "Fri, 31 Dec 2100 23:59:59 GMT", 300s},
      {1, "Fri, 31 Dec 9999 23:59:59 GMT", 5s},  // beyond what a file time holds: ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(retryWait(c.attempt, 5s, c.retryAfter), c.wait) << c.attempt << " " << c.retryAfter;
  }
}

}  // namespace
}  // namespace macbatch
