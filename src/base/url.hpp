#pragma once
// A small URL parser for the program's own needs: deep links ("nymra://auth?state=..&code=..")
// and the URL opener's scope check (http/https). Absolute URLs only; the scheme is turned to
// lower case; text() writes the URL back in one normal form, which parse() reads back as
// the same URL.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace nymra {

// Decodes "%XX" escapes (a malformed escape stays as it is); with plus_as_space, "+" is a blank
// as in form-encoded query pairs. The result is raw bytes, not checked as UTF-8.
std::string percent_decode(std::string_view text, bool plus_as_space);

class Url {
 public:
  static Result<Url> parse(std::string_view text);

  const std::string& scheme() const { return scheme_; }
  bool has_authority() const { return has_authority_; }
  const std::string& userinfo() const { return userinfo_; }
  const std::string& host() const { return host_; }
  const std::string& port() const { return port_; }  // empty when none or the scheme's default
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The query as decoded name/value pairs (application/x-www-form-urlencoded).
  std::vector<std::pair<std::string, std::string>> query_pairs() const;

  std::string text() const;

 private:
  std::string scheme_;
  bool has_authority_ = false;
  std::string userinfo_, host_, port_, path_;
  std::optional<std::string> query_, fragment_;
};

// An absolute URL of the https scheme (a host is part of it: parse() refuses an https URL
// without one). Secrets and updates travel over such addresses only.
bool is_https_url(std::string_view text);

}  // namespace nymra
