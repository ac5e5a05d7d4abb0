// The fetch seam over libcurl. TLS is verified against the system's certificates, always; the status
// is read explicitly (not CURLOPT_FAILONERROR), so that an error answer's own words reach the message.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "update/fetch.h"
#include "update/posix/curl_calls.h"

namespace macbatch {
namespace {

// Only made once the calls have loaded.
struct EasyCleanup {
  const CurlCalls* calls;
  void operator()(CURL* handle) const { calls->easyCleanup(handle); }
};
struct ListCleanup {
  const CurlCalls* calls;
  void operator()(curl_slist* list) const { calls->slistFreeAll(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

struct Transfer {
  FetchResponse response;
  const ProgressReport* progress;
  std::chrono::steady_clock::duration stallLimit;
  std::chrono::steady_clock::duration transferLimit;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastReceived = started;
  bool stalled = false;
  bool tooSlow = false;
  bool tooLarge = false;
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
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.lastReceived = std::chrono::steady_clock::now();
  auto& response = transfer.response;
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

// The body arrives decoded: a small gzip answer can expand without end, so the limit is checked here.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.lastReceived = std::chrono::steady_clock::now();
  if (transfer.response.body.size() + size * count > largestFetchedFile) {
    transfer.tooLarge = true;
    return 0;
  }
  transfer.response.body.append(data, size * count);
  return size * count;
}

// libcurl's own low-speed check averages over a few seconds, so that a trickle of one byte a second
// fails and one of two goes on; this one counts from the last header line or body bytes received,
// the connection's start included.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto clock = std::chrono::steady_clock::now();
  if (clock - transfer.lastReceived >= transfer.stallLimit) {
    transfer.stalled = true;
    return 1;
  }
  if (clock - transfer.started >= transfer.transferLimit) {
    transfer.tooSlow = true;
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
  explicit CurlFetcher(const FetchSettings& settings) : settings_(settings) {}

  FetchResult get(const FetchRequest& request, const ProgressReport& progress) override {
    std::string unloaded;
    const CurlCalls* const curl = curlCalls(unloaded);
    if (curl == nullptr) return unloaded;
    Transfer transfer{{}, &progress, settings_.stallLimit, settings_.transferLimit};
    const EasyHandle easy(curl->easyInit(), EasyCleanup{curl});
    if (!easy) return std::string("libcurl could not start a transfer");
    CURL* handle = easy.get();
    HeaderList headers(nullptr, ListCleanup{curl});
    const auto addHeader = [&](const std::string& line) {
      headers.reset(curl->slistAppend(headers.release(), line.c_str()));
    };
    if (!request.ifNoneMatch.empty()) addHeader("If-None-Match: " + request.ifNoneMatch);
    if (!request.ifModifiedSince.empty()) addHeader("If-Modified-Since: " + request.ifModifiedSince);
    const long stall = static_cast<long>(settings_.stallLimit.count());

    curl->easySetopt(handle, CURLOPT_URL, request.url.c_str());
    curl->easySetopt(handle, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once secure, a redirect stays secure.
    const bool secure = startsWithIgnoringCase(request.url, "https:");
    curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // The certificates to trust in place of the system's, as OpenSSL's own programs take them: for
    // a mirror behind a company's own authority.
    if (const char* trusted = std::getenv("SSL_CERT_FILE"); trusted != nullptr && *trusted != '\0') {
      curl->easySetopt(handle, CURLOPT_CAINFO, trusted);
    }
    curl->easySetopt(handle, CURLOPT_FAILONERROR, 0L);
    curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT, stall);
    curl->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(largestFetchedFile));
    curl->easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl->easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl->easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl->easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    char detail[CURL_ERROR_SIZE] = {};
    curl->easySetopt(handle, CURLOPT_ERRORBUFFER, detail);

    const CURLcode result = curl->easyPerform(handle);
    if (transfer.tooSlow) return tooSlowFailure(settings_.transferLimit);
    if (transfer.stalled || result == CURLE_OPERATION_TIMEDOUT) return stallFailure(settings_.stallLimit);
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return tooLargeFailure();
    if (result == CURLE_GOT_NOTHING) return std::string(emptyReplyFailure);
    if (result == CURLE_PARTIAL_FILE) return std::string(cutShortFailure);
    if (result == CURLE_UNSUPPORTED_PROTOCOL && secure) return std::string(downgradeFailure);
    if (result != CURLE_OK) return std::string(detail[0] != '\0' ? detail : curl->easyStrerror(result));
    curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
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
