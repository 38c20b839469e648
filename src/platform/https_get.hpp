#pragma once
// GET over HTTPS with libcurl, for the updater: the certificate is checked against the
// system's store (or the given PEM file), redirects stay on https, any status outside
// 200-299 fails, and the body reaches the caller piece by piece as it arrives.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"

namespace nymra {

struct HttpsGetOptions {
  std::string trust_file;                     // PEM trust anchors; empty: the system's store
  std::string user_agent = "nymra";
  const std::atomic<bool>* cancel = nullptr;  // set: the transfer ends with "cancelled"
};

struct HttpsBodySink {
  // Once, before any piece: the announced length (none when the server gave none).
  std::function<void(std::optional<std::uint64_t> length)> started;
  // Each piece; a failure ends the transfer with that text.
  std::function<Status(std::span<const std::uint8_t> piece)> piece;
};

Status https_get(const std::string& url, const HttpsGetOptions& options, const HttpsBodySink& sink);

// The whole body as text, refused once it grows beyond `max_bytes`.
Result<std::string> https_get_text(const std::string& url, const HttpsGetOptions& options, std::size_t max_bytes);

}  // namespace nymra
