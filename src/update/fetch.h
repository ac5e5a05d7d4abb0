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
#include <string_view>
#include <variant>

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

// The final answer, redirects followed, its body whole.
struct FetchResponse {
  long status = 0;
  std::string reason;  // the status line's words, "Not Found", as the server sent them
  std::string body;
  std::string etag;
  std::string lastModified;
  std::string retryAfter;
};

// The answer, or why no complete answer came (no connection, a certificate that does not verify, a
// stall, a body cut short or too large). A value or the words of its failure: the update layer's one
// shape of a result.
using FetchResult = std::variant<FetchResponse, std::string>;

struct FetchSettings {
  std::string userAgent;
  // Nothing received for this long, from the connection's start to the body's end, and the request
  // gives up; the IEEE's servers throttle to a crawl, which is slow but goes on.
  std::chrono::seconds stallLimit{30};
  // The whole answer, redirects included, within this long: a server that trickles a byte now and
  // then would otherwise hold the update, and the lock every other update waits on, for ever.
  std::chrono::seconds transferLimit{600};
};

// Far above any registry file (all four are about 4 MB): a body that grows past it, decoded, is a
// server fault or an attack on memory.
inline constexpr std::uint64_t largestFetchedFile = 64 * 1024 * 1024;

// The words both fetchers give for the same failure.
std::string stallFailure(std::chrono::seconds limit);
std::string tooLargeFailure();
std::string tooSlowFailure(std::chrono::seconds limit);
inline constexpr std::string_view emptyReplyFailure = "the server closed the connection without an answer";
inline constexpr std::string_view cutShortFailure = "the connection closed before the answer ended";
inline constexpr std::string_view downgradeFailure = "a redirect away from https is refused";

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  virtual FetchResult get(const FetchRequest& request, const ProgressReport& progress) = 0;
};

// "macbatch/<version>": the IEEE refuses some default agents with 418.
std::string macbatchUserAgent();

// libcurl or WinHTTP, by the platform.
std::unique_ptr<Fetcher> makeSystemFetcher(const FetchSettings& settings);

}  // namespace macbatch
