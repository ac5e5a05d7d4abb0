#include "ledger/location.h"

namespace macbatch::ledger {

bool isServerLocation(const std::string& location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string maskedLocation(const std::string& location) {
  if (!isServerLocation(location)) return location;
  std::string masked = location;
  // scheme://user:password@host/... : the password runs from the first colon to the last @ before the path.
  const std::size_t authority = masked.find("://") + 3;
  const std::size_t path = masked.find_first_of("/?", authority);
  const std::size_t at = masked.rfind('@', path == std::string::npos ? std::string::npos : path);
  if (at != std::string::npos && at >= authority) {
    const std::size_t colon = masked.find(':', authority);
    if (colon != std::string::npos && colon < at) masked.replace(colon + 1, at - colon - 1, "***");
  }
  // A password given as a parameter.
  const std::string_view key = "password=";
  for (std::size_t found = masked.find(key, authority); found != std::string::npos;
       found = masked.find(key, found + key.size())) {
    const std::size_t start = found + key.size();
    const std::size_t end = masked.find('&', start);
    masked.replace(start, (end == std::string::npos ? masked.size() : end) - start, "***");
  }
  return masked;
}

}  // namespace macbatch::ledger
