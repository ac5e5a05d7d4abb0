#include "ledger/location.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "core/quoted_text.h"
#include "ledger/store.h"

namespace macbatch::ledger {
namespace {

constexpr std::string_view mask = "***";
// Shorter secrets would be found in any message by chance: a message holding one is not shown.
constexpr std::size_t shortestSecretToReplace = 4;

bool isSecretKeyword(std::string_view keyword) {
  std::string lower(keyword);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "password" || lower == "sslpassword";
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// As libpq decodes URI pieces; where it would refuse, the text as it stands.
std::string percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

struct Span {
  std::size_t start, end;
};

std::size_t schemeLength(std::string_view text) {
  for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
    if (text.starts_with(scheme)) return scheme.size();
  }
  return 0;
}

// The password spans of a URI. libpq ends the user part at the first '@' before any '/', and the
// password at that '@'; a person who wrote a '/' or '@' into the password meant the last '@'. The
// span from the first ':' of the user part to the last '@' covers both readings. Query parameters
// (after any '?', split at '&', keywords percent-decoded) whose keyword names a password.
std::vector<Span> uriSecrets(std::string_view uri) {
  std::vector<Span> secrets;
  const std::size_t start = schemeLength(uri);
  const std::size_t firstAt = uri.find('@', start);
  const std::size_t lastAt = uri.rfind('@');
  const std::size_t colon = uri.find(':', start);
  if (firstAt != std::string_view::npos && colon < firstAt) secrets.push_back({colon + 1, lastAt});
  for (std::size_t query = uri.find('?', start); query != std::string_view::npos;
       query = uri.find_first_of("?&", query + 1)) {
    const std::size_t end = std::min(uri.find('&', query + 1), uri.size());
    const std::size_t equals = uri.find('=', query + 1);
    if (equals >= end) continue;
    if (isSecretKeyword(percentDecoded(uri.substr(query + 1, equals - query - 1))))
      secrets.push_back({equals + 1, end});
  }
  return secrets;
}

// The password values of a keyword/value connection string: `keyword = value`, the value bare up to
// white space or in single quotes, with backslash escapes in either, as libpq reads it.
std::vector<Span> conninfoSecrets(std::string_view text) {
  std::vector<Span> secrets;
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  while (i < text.size()) {
    skipSpace();
    const std::size_t keywordStart = i;
    while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view keyword = text.substr(keywordStart, i - keywordStart);
    skipSpace();
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    skipSpace();
    const std::size_t valueStart = i;
    const bool quoted = i < text.size() && text[i] == '\'';
    if (quoted) ++i;
    while (i < text.size()) {
      if (text[i] == '\\' && i + 1 < text.size()) {
        i += 2;
        continue;
      }
      if (quoted ? text[i] == '\'' : std::isspace(static_cast<unsigned char>(text[i]))) break;
      ++i;
    }
    if (quoted && i < text.size()) ++i;
    if (isSecretKeyword(keyword)) secrets.push_back({valueStart, i});
  }
  return secrets;
}

// Where a URI starts inside any text (`--tag=postgresql://…`, `POSTGRESQL://…`), whatever the case.
std::size_t uriStart(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::min(lower.find("postgresql://"), lower.find("postgres://"));
}

std::vector<Span> secretsOf(std::string_view text) {
  const std::size_t start = uriStart(text);
  std::vector<Span> secrets;
  if (start == std::string_view::npos) {
    secrets = conninfoSecrets(text);
  } else {
    std::string uri(text.substr(start));
    std::transform(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(uri.find(':')), uri.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const Span& secret : uriSecrets(uri)) secrets.push_back({start + secret.start, start + secret.end});
  }
  std::sort(secrets.begin(), secrets.end(), [](Span a, Span b) { return a.start < b.start; });
  return secrets;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (std::size_t found = text.find(what); found != std::string::npos;
       found = text.find(what, found + with.size())) {
    text.replace(found, what.size(), with);
  }
}

// Each `"PIECE` that a quote or a character ending a piece of a URI follows, its PIECE hidden.
void hideQuotedStarts(std::string& text, std::string_view piece) {
  if (piece.empty()) return;
  // Appended rather than "\"" + piece, which GCC 12's -O3 takes for an overlapping copy.
  std::string opening(1, '"');
  opening.append(piece);
  for (std::size_t found = text.find(opening); found != std::string::npos;
       found = text.find(opening, found + 1)) {
    const std::size_t after = found + opening.size();
    if (after < text.size() && std::string_view("\"/@:?&").find(text[after]) != std::string_view::npos)
      text.replace(found + 1, piece.size(), mask);
  }
}

}  // namespace

bool isServerLocation(const std::string& location) { return schemeLength(location) != 0; }

void checkLocation(const std::string& location) {
  if (location.empty() || location == ":memory:" || location.starts_with("file:")) {
    throw LedgerError(quotedText(location) +
                      " names no ledger file: a ledger is a file's path or a postgresql:// URI");
  }
}

std::string maskedLocation(const std::string& location) {
  std::string masked;
  std::size_t shown = 0;
  for (const Span& secret : secretsOf(location)) {
    if (secret.start < shown) {  // overlaps a span already hidden
      shown = std::max(shown, secret.end);
      continue;
    }
    masked.append(location, shown, secret.start - shown);
    masked += mask;
    shown = secret.end;
  }
  masked.append(location, shown);
  return masked;
}

std::string maskedServerMessage(const std::string& message, const std::string& location) {
  std::string masked = message;
  replaceAll(masked, location, maskedLocation(location));
  for (const Span& secret : secretsOf(location)) {
    const std::string_view raw = std::string_view(location).substr(secret.start, secret.end - secret.start);
    for (const std::string& piece : {std::string(raw), percentDecoded(raw)}) {
      if (piece.empty() || masked.find(piece) == std::string::npos) continue;
      if (piece.size() < shortestSecretToReplace)
        return "the server's library refused the connection string (its message would show the password)";
      replaceAll(masked, piece, mask);
    }
    // Where libpq read a piece of it as a host, port or database name, it quotes that piece, or
    // a name that begins with it ("PIECE@HOST" when the password held an '@').
    for (std::size_t start = 0; start < raw.size();) {
      const std::size_t end = std::min(raw.find_first_of("/@:?&", start), raw.size());
      hideQuotedStarts(masked, raw.substr(start, end - start));
      start = end + 1;
    }
  }
  return masked;
}

}  // namespace macbatch::ledger
