/*
 * Downloads one https URL through libcurl, blocking until the transfer ends, and streams the body
 * to the caller's sink. A Transfer on the stack of https_get is shared with the callbacks by
 * pointer: on_body judges the status before passing a piece on, on_progress watches the cancel
 * flag, and either may leave a failure text there. https_get_text builds on this with a sink that
 * gathers the body into a bounded string.
 */
#include "platform/https_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace nymra {
namespace {

struct Transfer {
  CURL* curl = nullptr;
  const HttpsBodySink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  bool started = false;
  long status = 0;
  std::string failure;  // why our callback ended the transfer
};

bool status_ok(long status) { return status >= 200 && status <= 299; }

// Reached from the first accepted piece and again at the end of https_get; the flag keeps the sink
// from hearing a second start. libcurl gives -1 for an unknown length, which becomes nullopt,
// while an announced 0 stays 0.
void announce(Transfer& t) {
  if (t.started) return;
  t.started = true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (t.sink->started) t.sink->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  if (!status_ok(t.status)) return CURL_WRITEFUNC_ERROR;  // a failed status: its body is not read
  announce(t);
  if (t.sink->piece) {
    if (auto taken = t.sink->piece({reinterpret_cast<const std::uint8_t*>(data), length}); !taken) {
      // Kept here because libcurl itself would report only a general write error.
      t.failure = taken.error();
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.cancel && t.cancel->load()) {
    t.failure = "cancelled";
    return 1;
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Status https_get(const std::string& url, const HttpsGetOptions& options, const HttpsBodySink& sink) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("cannot start an HTTP client");
  Transfer t;
  t.curl = curl.get();
  t.sink = &sink;
  t.cancel = options.cancel;
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.trust_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.trust_file.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // libcurl calls on_progress only with this set to 0; otherwise the cancel flag would go unseen.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
  // The order matters: a callback that stops the transfer also makes `code` an error, so testing
  // `code` first would turn "cancelled" or "status 404" into libcurl's own wording. Status 0 means
  // no response came, which leaves the reason to libcurl.
  if (!t.failure.empty()) return fail(t.failure);
  if (t.status != 0 && !status_ok(t.status)) return fail("status " + std::to_string(t.status));
  if (code != CURLE_OK) return fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(code)));
  announce(t);  // an empty body: no piece came, but the transfer started and finished
  return success();
}

Result<std::string> https_get_text(const std::string& url, const HttpsGetOptions& options, std::size_t max_bytes) {
  std::string body;
  HttpsBodySink sink;
  sink.piece = [&](std::span<const std::uint8_t> piece) -> Status {
    // Tested before appending, so `body` stays within the limit: with max_bytes 10 and 8 held, a
    // piece of 2 fits and one of 3 ends the transfer.
    if (body.size() + piece.size() > max_bytes) return fail("answer larger than " + std::to_string(max_bytes) + " bytes");
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return success();
  };
  if (auto got = https_get(url, options, sink); !got) return fail(got.error());
  return body;
}

}  // namespace nymra
