#pragma once
// The few libcurl functions the fetcher calls, loaded from libcurl.so.4 the first time a registry
// update fetches: every other run of the program, an allocation from a ledger above all, then starts
// without libcurl and the two dozen libraries it needs, which would take most of its start.

#include <curl/curl.h>

#include <optional>
#include <string>

namespace macbatch {

struct CurlCalls {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
};

// The calls, or why libcurl cannot be loaded.
const CurlCalls* curlCalls(std::string& failure);

}  // namespace macbatch
