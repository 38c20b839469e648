/*
 * Turns a page's request into the bytes and content type of an embedded file. request_path_of cuts
 * the path out of a URL, resolve_request tries a short list of keys against the table, and
 * serve_request decompresses the file found. The type is chosen from the key that matched, not
 * from the path requested.
 */
#include "context/request_resolver.hpp"

#include <array>
#include <utility>

#include "base/url.hpp"
#include "base/utf8.hpp"
#include "context/brotli_codec.hpp"

namespace nymra {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
  return utf8_lossy(percent_decode(path, false));
}

const EmbeddedFile* resolve_request(const FileTable& table, std::string_view request_path) {
  // Done before decoding, so a final "%2F" is not removed as a trailing slash.
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode_path(request_path);
  std::string name;
  if (path.empty()) {
    name = "index.html";
  } else {
    name = path.front() == '/' ? path.substr(1) : path;
  }
  // The order is the precedence: "/play" tries "/play", then "/play.html", then
  // "/play/index.html". The last entry catches every path that matched nothing.
  const std::array<std::string, 4> candidates = {"/" + name, "/" + name + ".html", "/" + name + "/index.html",
                                                 "/index.html"};
  for (const auto& key : candidates) {
    if (const EmbeddedFile* file = table.find(key)) return file;
  }
  return nullptr;
}

std::string_view request_path_of(std::string_view uri) {
  std::size_t start = 0;
  if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    start = uri.find('/', scheme_end + 3);
    if (start == std::string_view::npos) return {};
  }
  std::string_view rest = uri.substr(start);
  // With neither mark present the search gives npos, and substr then keeps everything.
  return rest.substr(0, rest.find_first_of("?#"));
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},    {".ico", "image/x-icon"},
      {".webp", "image/webp"},       {".gif", "image/gif"},        {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".txt", "text/plain"},       {".md", "text/markdown"},
  };
  // Case-sensitive, and the order is free: each extension includes its dot, so ".js" matches
  // neither ".mjs" nor ".json".
  for (const auto& [extension, type] : kTypes) {
    if (ends_with(key, extension)) return type;
  }
  // A page path without an extension ("/play") is a page.
  std::string_view last = key.substr(key.rfind('/') + 1);
  if (last.find('.') == std::string_view::npos) return "text/html";
  return "application/octet-stream";
}

Result<ServedFile> serve_request(const FileTable& table, std::string_view request_path) {
  const EmbeddedFile* file = resolve_request(table, request_path);
  if (!file) return fail("not found");
  // A missing "/x.png" that fell back to "/index.html" is therefore sent as text/html. TRY passes
  // a decompression error on to the caller.
  return ServedFile{TRY(brotli_decompress(file->data, file->size, file->original_size)), content_type_for(file->key)};
}

}  // namespace nymra
