#pragma once
// How a request of the window's page turns into an embedded file: one trailing "/" removed,
// percent-decoding, "index.html" for the empty path, then the name, name + ".html",
// name + "/index.html" and finally "index.html". Keys are exact, so "..", escapes and NUL
// bytes can only select a file whose key is spelt that way (none is): they end at index.html.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "context/embedded_files.hpp"

namespace nymra {

// Percent-decodes a path as UTF-8; malformed escapes stay as written and byte sequences that
// are not UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view path);

// The file that answers a request path (no query or fragment); nullptr only if the table
// lacks "/index.html".
const EmbeddedFile* resolve_request(const FileTable& table, std::string_view request_path);

// The request path of a page URL: what lies between the authority and "?" or "#".
std::string_view request_path_of(std::string_view uri);

// Content type that the browser accepts for the file's kind, by the key's extension.
std::string_view content_type_for(std::string_view key);

struct ServedFile {
  std::string body;
  std::string_view content_type;
};

// Resolves and decompresses (no cache: each request costs one decompression).
Result<ServedFile> serve_request(const FileTable& table, std::string_view request_path);

}  // namespace nymra
