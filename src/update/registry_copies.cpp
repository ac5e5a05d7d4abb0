#include "update/registry_copies.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "core/iso_date.h"
#include "files/file_path.h"
#include "update/copy_files.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

namespace macbatch {
namespace {

std::string dateText(std::filesystem::file_time_type stamp) {
  return isoDate(std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(stamp)));
}

std::string fileDate(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type stamp = std::filesystem::last_write_time(path, error);
  return error ? std::string() : dateText(stamp);
}

constexpr std::size_t fileCount = registryFiles.size();

bool isThere(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

struct OpenEdition {
  std::array<std::unique_ptr<copy_files::OpenFile>, fileCount> files;  // none for a CID list it lacks
  std::unique_ptr<copy_files::OpenFile> index;  // none where the update wrote none
};

// Every file opened before any is read: once open, an update that removes the edition takes none away.
std::variant<OpenEdition, std::string> openEdition(const std::filesystem::path& edition) {
  OpenEdition opened;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const std::filesystem::path path = edition / registryFiles[index].name;
    // A CID list that is there but cannot be read is an error like any other file's.
    if (registryFiles[index].kind == RegistryKind::cid && !isThere(path)) continue;
    auto file = copy_files::openRegularFile(path);
    if (auto* reason = std::get_if<std::string>(&file)) return shownPath(path) + ": " + *reason;
    opened.files[index] = std::move(std::get<std::unique_ptr<copy_files::OpenFile>>(file));
  }
  auto index = copy_files::openRegularFile(edition / copyIndexName);
  if (auto* file = std::get_if<std::unique_ptr<copy_files::OpenFile>>(&index)) opened.index = std::move(*file);
  return opened;
}

using Sizes = std::array<std::uint64_t, fileCount>;

// The index's last bytes are the sizes of the files it was made from.
std::optional<Registry> fromCopyIndex(copy_files::OpenFile& file, const Sizes& sizes) {
  auto read = file.readAll(largestRegistryFile);
  auto* index = std::get_if<copy_files::FileText>(&read);
  if (index == nullptr || index->text.size() < sizeof(Sizes)) return std::nullopt;
  Sizes indexed{};
  std::memcpy(indexed.data(), index->text.data() + index->text.size() - sizeof indexed, sizeof indexed);
  if (indexed != sizes) return std::nullopt;  // a file changed since the update: its text rules
  index->text.resize(index->text.size() - sizeof indexed);
  return Registry::fromIndex(std::move(index->text));
}

std::variant<ReadCopy, std::string> readEdition(const std::filesystem::path& edition, OpenEdition& opened) {
  std::array<std::string, fileCount> names;
  std::array<std::string, fileCount> dates;
  Sizes sizes{};
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    names[index] = shownPath(edition / registryFiles[index].name);
    if (!opened.files[index]) continue;
    auto stamp = opened.files[index]->stamp();
    if (auto* reason = std::get_if<std::string>(&stamp)) return names[index] + ": " + *reason;
    sizes[index] = std::get<copy_files::FileStamp>(stamp).size;
    dates[index] = dateText(std::get<copy_files::FileStamp>(stamp).modified);
  }
  if (opened.index) {
    if (auto registry = fromCopyIndex(*opened.index, sizes)) return ReadCopy{std::move(*registry), dates, true};
  }
  std::array<std::string, fileCount> texts;
  std::array<Registry::FileText, blockFileCount> named;
  std::optional<Registry::FileText> cid;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    if (!opened.files[index]) continue;
    auto read = opened.files[index]->readAll(largestRegistryFile);
    if (auto* reason = std::get_if<std::string>(&read)) return names[index] + ": " + *reason;
    texts[index] = std::move(std::get<copy_files::FileText>(read).text);
    if (index < blockFileCount) {
      named[index] = {names[index], texts[index]};
    } else {
      cid = Registry::FileText{names[index], texts[index]};
    }
  }
  auto parsed = Registry::fromFiles(named, cid);
  if (auto* error = std::get_if<RegistryError>(&parsed)) return describeRegistryError(*error);
  return ReadCopy{std::move(std::get<Registry>(parsed)), dates};
}

