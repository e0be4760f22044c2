#include "cli/endpoints.h"

#include <cctype>

namespace qorv::cli {
namespace {

bool ParsePort(std::string_view text, int32_t* port) {
  if (text.empty() || text.size() > 5) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

constexpr char kHostPortForms[] = "HOST:PORT or [v6-address]:PORT";

// Splits "host:port" or "[v6]:port" into its parts.
bool SplitHostPort(std::string_view text, std::string* host, int32_t* port, std::string* error,
                   std::string_view what) {
  std::string_view host_part, port_part;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *error = std::string(what) + " \"" + std::string(text) + "\" is not " + kHostPortForms;
      return false;
    }
    host_part = text.substr(1, close - 1);
    port_part = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      *error = std::string(what) + " \"" + std::string(text) + "\" has no port: expected " +
               kHostPortForms;
      return false;
    }
    host_part = text.substr(0, colon);
    port_part = text.substr(colon + 1);
    if (host_part.find(':') != std::string_view::npos) {
      *error = std::string(what) + " \"" + std::string(text) +
               "\": write an IPv6 address in brackets, [v6-address]:PORT";
      return false;
    }
  }
  if (host_part.empty()) {
    *error = std::string(what) + " \"" + std::string(text) + "\" has no host: expected " +
             kHostPortForms;
    return false;
  }
  if (!ParsePort(port_part, port)) {
    *error = std::string(what) + " \"" + std::string(text) + "\" has no valid port (1 to 65535)";
    return false;
  }
  *host = std::string(host_part);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PercentDecode(std::string_view text, std::string* decoded) {
  decoded->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded->push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool ParseServerAddress(std::string_view text, ServerAddress* address, std::string* error) {
  return SplitHostPort(text, &address->host, &address->port, error, "server address");
}

bool ParseProxyUrl(std::string_view url, ProxySettings* proxy, std::string* error) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) {
    // The text may hold a password: only what follows the credentials is
    // shown.
    const size_t at = url.rfind('@');
    const std::string shown =
        at == std::string_view::npos ? std::string(url) : "...@" + std::string(url.substr(at + 1));
    *error = "proxy \"" + shown +
             "\" is not a URL such as socks5://host:port or http://user:password@host:port";
    return false;
  }
  const std::string scheme = Lower(url.substr(0, scheme_end));
  ProxySettings result;
  if (scheme == "socks4") {
    result.type = Enum_SOCKS4;
  } else if (scheme == "socks5") {
    result.type = Enum_SOCKS5;
  } else if (scheme == "http") {
    result.type = Enum_HTTP;
  } else {
    *error = "proxy scheme \"" + scheme + "\" is not socks4, socks5 or http";
    return false;
  }
  std::string_view rest = url.substr(scheme_end + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view credentials = rest.substr(0, at);
    const size_t colon = credentials.find(':');
    const std::string_view user = credentials.substr(0, colon);
    const std::string_view password =
        colon == std::string_view::npos ? std::string_view() : credentials.substr(colon + 1);
    if (!PercentDecode(user, &result.user) || !PercentDecode(password, &result.password)) {
      *error = "proxy credentials hold a bad percent escape";
      return false;
    }
    if (result.type == Enum_SOCKS4 && colon != std::string_view::npos) {
      *error = "a SOCKS4 proxy takes no password; use socks5:// for one";
      return false;
    }
    rest = rest.substr(at + 1);
  }
  if (!SplitHostPort(rest, &result.host, &result.port, error, "proxy address")) return false;
  *proxy = std::move(result);
  return true;
}

}  // namespace qorv::cli
