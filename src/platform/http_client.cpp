#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string_view>

namespace nymra {
namespace {

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer has seen so far.
struct Transfer {
  CURL* curl = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  long status = 0;           // of the last complete header block
  bool refused_body = false;  // the status was a failure: the body was not read
  bool has_location = false;  // the current header block names a new place
  const HttpRequest* request = nullptr;
  bool started = false;       // the body's receiver has been told its length
  std::string body;
  std::string location;          // of the current header block
  bool other_origin = false;     // a redirect to another origin was refused
  std::uint64_t received = 0;    // bytes of body so far
  bool too_large = false;        // the body went (or was announced) over the limit
};

void start_body(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  if (!transfer.request->on_start) return;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.request->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

bool success_status(long status) { return status >= 200 && status <= 299; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Scheme, host and port of a URL, or of `reference` taken relative to `base`; empty when
// it cannot be read.
std::string origin_of(const char* base, const std::string& reference = {}) {
  CURLU* url = curl_url();
  if (!url) return {};
  std::string origin;
  if (curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK &&
      (reference.empty() || curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK)) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = lower(scheme) + "://" + lower(host) + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(url);
  return origin;
}

// Whether the redirect named by the current header block stays on the request's origin.
bool redirect_stays(const Transfer& transfer) {
  const char* current = nullptr;
  curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &current);
  if (!current) return false;
  const std::string here = origin_of(transfer.request->url.c_str());
  return !here.empty() && origin_of(current, transfer.location) == here;
}

bool announced_too_large(const Transfer& transfer) {
  curl_off_t announced = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  return announced >= 0 && static_cast<std::uint64_t>(announced) > transfer.request->max_body;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  }
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) transfer->has_location = false;  // a new header block
  if (starts_with_nocase(line, "location:")) {
    transfer->has_location = true;
    transfer->location = std::string(trimmed(line.substr(9)));
  }
  if (line == "\r\n" || line == "\n") {  // the end of one header block (interim, redirect or final)
    long code = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &code);
    transfer->status = code;
    const bool interim = code < 200;
    const bool followed = code >= 300 && code <= 399 && transfer->has_location;
    if (!interim && !followed && !success_status(code)) {
      transfer->refused_body = true;
      return 0;  // stop here: the body of a failed status is not read
    }
    // An announced length over the limit ends the transfer before any of the body is read.
    if (success_status(code) && announced_too_large(*transfer)) {
      transfer->too_large = true;
      return 0;
    }
    // The request's body or headers would go along: never to another origin.
    if (followed && !transfer->request->follow_other_origins && !redirect_stays(*transfer)) {
      transfer->other_origin = true;
      return 0;
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (!success_status(transfer->status)) {
    transfer->refused_body = true;
    return 0;  // stop: the body of a failed status is not read
  }
  transfer->received += size * count;
  if (transfer->received > transfer->request->max_body) {
    transfer->too_large = true;
    return 0;  // stop before the piece is kept
  }
  start_body(*transfer);
  if (transfer->request->on_piece) return transfer->request->on_piece(std::string_view(data, size * count)) ? size * count : 0;
  transfer->body.append(data, size * count);
  return size * count;
}

// Called about once a second even while nothing arrives, so a cancellation is seen soon.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  return transfer->cancelled && transfer->cancelled->load() ? 1 : 0;
}

}  // namespace

bool breaks_header_line(std::string_view text) {
  return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

void init_http() { global_init_once(); }

struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

HttpClient::HttpClient(HttpSettings settings) : handle_(std::make_unique<Handle>()), settings_(std::move(settings)) {
  global_init_once();
  handle_->curl = curl_easy_init();
}

HttpClient::~HttpClient() = default;

HttpAnswer HttpClient::send(const HttpRequest& request) {
  HttpAnswer answer;
  CURL* curl = handle_->curl;
  if (!curl) {
    answer.error = "error sending request for url (" + request.url + "): the HTTP client could not be created";
    return answer;
  }
  if (settings_.cancel && settings_.cancel->load()) {
    answer.error = "error sending request for url (" + request.url + "): the program is quitting";
    return answer;
  }
  // A header line with a NUL would be cut there, one with a CR or LF would add lines of its own
  // (a token read back from the keyring goes into one): such a request is not sent.
  for (const auto& header : request.headers) {
    if (breaks_header_line(header)) {
      answer.error = "error sending request for url (" + request.url + "): a header holds a NUL, CR or LF";
      return answer;
    }
  }
  curl_easy_reset(curl);  // keeps the connection cache for a resend

  Transfer transfer;
  transfer.curl = curl;
  transfer.cancelled = settings_.cancel.get();
  transfer.request = &request;
  char message[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& header : request.headers) headers = curl_slist_append(headers, header.c_str());

  const bool https = std::string_view(request.url).starts_with("https://");
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Tokens never leave TLS: a redirect from https may only lead to https.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // A server that accepts and stays silent ends the transfer (the handshakes count as connecting).
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings_.limits.stall_bytes_per_second);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.limits.stall_time.count()));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (!settings_.ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    // libcurl would name a form content type for any POST: a request without a content type
    // of its own sends none.
    bool typed = false;
    for (const auto& header : request.headers) typed = typed || std::string_view(header).starts_with("Content-Type:");
    if (!typed) headers = curl_slist_append(headers, "Content-Type:");
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  const bool timed_out = code == CURLE_OPERATION_TIMEDOUT;
  const std::string cause = (timed_out ? "timed out: " : "") +
                            (message[0] ? std::string(message) : std::string(curl_easy_strerror(code)));

  // A redirect that could not be followed (too many, or away from https) is no answer either.
  const bool unfollowed = transfer.status >= 300 && transfer.status <= 399 && code != CURLE_OK && !transfer.refused_body;
  answer.status = transfer.status;
  if (transfer.other_origin) {
    answer.outcome = HttpAnswer::Outcome::NotSent;
    answer.error = "error sending request for url (" + request.url + "): redirect to another origin refused";
  } else if (transfer.status == 0 || unfollowed) {
    answer.outcome = HttpAnswer::Outcome::NotSent;
    answer.error = "error sending request for url (" + request.url + "): " + cause;
    answer.timed_out = timed_out;
  } else if (!success_status(transfer.status)) {
    answer.outcome = HttpAnswer::Outcome::Status;
  } else if (transfer.too_large) {
    answer.outcome = HttpAnswer::Outcome::TooLarge;
    answer.error = "response body larger than " + std::to_string(request.max_body) + " bytes";
  } else if (code != CURLE_OK) {
    answer.outcome = HttpAnswer::Outcome::BodyFailed;
    answer.error = "error reading response body: " + cause;
    answer.timed_out = timed_out;
  } else {
    answer.outcome = HttpAnswer::Outcome::Done;
    start_body(transfer);  // an empty body: no piece came
    answer.body = std::move(transfer.body);
  }
  return answer;
}

}  // namespace nymra
