#include <cstdlib>

#include "update/registry_copies.h"

namespace macbatch {

CopyPlaces platformCopyPlaces() {
  CopyPlaces places;
  if (const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
      localAppData != nullptr && localAppData[0] != L'\0') {
    places.updated = std::filesystem::path(localAppData) / L"macbatch" / L"registry";
  }
  return places;
}

}  // namespace macbatch
