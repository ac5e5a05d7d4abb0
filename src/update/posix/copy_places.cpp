#include <cstdlib>

#include "update/registry_copies.h"

namespace macbatch {

CopyPlaces platformCopyPlaces() {
  CopyPlaces places;
  places.system = "/usr/share/ieee-data";
  // An XDG variable that is not an absolute path is to be ignored.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    places.updated = std::filesystem::path(dataHome) / "macbatch" / "registry";
  } else if (home != nullptr && home[0] == '/') {
    places.updated = std::filesystem::path(home) / ".local" / "share" / "macbatch" / "registry";
  }
  return places;
}

}  // namespace macbatch
