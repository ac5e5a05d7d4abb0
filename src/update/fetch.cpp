#include "update/fetch.h"

namespace macbatch {

std::string macbatchUserAgent() { return std::string("macbatch/") + MACBATCH_VERSION; }

std::string stallFailure(std::chrono::seconds limit) {
  return "nothing received for " + std::to_string(limit.count()) + " s; gave up";
}

std::string tooSlowFailure(std::chrono::seconds limit) {
  return "the answer took longer than " + std::to_string(limit.count()) + " s in all; gave up";
}

std::string tooLargeFailure() {
  return "the answer is larger than " + std::to_string(largestFetchedFile / (1024 * 1024)) +
         " MiB, far more than a registry file; gave up";
}

}  // namespace macbatch
