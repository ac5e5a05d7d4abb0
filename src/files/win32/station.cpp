#include "files/station.h"

#include <windows.h>

#include "files/win32/wide_text.h"

namespace macbatch {

std::string userName() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetUserNameW(name, &size)) return "unknown";
  return utf8FromWide(std::wstring_view(name, size > 0 ? size - 1 : 0));
}

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "unknown";
  return utf8FromWide(std::wstring_view(name, size));
}

}  // namespace macbatch
