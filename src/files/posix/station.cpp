#include "files/station.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace macbatch {

std::string userName() {
  if (const passwd* entry = getpwuid(geteuid())) return entry->pw_name;
  if (const char* name = std::getenv("USER")) return name;
  return "uid " + std::to_string(geteuid());
}

std::string hostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

}  // namespace macbatch
