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

struct OpenEdition {
  std::array<std::unique_ptr<copy_files::OpenFile>, 4> files;
  std::unique_ptr<copy_files::OpenFile> index;  // none where the update wrote none
};

// Every file opened before any is read: once open, an update that removes the edition takes none away.
std::variant<OpenEdition, std::string> openEdition(const std::filesystem::path& edition) {
  OpenEdition opened;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const std::filesystem::path path = edition / registryFiles[index].name;
    auto file = copy_files::openRegularFile(path);
    if (auto* reason = std::get_if<std::string>(&file)) return shownPath(path) + ": " + *reason;
    opened.files[index] = std::move(std::get<std::unique_ptr<copy_files::OpenFile>>(file));
  }
  auto index = copy_files::openRegularFile(edition / copyIndexName);
  if (auto* file = std::get_if<std::unique_ptr<copy_files::OpenFile>>(&index)) opened.index = std::move(*file);
  return opened;
}

using Sizes = std::array<std::uint64_t, 4>;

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
  std::array<std::string, 4> names;
  std::array<std::string, 4> dates;
  Sizes sizes{};
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    names[index] = shownPath(edition / registryFiles[index].name);
    auto stamp = opened.files[index]->stamp();
    if (auto* reason = std::get_if<std::string>(&stamp)) return names[index] + ": " + *reason;
    sizes[index] = std::get<copy_files::FileStamp>(stamp).size;
    dates[index] = dateText(std::get<copy_files::FileStamp>(stamp).modified);
  }
  if (opened.index) {
    if (auto registry = fromCopyIndex(*opened.index, sizes)) return ReadCopy{std::move(*registry), dates};
  }
  std::array<std::string, 4> texts;
  std::array<Registry::FileText, 4> named;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    auto read = opened.files[index]->readAll(largestRegistryFile);
    if (auto* reason = std::get_if<std::string>(&read)) return names[index] + ": " + *reason;
    texts[index] = std::move(std::get<copy_files::FileText>(read).text);
    named[index] = {names[index], texts[index]};
  }
  auto parsed = Registry::fromFiles(named);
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

std::variant<ReadCopy, std::string> readCopy(const std::filesystem::path& folder) {
  // An update may switch editions, and remove the one before, between reading the pointer and
  // opening the files; the pointer then names another edition, which is read instead.
  constexpr int attempts = 5;
  for (int attempt = 1;; ++attempt) {
    auto current = currentEdition(folder);
    if (auto* error = std::get_if<std::string>(&current)) return std::move(*error);
    const std::filesystem::path edition = std::get<std::optional<std::filesystem::path>>(current).value_or(folder);
    auto opened = openEdition(edition);
    if (auto* files = std::get_if<OpenEdition>(&opened)) return readEdition(edition, *files);
    const auto now = currentEdition(folder);
    if (attempt == attempts || now == current) return std::get<std::string>(opened);
  }
}

std::string copyIndex(const std::array<std::string_view, 4>& texts, const Registry& registry) {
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

std::array<CopyFileInfo, 4> describeCopy(const ChosenCopy& copy) {
  std::array<CopyFileInfo, 4> infos;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const RegistryFile& file = registryFiles[index];
    const std::string date = copy.folder ? copy.dates[index] : std::string(builtInRegistryDate());
    infos[index] = {file.name, date, copy.registry.size(file.kind)};
  }
  return infos;
}

}  // namespace macbatch
