#include "files/station.h"

#include <chrono>

#include "core/iso_date.h"

namespace macbatch {

std::string utcTimestamp() {
  return isoTimestamp(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace macbatch
