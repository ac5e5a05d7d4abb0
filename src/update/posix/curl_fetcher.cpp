// The fetch seam over libcurl. TLS is verified against the system's certificates, always; the status
// is read explicitly (not CURLOPT_FAILONERROR), so that an error answer's own words reach the message.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "update/fetch.h"

namespace macbatch {
namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

struct Transfer {
  FetchResponse response;
  const ProgressReport* progress;
  std::chrono::steady_clock::duration stallLimit;
  curl_off_t received = 0;
  std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
  bool stalled = false;
};

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(),
                                                   [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& response = static_cast<Transfer*>(user)->response;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or a 100): what the one before said no longer counts.
    response = FetchResponse{};
    const std::size_t afterVersion = line.find(' ');
    const std::size_t afterStatus = line.find(' ', afterVersion + 1);
    if (afterStatus != std::string_view::npos) response.reason = trimmed(line.substr(afterStatus + 1));
    return line.size();
  }
  const auto take = [&](std::string_view name, std::string& field) {
    if (startsWithIgnoringCase(line, name)) field = trimmed(line.substr(name.size()));
  };
  take("ETag:", response.etag);
  take("Last-Modified:", response.lastModified);
  take("Retry-After:", response.retryAfter);
  return line.size();
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  return size * count;
}

// libcurl's own low-speed check averages over a few seconds, so a trickle that stops late is noticed
// late; this one counts from the last byte.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto clock = std::chrono::steady_clock::now();
  if (now != transfer.received) {
    transfer.received = now;
    transfer.lastByte = clock;
  } else if (clock - transfer.lastByte >= transfer.stallLimit) {
    transfer.stalled = true;
    return 1;
  }
  if (*transfer.progress) {
    FetchProgress progress{static_cast<std::uint64_t>(now), std::nullopt};
    if (total > 0) progress.total = static_cast<std::uint64_t>(total);
    (*transfer.progress)(progress);
  }
  return 0;
}

class CurlFetcher final : public Fetcher {
 public:
  explicit CurlFetcher(const FetchSettings& settings) : settings_(settings) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  FetchResponse get(const FetchRequest& request, const ProgressReport& progress) override {
    Transfer transfer{{}, &progress, settings_.stallLimit};
    const EasyHandle easy(curl_easy_init());
    if (!easy) return fetchFailure("libcurl could not start a transfer");
    CURL* handle = easy.get();
    HeaderList headers;
    const auto addHeader = [&](const std::string& line) {
      headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    if (!request.ifNoneMatch.empty()) addHeader("If-None-Match: " + request.ifNoneMatch);
    if (!request.ifModifiedSince.empty()) addHeader("If-Modified-Since: " + request.ifModifiedSince);
    const long stall = static_cast<long>(settings_.stallLimit.count());

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, stall);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_OPERATION_TIMEDOUT || transfer.stalled) {
      return fetchFailure("no data for " + std::to_string(stall) + " s; gave up");
    }
    if (result != CURLE_OK) return fetchFailure(detail[0] != '\0' ? detail : curl_easy_strerror(result));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
  }

 private:
  FetchSettings settings_;
};

}  // namespace

std::unique_ptr<Fetcher> makeSystemFetcher(const FetchSettings& settings) {
  return std::make_unique<CurlFetcher>(settings);
}

}  // namespace macbatch
