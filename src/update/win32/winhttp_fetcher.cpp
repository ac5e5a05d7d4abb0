// The fetch seam over WinHTTP. TLS is verified by WinHTTP's defaults, which are never loosened;
// redirects are followed by WinHTTP itself (never from https down to http). The receive timeout is
// the stall limit: it counts from the last byte.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/utf16.h"
#include "update/fetch.h"

namespace macbatch {
namespace {

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::wstring wide(std::string_view text) {
  const std::u16string units = utf16::fromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

std::string utf8(std::wstring_view text) { return utf16::toUtf8(std::u16string(text.begin(), text.end())); }

std::string winHttpErrorText(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return std::string(cutShortFailure);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server's name cannot be resolved";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's certificate does not verify";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "not an http or https address";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "a redirect cannot be followed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return std::string(emptyReplyFailure);
    case WSAECONNRESET:
      return "the server reset the connection";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

// A header of the answer, or empty.
std::wstring header(HINTERNET request, DWORD query) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(bytes / sizeof(wchar_t));
  return value;
}

bool isHttps(std::wstring_view url) {
  constexpr std::wstring_view scheme = L"https:";
  return url.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](wchar_t a, wchar_t b) {
           return a == (b < 0x80 ? (b | 0x20) : b);
         });
}

bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location header's address made whole against the address it answered: absolute, on the same
// scheme, from the server's root, or beside the path asked.
std::wstring resolvedLocation(const std::wstring& base, const URL_COMPONENTS& parts, const std::wstring& location) {
  if (location.find(L"://") != std::wstring::npos) return location;
  if (location.starts_with(L"//")) return base.substr(0, base.find(L':') + 1) + location;
  const std::wstring origin = base.substr(0, static_cast<std::size_t>(parts.lpszUrlPath - base.c_str()));
  if (location.starts_with(L"/")) return origin + location;
  const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  return origin + path.substr(0, path.rfind(L'/') + 1) + location;
}

class WinHttpFetcher final : public Fetcher {
 public:
  explicit WinHttpFetcher(const FetchSettings& settings) : settings_(settings) {}

  FetchResult get(const FetchRequest& request, const ProgressReport& progress) override {
    // WinHTTP follows most redirects itself, but not 308 everywhere; those are followed here.
    constexpr int mostRedirects = 10;
    started_ = std::chrono::steady_clock::now();
    std::wstring url = wide(request.url);
    for (int redirect = 0;; ++redirect) {
      std::wstring location;
      FetchResult got = getOnce(url, request, progress, location);
      if (location.empty()) return got;
      if (redirect == mostRedirects) return std::string("more than 10 redirects");
      if (isHttps(url) && !isHttps(location)) return std::string(downgradeFailure);
      url = std::move(location);
    }
  }

 private:
  // One request; `location` is set when the answer is a redirect that WinHTTP left to us.
  FetchResult getOnce(const std::wstring& url, const FetchRequest& request, const ProgressReport& progress,
                      std::wstring& location) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return failed(GetLastError());
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const InternetHandle session(WinHttpOpen(wide(settings_.userAgent).c_str(),
                                             WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                             WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed(GetLastError());
    const int stall = static_cast<int>(settings_.stallLimit.count() * 1000);
    WinHttpSetTimeouts(session.get(), stall, stall, stall, stall);
    const InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failed(GetLastError());
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const InternetHandle handle(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!handle) return failed(GetLastError());
    // The session's timeouts do not bound the wait for the headers under Wine; the request's own do.
    DWORD headersTimeout = static_cast<DWORD>(stall);
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersTimeout, sizeof headersTimeout);
    WinHttpSetTimeouts(handle.get(), stall, stall, stall, stall);
    std::wstring headers;
    if (!request.ifNoneMatch.empty()) headers += L"If-None-Match: " + wide(request.ifNoneMatch) + L"\r\n";
    if (!request.ifModifiedSince.empty()) {
      headers += L"If-Modified-Since: " + wide(request.ifModifiedSince) + L"\r\n";
    }
    if (!WinHttpSendRequest(handle.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(handle.get(), nullptr)) {
      return failed(GetLastError());
    }

    FetchResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (isRedirect(status)) {
      const std::wstring target = header(handle.get(), WINHTTP_QUERY_LOCATION);
      if (!target.empty()) {
        location = resolvedLocation(url, parts, target);
        return response;
      }
    }
    response.status = static_cast<long>(status);
    response.reason = utf8(header(handle.get(), WINHTTP_QUERY_STATUS_TEXT));
    response.etag = utf8(header(handle.get(), WINHTTP_QUERY_ETAG));
    response.lastModified = utf8(header(handle.get(), WINHTTP_QUERY_LAST_MODIFIED));
    response.retryAfter = utf8(header(handle.get(), WINHTTP_QUERY_RETRY_AFTER));
    FetchProgress now;
    DWORD length = 0;
    size = sizeof length;
    if (WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &length, &size, WINHTTP_NO_HEADER_INDEX)) {
      now.total = length;
    }
    if (now.total && *now.total > largestFetchedFile) return tooLargeFailure();

    char buffer[64 * 1024];
    while (true) {
      DWORD read = 0;
      if (!WinHttpReadData(handle.get(), buffer, sizeof buffer, &read)) return failed(GetLastError());
      if (read == 0) break;
      if (response.body.size() + read > largestFetchedFile) return tooLargeFailure();
      if (std::chrono::steady_clock::now() - started_ >= settings_.transferLimit) {
        return tooSlowFailure(settings_.transferLimit);
      }
      response.body.append(buffer, read);
      now.received = response.body.size();
      if (progress) progress(now);
    }
    // A connection closed early can end the body without an error.
    if (now.total && response.body.size() < *now.total && response.status != 304) {
      return std::string(cutShortFailure);
    }
    return response;
  }

  std::string failed(DWORD error) const {
    // Wine's WinHTTP reports a receive timeout as the socket's WSAETIMEDOUT.
    constexpr DWORD socketTimeout = 10060;
    if (error == ERROR_WINHTTP_TIMEOUT || error == socketTimeout) return stallFailure(settings_.stallLimit);
    return winHttpErrorText(error);
  }

  FetchSettings settings_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

std::unique_ptr<Fetcher> makeSystemFetcher(const FetchSettings& settings) {
  return std::make_unique<WinHttpFetcher>(settings);
}

}  // namespace macbatch
