#pragma once
// The one seam between the registry update and the network: a GET that may be conditional. The
// system's implementation (libcurl on Linux, WinHTTP on Windows) lives in posix/ or win32/; tests
// drive the update logic through it against a local server.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace macbatch {

struct FetchRequest {
  std::string url;
  std::string ifNoneMatch;      // an ETag from an earlier answer; empty: not asked
  std::string ifModifiedSince;  // a Last-Modified from an earlier answer; empty: not asked
};

struct FetchProgress {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // when the server said how long the body is
};

using ProgressReport = std::function<void(const FetchProgress&)>;

// The final answer, redirects followed. `failure` is set instead when no complete answer came
// (no connection, a certificate that does not verify, a stall, a body cut short).
struct FetchResponse {
  long status = 0;
  std::string reason;  // the status line's words, "Not Found"
  std::string body;
  std::string etag;
  std::string lastModified;
  std::string retryAfter;
  std::string failure;
};

inline FetchResponse fetchFailure(std::string why) {
  FetchResponse response;
  response.failure = std::move(why);
  return response;
}

struct FetchSettings {
  std::string userAgent;
  // Without a byte for this long the request gives up; the IEEE's servers throttle to a crawl.
  std::chrono::seconds stallLimit{30};
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  virtual FetchResponse get(const FetchRequest& request, const ProgressReport& progress) = 0;
};

// "macbatch/<version>": the IEEE refuses some default agents with 418.
std::string macbatchUserAgent();

// libcurl or WinHTTP, by the platform.
std::unique_ptr<Fetcher> makeSystemFetcher(const FetchSettings& settings);

}  // namespace macbatch
