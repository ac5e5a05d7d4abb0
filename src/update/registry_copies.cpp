#include "update/registry_copies.h"

#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

#include "core/iso_date.h"
#include "files/file_path.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

namespace macbatch {
namespace {

std::string fileDate(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type stamp = std::filesystem::last_write_time(path, error);
  if (error) return {};
  return isoDate(std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(stamp)));
}

std::optional<ChosenCopy> readCopy(CopyKind kind, const std::filesystem::path& folder,
                                   const std::function<void(const std::string&)>& warn) {
  auto loaded = Registry::fromDirectory(folder);
  if (const auto* error = std::get_if<RegistryError>(&loaded)) {
    warn("the " + std::string(copyKindName(kind)) + " registry copy in " + utf8FromPath(folder) +
         " cannot be read (" + describeRegistryError(*error) + "); using the next one");
    return std::nullopt;
  }
  return ChosenCopy{kind, folder, std::move(std::get<Registry>(loaded))};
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
  std::string newest;
  for (const RegistryFile& file : registryFiles) newest = std::max(newest, fileDate(folder / file.name));
  return newest;
}

ChosenCopy chooseCopy(const CopyPlaces& places, const std::function<void(const std::string&)>& warn) {
  if (places.updated) {
    if (const auto folder = existingCopyFolder(*places.updated)) {
      if (auto copy = readCopy(CopyKind::updated, *folder, warn)) return std::move(*copy);
    }
  }
  if (places.system && std::filesystem::is_directory(*places.system) &&
      copyDate(*places.system) > builtInRegistryDate()) {
    if (auto copy = readCopy(CopyKind::system, *places.system, warn)) return std::move(*copy);
  }
  return ChosenCopy{CopyKind::builtIn, std::nullopt, Registry::builtIn()};
}

std::array<CopyFileInfo, 4> describeCopy(const ChosenCopy& copy) {
  std::array<CopyFileInfo, 4> infos;
  for (std::size_t index = 0; index < registryFiles.size(); ++index) {
    const RegistryFile& file = registryFiles[index];
    const std::string date =
        copy.folder ? fileDate(*copy.folder / file.name) : std::string(builtInRegistryDate());
    infos[index] = {file.name, date, copy.registry.size(file.kind)};
  }
  return infos;
}

}  // namespace macbatch
