#include "context/request_resolver.hpp"

#include <array>
#include <utility>

#include "context/brotli_codec.hpp"

namespace nymra {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return len;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t len = utf8_sequence_length(bytes);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      len = 1;
    } else {
      out.append(bytes.substr(0, len));
    }
    bytes.remove_prefix(len);
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode_path(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
    } else {
      bytes += path[i];
    }
  }
  return utf8_lossy(bytes);
}

const EmbeddedFile* resolve_request(const FileTable& table, std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode_path(request_path);
  std::string name;
  if (path.empty()) {
    name = "index.html";
  } else {
    name = path.front() == '/' ? path.substr(1) : path;
  }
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
  auto body = brotli_decompress(file->data, file->size, file->original_size);
  if (!body) return fail(body.error());
  return ServedFile{std::move(body.value()), content_type_for(file->key)};
}

}  // namespace nymra
