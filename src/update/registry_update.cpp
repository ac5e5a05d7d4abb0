#include "update/registry_update.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/iso_date.h"
#include "core/quoted_text.h"
#include "files/file_path.h"
#include "update/copy_files.h"
#include "update/registry_copies.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

namespace macbatch {
namespace {

// Beside the four files: the address each came from and its ETag and Last-Modified, for the next
// update to ask conditionally.
constexpr std::string_view validatorsName = "validators.txt";

struct Validators {
  std::string url;
  std::string etag;
  std::string lastModified;
};

using ValidatorTable = std::map<std::string, Validators, std::less<>>;

// The text of a regular file; nullopt for a missing one, a pipe, a device or one that cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  auto opened = copy_files::openRegularFile(path);
  if (!std::holds_alternative<std::unique_ptr<copy_files::OpenFile>>(opened)) return std::nullopt;
  auto read = std::get<std::unique_ptr<copy_files::OpenFile>>(opened)->readAll(largestRegistryFile);
  if (!std::holds_alternative<copy_files::FileText>(read)) return std::nullopt;
  return std::move(std::get<copy_files::FileText>(read).text);
}

std::string withoutTabs(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

ValidatorTable readValidators(const std::filesystem::path& folder) {
  ValidatorTable table;
  const std::optional<std::string> text = readFile(folder / validatorsName);
  if (!text) return table;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    fields.resize(4);
    table[fields[0]] = {fields[1], fields[2], fields[3]};
  }
  return table;
}

std::string writeValidators(const ValidatorTable& table) {
  std::string text;
  for (const auto& [file, validators] : table) {
    text += file + '\t' + withoutTabs(validators.url) + '\t' + withoutTabs(validators.etag) + '\t' +
            withoutTabs(validators.lastModified) + '\n';
  }
  return text;
}

// The reason phrase and the start of the body, tags dropped: what a refusal page says.
std::string serverWords(const FetchResponse& response) {
  std::string words = escapedText(response.reason);
  std::string excerpt;
  bool inTag = false;
  for (const char c : response.body) {
    if (excerpt.size() >= 160) break;
    if (c == '<') inTag = true;
    if (!inTag || c == '<') {
      const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<';
      if (space) {
        if (!excerpt.empty() && excerpt.back() != ' ') excerpt += ' ';
      } else {
        excerpt += (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) ? c : '?';
      }
    }
    if (c == '>') inTag = false;
  }
  while (!excerpt.empty() && excerpt.back() == ' ') excerpt.pop_back();
  if (!excerpt.empty() && excerpt != words) words += words.empty() ? excerpt : ": " + excerpt;
  return words;
}

std::string describeAnswer(const FetchResponse& response) {
  std::string text = "HTTP " + std::to_string(response.status);
  const std::string words = serverWords(response);
  if (!words.empty()) text += " " + words;
  return text;
}

bool worthRetrying(long status) { return status == 429 || (status >= 500 && status <= 599); }

std::string addressIn(const std::string& mirror, std::string_view file) {
  return mirror.ends_with('/') ? mirror + std::string(file) : mirror + "/" + std::string(file);
}

struct Fetched {
  std::string text;
  bool unchanged = false;
  Validators validators;
  std::optional<std::filesystem::file_time_type> modified;
};

std::optional<std::filesystem::file_time_type> modifiedTime(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

std::variant<Fetched, std::string> fetchFile(const UpdateSettings& settings, Fetcher& fetcher,
                                             const RegistryFile& file, const std::string& url,
                                             const std::optional<std::string>& previous,
                                             const ValidatorTable& validators, UpdateObserver& observer) {
  const std::string name(file.name);
  FetchRequest request{url, {}, {}};
  // Only what the copy in use holds may be asked for conditionally: a 304 then means that copy.
  const Validators* asked = nullptr;
  if (const auto known = validators.find(file.name);
      previous && known != validators.end() && known->second.url == url &&
      !(known->second.etag.empty() && known->second.lastModified.empty())) {
    asked = &known->second;
    request.ifNoneMatch = asked->etag;
    request.ifModifiedSince = asked->lastModified;
  }
  const ProgressReport progress = [&](const FetchProgress& now) { observer.progressed(file.name, now); };
  for (int attempt = 1;; ++attempt) {
    FetchResult got = fetcher.get(request, progress);
    if (const auto* failure = std::get_if<std::string>(&got)) return name + ": " + url + ": " + *failure;
    FetchResponse& response = std::get<FetchResponse>(got);
    if (worthRetrying(response.status) && attempt < settings.attempts) {
      const std::chrono::seconds wait = retryWait(attempt, settings.firstWait, response.retryAfter);
      observer.retrying(file.name, describeAnswer(response), wait);
      if (settings.wait) settings.wait(wait);
      continue;
    }
    if (response.status == 304) {
      if (asked == nullptr) {
        return name + ": the server answered 304 Not Modified to a request that was not conditional";
      }
      return Fetched{*previous, true, *asked, std::nullopt};
    }
    if (response.status != 200) {
      std::string error = name + ": " + url + ": " + describeAnswer(response);
      if (attempt > 1) error += " (" + std::to_string(attempt) + " attempts)";
      return error;
    }
    const auto modified = parseHttpDate(response.lastModified);
    return Fetched{std::move(response.body), false, {url, response.etag, response.lastModified}, modified};
  }
}

std::variant<Fetched, std::string> copyFile(const std::filesystem::path& folder, const RegistryFile& file,
                                            const std::optional<std::string>& previous) {
  const std::filesystem::path path = folder / file.name;
  std::optional<std::string> text = readFile(path);
  if (!text) return std::string(file.name) + ": " + shownPath(path) + " cannot be read";
  const bool unchanged = previous == text;
  return Fetched{std::move(*text), unchanged, {}, modifiedTime(path)};
}

// Before any download: the edition is written into the copy's folder, which the lock beside it
// does not prove writable.
std::optional<std::string> cannotWriteInto(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return shownPath(folder) + ": cannot be made (" + error.message() + ")";
  const std::filesystem::path probe = folder / ".write-probe";
  std::filesystem::remove(probe, error);
  if (!std::filesystem::create_directory(probe, error) || error) {
    return shownPath(folder) + ": cannot be written (" + (error ? error.message() : "a probe is in the way") + ")";
  }
  std::filesystem::remove(probe, error);
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::file_time_type> parseHttpDate(std::string_view text) {
  constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char weekday[4] = {};
  char month[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  char zone[4] = {};
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%3[A-Za-z], %d %3s %d %d:%d:%d %3s", weekday, &day, month, &year, &hour,
                  &minute, &second, zone) != 8 ||
      std::string_view(zone) != "GMT") {
    return std::nullopt;
  }
  const std::size_t monthAt = months.find(month);
  if (monthAt == std::string_view::npos || monthAt % 3 != 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(monthAt / 3 + 1),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // The file clock counts nanoseconds in 64 bits: a few centuries either side of now.
  if (!date.ok() || year < 1970 || year > 2200 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
      minute < 0 || second < 0) {
    return std::nullopt;
  }
  const auto time = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                    std::chrono::seconds(second);
  return std::filesystem::file_time_type::clock::from_sys(time);
}

std::chrono::seconds retryWait(int attempt, std::chrono::seconds firstWait, std::string_view retryAfter) {
  constexpr std::chrono::seconds longest{300};
  std::chrono::seconds wait = firstWait * (1 << std::min(attempt - 1, 8));
  long long asked = 0;
  const auto error = std::from_chars(retryAfter.data(), retryAfter.data() + retryAfter.size(), asked).ec;
  // A number of seconds is digits only; past what a long long holds it is simply long.
  const bool allDigits = !retryAfter.empty() && retryAfter.find_first_not_of("0123456789") == std::string_view::npos;
  if (error == std::errc::result_out_of_range && allDigits) {
    wait = longest;
  } else if (error == std::errc() && allDigits && asked > 0) {
    wait = std::max(wait, std::chrono::seconds(std::min<long long>(asked, longest.count())));
  } else if (const auto until = parseHttpDate(retryAfter)) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        *until - std::filesystem::file_time_type::clock::now());
    wait = std::max(wait, std::min(left, longest));
  }
  return std::min(wait, longest);
}

std::variant<UpdateResult, std::string> updateRegistry(const UpdateSettings& settings, const Registry& inUse,
                                                       Fetcher* fetcher, UpdateObserver& observer) {
  // Taken before the download, so that a folder that cannot be written is found at once.
  const std::filesystem::path lockFile = std::filesystem::path(settings.target) += ".lock";
  std::error_code error;
  std::filesystem::create_directories(settings.target.parent_path(), error);
  if (error) return shownPath(settings.target.parent_path()) + ": cannot be made (" + error.message() + ")";
  auto locked = copy_files::takeUpdateLock(lockFile, [&] { observer.waiting(); });
  if (auto* cause = std::get_if<std::string>(&locked)) return shownPath(lockFile) + ": cannot be locked (" + *cause + ")";
  recoverCopyFolder(settings.target);
  if (auto refused = cannotWriteInto(settings.target)) return std::move(*refused);
  // A copy that cannot be read is fetched whole: a 304 would keep it broken for good.
  const auto current = currentEdition(settings.target);
  const auto* edition = std::get_if<std::optional<std::filesystem::path>>(&current);
  const auto readable = readCopy(settings.target);
  const std::optional<std::filesystem::path> inUseFolder =
      edition != nullptr && *edition && std::holds_alternative<ReadCopy>(readable) ? *edition : std::nullopt;
  // A copy of an earlier version, whose index this one does not read, is written again with one.
  const bool indexed = inUseFolder && std::get<ReadCopy>(readable).indexed;
  const ValidatorTable oldValidators = inUseFolder ? readValidators(*inUseFolder) : ValidatorTable{};
  ValidatorTable newValidators;
  std::vector<NamedText> files;
  UpdateResult result;
  result.upToDate = true;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const RegistryFile& file = registryFiles[index];
    const std::optional<std::string> previous =
        inUseFolder ? readFile(*inUseFolder / file.name) : std::optional<std::string>();
    std::variant<Fetched, std::string> got;
    if (settings.source.folder) {
      observer.starting(file.name, shownPath(*settings.source.folder / file.name));
      got = copyFile(*settings.source.folder, file, previous);
    } else {
      const std::string url = settings.source.mirror ? addressIn(*settings.source.mirror, file.name)
                                                     : std::string(file.ieeeAddress);
      observer.starting(file.name, escapedText(url));
      if (fetcher == nullptr) return std::string(file.name) + ": no way to fetch " + url;
      got = fetchFile(settings, *fetcher, file, url, previous, oldValidators, observer);
    }
    std::variant<CheckedFile, std::string> checked = std::string();
    if (auto* error = std::get_if<std::string>(&got)) {
      checked = std::move(*error);
    } else {
      checked = checkRegistryFile(std::get<Fetched>(got).text, file, inUse.size(file.kind), settings.force);
    }
    FileOutcome& outcome = result.files[index];
    if (auto* error = std::get_if<std::string>(&checked)) {
      if (file.kind != RegistryKind::cid || inUse.hasCidList()) return std::move(*error);
      outcome = {file.name, !previous, true, 0, 0};
      observer.skipped(file.name, *error);
      result.upToDate = result.upToDate && outcome.unchanged;
      continue;
    }
    Fetched& fetched = std::get<Fetched>(got);
    outcome = {file.name, fetched.unchanged, false, fetched.text.size(), std::get<CheckedFile>(checked).rows};
    observer.finished(outcome);
    result.upToDate = result.upToDate && fetched.unchanged;
    if (!fetched.validators.url.empty()) newValidators[std::string(file.name)] = fetched.validators;
    if (fetched.unchanged && inUseFolder) fetched.modified = modifiedTime(*inUseFolder / file.name);
    files.push_back({std::string(file.name), std::move(fetched.text), fetched.modified});
  }
  const std::string now = isoTimestamp(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  // The check is kept even when its record cannot be: the copy itself is sound.
  if (result.upToDate && indexed) {
    recordCheck(settings.target, now);
    return result;
  }
  std::array<Registry::FileText, blockFileCount> named;
  for (std::size_t index = 0; index < named.size(); ++index) named[index] = {files[index].name, files[index].text};
  const std::optional<Registry::FileText> cid =
      files.size() > blockFileCount
          ? std::optional(Registry::FileText{files[blockFileCount].name, files[blockFileCount].text})
          : std::nullopt;
  auto checked = Registry::fromFiles(named, cid);
  if (auto* error = std::get_if<RegistryError>(&checked)) return describeRegistryError(*error);
  const Registry& fresh = std::get<Registry>(checked);
  std::array<std::string_view, registryFiles.size()> texts{};
  for (std::size_t index = 0; index < files.size(); ++index) texts[index] = files[index].text;
  const std::string indexBytes = copyIndex(texts, fresh);
  files.push_back({std::string(copyIndexName), indexBytes, std::nullopt});
  files.push_back({std::string(validatorsName), writeValidators(newValidators), std::nullopt});
  if (result.upToDate) {
    // Written again only for its index: the changes and the date are still those of the update that
    // brought the files.
    for (const std::string_view name : {changesFileName, updatedFileName}) {
      if (std::optional<std::string> kept = readFile(*inUseFolder / name))
        files.push_back({std::string(name), std::move(*kept), std::nullopt});
    }
  } else {
    result.changes = compareRegistries(inUse, fresh);
    files.push_back({std::string(changesFileName), changesFileText(result.changes), std::nullopt});
    files.push_back({std::string(updatedFileName), now + "\n", std::nullopt});
  }
  auto added = addEdition(settings.target, files);
  if (auto* failure = std::get_if<std::string>(&added)) return std::move(*failure);
  recordCheck(settings.target, now);
  return result;
}

}  // namespace macbatch
