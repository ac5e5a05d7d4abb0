#include "update/posix/curl_calls.h"

#include <dlfcn.h>

namespace macbatch {
namespace {

constexpr const char* libraryName = "libcurl.so.4";

struct Loaded {
  std::optional<CurlCalls> calls;
  std::string failure;
};

template <typename Function>
bool load(void* library, const char* name, Function& function, std::string& failure) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) failure = std::string(libraryName) + " has no " + name;
  return function != nullptr;
}

Loaded loadCalls() {
  // Kept loaded for the rest of the run.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return {std::nullopt, std::string("a registry update needs ") + libraryName +
                              " (Debian's libcurl4): " + (reason ? reason : "it cannot be loaded")};
  }
  CurlCalls calls{};
  std::string failure;
  const bool all = load(library, "curl_global_init", calls.globalInit, failure) &&
                   load(library, "curl_easy_init", calls.easyInit, failure) &&
                   load(library, "curl_easy_setopt", calls.easySetopt, failure) &&
                   load(library, "curl_easy_perform", calls.easyPerform, failure) &&
                   load(library, "curl_easy_getinfo", calls.easyGetinfo, failure) &&
                   load(library, "curl_easy_strerror", calls.easyStrerror, failure) &&
                   load(library, "curl_easy_cleanup", calls.easyCleanup, failure) &&
                   load(library, "curl_slist_append", calls.slistAppend, failure) &&
                   load(library, "curl_slist_free_all", calls.slistFreeAll, failure);
  if (!all) return {std::nullopt, failure};
  calls.globalInit(CURL_GLOBAL_DEFAULT);
  return {calls, {}};
}

}  // namespace

const CurlCalls* curlCalls(std::string& failure) {
  static const Loaded loaded = loadCalls();
  failure = loaded.failure;
  return loaded.calls ? &*loaded.calls : nullptr;
}

}  // namespace macbatch
