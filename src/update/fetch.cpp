#include "update/fetch.h"

namespace macbatch {

std::string macbatchUserAgent() { return std::string("macbatch/") + MACBATCH_VERSION; }

}  // namespace macbatch
