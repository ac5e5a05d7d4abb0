#include "update/registry_copies.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "update/copy_files.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

namespace macbatch {
namespace {

std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string dateText(std::filesystem::file_time_type stamp) {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(stamp));
  const std::chrono::year_month_day date{days};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string fileDate(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type stamp = std::filesystem::last_write_time(path, error);
  return error ? std::string() : dateText(stamp);
}

using OpenFiles = std::array<std::unique_ptr<copy_files::OpenFile>, 4>;

// Every file opened before any is read: once open, an update that removes the edition takes none away.
std::variant<OpenFiles, std::string> openEdition(const std::filesystem::path& edition) {
  OpenFiles files;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const std::filesystem::path path = edition / registryFiles[index].name;
    auto opened = copy_files::openRegularFile(path);
    if (auto* reason = std::get_if<std::string>(&opened)) return pathText(path) + ": " + *reason;
    files[index] = std::move(std::get<std::unique_ptr<copy_files::OpenFile>>(opened));
  }
  return files;
}

std::variant<ReadCopy, std::string> readEdition(const std::filesystem::path& edition, OpenFiles& files) {
  std::array<std::string, 4> texts;
  std::array<Registry::FileText, 4> named;
  ReadCopy copy{Registry(std::array<std::vector<RegistryCsvRow>, 4>{}), {}};
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const std::string name = pathText(edition / registryFiles[index].name);
    auto read = files[index]->readAll(largestRegistryFile);
    if (auto* reason = std::get_if<std::string>(&read)) return name + ": " + *reason;
    copy_files::FileText& file = std::get<copy_files::FileText>(read);
    texts[index] = std::move(file.text);
    copy.dates[index] = dateText(file.modified);
    named[index] = {name, texts[index]};
  }
  auto parsed = Registry::fromFiles(named);
  if (auto* error = std::get_if<RegistryError>(&parsed)) return describeRegistryError(*error);
  copy.registry = std::move(std::get<Registry>(parsed));
  return copy;
}

std::optional<ChosenCopy> chosen(CopyKind kind, const std::filesystem::path& folder,
                                 const std::function<void(const std::string&)>& warn) {
  auto read = readCopy(folder);
  if (const auto* error = std::get_if<std::string>(&read)) {
    warn("the " + std::string(copyKindName(kind)) + " registry copy in " + pathText(folder) + " cannot be read (" +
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
    if (auto* files = std::get_if<OpenFiles>(&opened)) return readEdition(edition, *files);
    const auto now = currentEdition(folder);
    if (attempt == attempts || now == current) return std::get<std::string>(opened);
  }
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