std::optional<ChosenCopy> chosen(CopyKind kind, const std::filesystem::path& folder,
                                 const std::function<void(const std::string&)>& warn) {
  auto read = readCopy(folder);
  if (const auto* error = std::get_if<std::string>(&read)) {
    warn("the " + std::string(copyKindName(kind)) + " registry copy in " + shownPath(folder) + " cannot be read (" +
         *error + "); using the next one");
    return std::nullopt;
  }
  ReadCopy& copy = std::get<ReadCopy>(read);
  return ChosenCopy{kind, folder, std::move(copy.registry), std::move(copy.dates)};
}

}  // namespace

std::string_view copyKindName(CopyKind kind) {
  switch (kind) {
    case CopyKind::given:
      return "given by --registry";
    case CopyKind::updated:
      return "updated";
    case CopyKind::system:
      return "system";
    case CopyKind::builtIn:
      return "built-in";
  }
  return "";
}

std::string copyDate(const std::filesystem::path& folder) {
  const auto current = currentEdition(folder);
  const auto* edition = std::get_if<std::optional<std::filesystem::path>>(&current);
  const std::filesystem::path from = edition != nullptr && *edition ? **edition : folder;
  std::string newest;
  for (const RegistryFile& file : registryFiles) newest = std::max(newest, fileDate(from / file.name));
  return newest;
}

namespace {

// A small file of the copy: nullopt when it is missing; the error when it cannot be read.
std::variant<std::optional<std::string>, std::string> readSmallFile(const std::filesystem::path& path,
                                                                   std::size_t limit) {
  if (!isThere(path)) return std::optional<std::string>();
  auto opened = copy_files::openRegularFile(path);
  if (auto* reason = std::get_if<std::string>(&opened)) return shownPath(path) + ": " + *reason;
  auto read = std::get<std::unique_ptr<copy_files::OpenFile>>(opened)->readAll(limit);
  if (auto* reason = std::get_if<std::string>(&read)) return shownPath(path) + ": " + *reason;
  return std::optional(std::move(std::get<copy_files::FileText>(read).text));
}

std::string timestampIn(const std::filesystem::path& path) {
  constexpr std::size_t longestTimestamp = 64;
  auto read = readSmallFile(path, longestTimestamp);
  auto* text = std::get_if<std::optional<std::string>>(&read);
  if (text == nullptr || !*text) return {};
  std::string stamp = std::move(**text);
  while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r')) stamp.pop_back();
  return stamp;
}

}  // namespace

CopyHistory copyHistory(const std::filesystem::path& folder) {
  CopyHistory history;
  history.lastCheck = timestampIn(folder / checkedFileName);
  const auto current = currentEdition(folder);
  if (const auto* edition = std::get_if<std::optional<std::filesystem::path>>(&current); edition && *edition)
    history.lastUpdate = timestampIn(**edition / updatedFileName);
  return history;
}

std::variant<std::optional<std::vector<RegistryChange>>, std::string> copyChanges(const std::filesystem::path& folder) {
  // As readCopy: an update may switch editions between the pointer and the file.
  constexpr int attempts = 5;
  for (int attempt = 1;; ++attempt) {
    auto current = currentEdition(folder);
    if (auto* error = std::get_if<std::string>(&current)) return std::move(*error);
    const auto& edition = std::get<std::optional<std::filesystem::path>>(current);
    if (!edition) return std::optional<std::vector<RegistryChange>>();
    const std::filesystem::path path = *edition / changesFileName;
    auto read = readSmallFile(path, largestRegistryFile);
    if (attempt < attempts && currentEdition(folder) != current) continue;
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    const auto& text = std::get<std::optional<std::string>>(read);
    if (!text) return std::optional<std::vector<RegistryChange>>();
    auto parsed = parseChangesFile(*text);
    if (auto* error = std::get_if<std::string>(&parsed)) return shownPath(path) + ": " + *error;
    return std::optional(std::get<std::vector<RegistryChange>>(std::move(parsed)));
  }
}

