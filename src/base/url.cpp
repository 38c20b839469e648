#include "base/url.hpp"

#include <algorithm>
#include <cctype>

namespace nymra {
namespace {

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// A host is a bracketed IPv6 literal or a name without the characters that delimit the
// parts of a URL: a ":" left in a name would be read back as the start of a port.
std::optional<std::string> host_error(std::string_view host) {
  if (host.starts_with('[')) {
    std::string_view inside = host.substr(1);
    if (!inside.ends_with(']') || inside.size() < 2) return "invalid IPv6 address";
    inside.remove_suffix(1);
    if (!std::all_of(inside.begin(), inside.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; })) {
      return "invalid IPv6 address";
    }
    return std::nullopt;
  }
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7f || std::string_view("<>^|%\"`{}\\:[]").find(static_cast<char>(c)) != std::string_view::npos) {
      return "invalid domain character";
    }
  }
  return std::nullopt;
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Percent-encodes controls, non-ASCII bytes and the characters in `extra`.
std::string encode(std::string_view s, std::string_view extra) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x21 || c >= 0x7f || extra.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Resolves "." and ".." segments of a path that starts with "/".
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    std::string lowered = lower(segment);
    const bool last = end == path.size();
    if (lowered == "." || lowered == "%2e") {
      if (last) segments.emplace_back();
    } else if (lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (auto segment : segments) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_as_space) {
  auto hex_value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (plus_as_space && text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

Result<Url> Url::parse(std::string_view input) {
  // Leading and trailing controls and spaces are dropped, tabs and newlines removed.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string text;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  Url url;
  std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return fail("relative URL without a base");
  }
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return fail("relative URL without a base");
  }
  url.scheme_ = lower(std::string_view(text).substr(0, colon));
  std::string_view rest = std::string_view(text).substr(colon + 1);
  const bool special = is_special(url.scheme_);

  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = encode(rest.substr(hash + 1), " \"<>`");
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.query_ = encode(rest.substr(question + 1), special ? " \"#<>'" : " \"#<>");
    rest = rest.substr(0, question);
  }

  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  if (special || rest.starts_with("//")) {
    url.has_authority_ = true;
    // A special scheme skips any run of slashes; otherwise exactly the two of "//", so that
    // the slashes after them stay the path's ("nymra:////x" has an empty host and "//x").
    // "file:" takes a host only after exactly "//" ("file:///x" has an empty host and the
    // path "/x"; "file:/x" and "file:x" have no host).
    bool no_host = false;
    if (url.scheme_ == "file") {
      if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
        rest.remove_prefix(2);
      } else {
        no_host = true;
      }
    } else if (special) {
      while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    } else {
      rest.remove_prefix(2);
    }
    std::size_t end = 0;
    while (!no_host && end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.userinfo_ = encode(authority.substr(0, at), " \"<>`#?{}/:;=@[\\]^|");
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    if (auto port_colon = authority.rfind(':');
        port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
      std::string_view port = authority.substr(port_colon + 1);
      if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return fail("invalid port number");
      }
      // Leading zeros name the same port: "0080" is written as "80" (and so as no port
      // for http).
      while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
      if (port.size() > 5 || (!port.empty() && std::stoi(std::string(port)) > 65535)) return fail("invalid port number");
      if (port != default_port(url.scheme_)) url.port_ = std::string(port);
      host = authority.substr(0, port_colon);
    }
    if (auto invalid = host_error(host)) return fail(*invalid);
    if (host.empty() && special && url.scheme_ != "file") return fail("empty host");
    url.host_ = special ? lower(host) : std::string(host);
  }

  std::string path;
  for (char c : rest) path += (special && c == '\\') ? '/' : c;
  if (special || (url.has_authority_ && !path.empty()) || path.starts_with("/")) {
    if (!path.starts_with("/")) path.insert(path.begin(), '/');
    path = remove_dot_segments(path);
  }
  url.path_ = encode(path, " \"<>`{}");
  return url;
}

std::vector<std::pair<std::string, std::string>> Url::query_pairs() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!query_) return pairs;
  std::string_view rest = *query_;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      std::size_t eq = pair.find('=');
      pairs.emplace_back(percent_decode(pair.substr(0, eq), true),
                         eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return pairs;
}

std::string Url::text() const {
  std::string out = scheme_ + ":";
  if (has_authority_) {
    out += "//";
    if (!userinfo_.empty()) out += userinfo_ + "@";
    out += host_;
    if (!port_.empty()) out += ":" + port_;
  }
  // Without an authority, a path that begins with "//" would be read back as one: "/."
  // keeps it a path ("nymra:/.//x" reads as the path "//x" again).
  if (!has_authority_ && path_.starts_with("//")) out += "/.";
  out += path_;
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

bool is_https_url(std::string_view text) {
  auto parsed = Url::parse(text);
  return parsed && parsed.value().scheme() == "https";
}

}  // namespace nymra
