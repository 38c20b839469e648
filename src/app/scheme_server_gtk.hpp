#pragma once
// Serving the embedded front end to the web view under the program's own scheme
// (nymra-app://app.localhost/…), registered as secure and CORS-enabled.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "context/embedded_files.hpp"
#include "context/request_resolver.hpp"

namespace nymra {

// A file served in place of the embedded ones for a request path, or nothing (the test
// program's pages).
using ServeOverride = std::function<std::optional<ServedFile>(std::string_view path)>;

// The page bridge's second channel: invoke() posts the commands with large replies here
// (POST, the message as the body) and reads the reply as the response body. Large texts go
// through the network path as bytes instead of as script values on the main loop.
inline constexpr std::string_view kBridgePath = "/__bridge__";
using BridgeRequestHandler = std::function<void(WebKitURISchemeRequest*)>;

// `files` must outlive the web context. Every file is served with `content_policy` as its
// Content-Security-Policy (none when empty). Requests for kBridgePath go to `bridge`.
void register_app_scheme(WebKitWebContext* context, const FileTable& files, std::string content_policy,
                         ServeOverride serve_extra, BridgeRequestHandler bridge);

}  // namespace nymra