namespace {

// Reads the edition in use of the copy in `folder` with `read(edition, files)`, every file opened
// before any is read: once open, an update that removes the edition takes none away. An update may
// switch editions, and remove the one before, between reading the pointer and opening the files;
// the pointer then names another edition, which is read instead.
template <class Result, class Read>
std::variant<Result, std::string> readOpenEdition(const std::filesystem::path& folder, Read read) {
  constexpr int attempts = 5;
  for (int attempt = 1;; ++attempt) {
    auto current = currentEdition(folder);
    if (auto* error = std::get_if<std::string>(&current)) return std::move(*error);
    const std::filesystem::path edition = std::get<std::optional<std::filesystem::path>>(current).value_or(folder);
    auto opened = openEdition(edition);
    if (auto* files = std::get_if<OpenEdition>(&opened)) return read(edition, *files);
    const auto now = currentEdition(folder);
    if (attempt == attempts || now == current) return std::get<std::string>(opened);
  }
}

std::variant<PostalAddresses, std::string> readAddresses(const std::filesystem::path& edition, OpenEdition& files) {
  PostalAddresses addresses;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    if (!files.files[index]) continue;
    const std::string name = shownPath(edition / registryFiles[index].name);
    auto read = files.files[index]->readAll(largestRegistryFile);
    if (auto* reason = std::get_if<std::string>(&read)) return name + ": " + *reason;
    std::vector<std::string> postal;
    auto rows = parseRegistryCsv(std::get<copy_files::FileText>(read).text, registryFiles[index].kind, name,
                                 RegistryRows::asFound, &postal);
    if (auto* error = std::get_if<RegistryError>(&rows)) return describeRegistryError(*error);
    const auto& parsed = std::get<std::vector<RegistryCsvRow>>(rows);
    for (std::size_t row = 0; row < parsed.size(); ++row) addresses[index].emplace(parsed[row].prefix, postal[row]);
  }
  return addresses;
}

}  // namespace

std::variant<PostalAddresses, std::string> readPostalAddresses(const std::filesystem::path& folder) {
  return readOpenEdition<PostalAddresses>(folder, readAddresses);
}

std::variant<ReadCopy, std::string> readCopy(const std::filesystem::path& folder) {
  return readOpenEdition<ReadCopy>(folder, readEdition);
}

std::string copyIndex(const std::array<std::string_view, fileCount>& texts, const Registry& registry) {
  Sizes sizes{};
  for (std::size_t index = 0; index < texts.size(); ++index) sizes[index] = texts[index].size();
  return registry.index() + std::string(reinterpret_cast<const char*>(sizes.data()), sizeof sizes);
}

ChosenCopy chooseCopy(const CopyPlaces& places, const std::function<void(const std::string&)>& warn) {
  if (places.updated) {
    const auto current = currentEdition(*places.updated);
    const auto* edition = std::get_if<std::optional<std::filesystem::path>>(&current);
    if (edition == nullptr || edition->has_value()) {
      if (auto copy = chosen(CopyKind::updated, *places.updated, warn)) return std::move(*copy);
    }
  }
  if (places.system && std::filesystem::is_directory(*places.system) &&
      copyDate(*places.system) > builtInRegistryDate()) {
    if (auto copy = chosen(CopyKind::system, *places.system, warn)) return std::move(*copy);
  }
  return ChosenCopy{CopyKind::builtIn, std::nullopt, Registry::builtIn(), {}};
}

std::array<CopyFileInfo, fileCount> describeCopy(const ChosenCopy& copy) {
  std::array<CopyFileInfo, fileCount> infos;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const RegistryFile& file = registryFiles[index];
    const bool present = file.kind != RegistryKind::cid || copy.registry.hasCidList();
    const std::string date =
        !present ? std::string() : copy.folder ? copy.dates[index] : std::string(builtInRegistryDate());
    infos[index] = {file.name, present, date, copy.registry.size(file.kind)};
  }
  return infos;
}

}  // namespace macbatch
