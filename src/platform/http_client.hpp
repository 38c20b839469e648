#pragma once
// An HTTP client over libcurl with the settings every exchange with the web service uses:
// HTTP/1.1, TLS checked against the system's certificate authorities (or the given bundle),
// at most 10 redirects and only to https when the request is https, no cookies, no
// user agent. The status is judged before the body: the body of an answer
// outside 200 to 299 is not read. A request carries a secret (a token in a header or in its
// body) unless it says otherwise, so a redirect to another origin (scheme, host and port) is
// refused rather than followed. Every body is bounded: an answer longer than the request's
// limit, announced or streamed, ends the transfer before more of it is kept. A header line
// with a NUL, CR or LF in it is never sent.
//
// A transfer ends on a server that stops answering (platform/network_limits.hpp: a connect
// time-out and a least speed), with an error that says "timed out" and sets `timed_out`; a slow
// service that keeps sending is waited for. The owner's cancellation flag ends it at once (the
// program sets it when it quits).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network_limits.hpp"

namespace nymra {

// The limit of an answer read into memory (the JSON answers of the web service).
inline constexpr std::uint64_t kMaxAnswerBytes = 256 * 1024;

// Whether a text holds a NUL (which would cut a header line there), a CR or an LF (which
// would end it and start lines of its own): such a text may not go into a request header.
bool breaks_header_line(std::string_view text);

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST only; empty: no body
  // A download: a successful answer's body goes to `on_piece` as it arrives (not into the
  // answer's `body`), after `on_start` has been told its announced length (none when the
  // server gave none). A piece that `on_piece` refuses ends the transfer as a failed body.
  std::function<void(std::optional<std::uint64_t> length)> on_start = {};
  std::function<bool(std::string_view piece)> on_piece = {};
  // The most bytes of body taken, kept or handed to `on_piece`.
  std::uint64_t max_body = kMaxAnswerBytes;
  // Only for requests without a secret (the update's files may live on another host).
  bool follow_other_origins = false;
};

struct HttpAnswer {
  enum class Outcome {
    NotSent,       // no status came: `error` says why (and names the URL)
    Status,        // a status outside 200 to 299; the body was not read
    BodyFailed,    // a status of success, then the body could not be read: `error`
    TooLarge,      // a status of success and a body over the request's limit: `error`
    Done,          // a status of success and the whole body
  };
  Outcome outcome = Outcome::NotSent;
  long status = 0;
  std::string body;
  std::string error;
  bool timed_out = false;  // NotSent or BodyFailed because the server stopped answering
};

using TransferCancel = std::shared_ptr<std::atomic<bool>>;

struct HttpSettings {
  std::string ca_file;      // empty: the system's certificate authorities
  TransferCancel cancel;    // when set to true, running and later transfers end with an error
  TransferLimits limits;    // how long a server that stops answering is waited for
};

// Once at start, before any thread (the client also does it once if nobody has).
void init_http();

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and waits for its answer; the client may be used again (the resend
  // of a refused download reuses its connection).
  HttpAnswer send(const HttpRequest& request);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpSettings settings_;
};

}  // namespace nymra
