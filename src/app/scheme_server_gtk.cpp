/*
 * Answers the web view's requests for the app scheme. register_app_scheme gives WebKit a
 * heap-allocated SchemeSource, and that pointer comes back with each request in
 * serve_scheme_request. There the host is checked first, then the bridge path, then the embedded
 * files, whose result serve_extra can replace. A hit becomes a 200 response with its headers, a
 * miss a not-found error.
 */
#include "app/scheme_server_gtk.hpp"

#include <string>

#include "app/app_origin.hpp"
#include "context/request_resolver.hpp"

namespace nymra {
namespace {

struct SchemeSource {
  const FileTable* files;
  std::string content_policy;
  ServeOverride serve_extra;
  BridgeRequestHandler bridge;
};

std::string with_charset(std::string_view type) {
  // "text/html" becomes "text/html; charset=utf-8", while "image/png" passes unchanged.
  if (type.starts_with("text/") || type == "application/json") return std::string(type) + "; charset=utf-8";
  return std::string(type);
}

void finish_not_found(WebKitURISchemeRequest* request, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer source_ptr) {
  const auto* source = static_cast<const SchemeSource*>(source_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_page(uri)) {
    finish_not_found(request, "unknown host");
    return;
  }
  // With no bridge handler set, this path is looked up like any other file. Otherwise the handler
  // has to finish the request, since nothing more is done with it here.
  if (request_path_of(uri) == kBridgePath && source->bridge) {
    source->bridge(request);
    return;
  }
  auto served = serve_request(*source->files, request_path_of(uri));
  // Asked even when the embedded lookup succeeded, so its page wins; an empty answer keeps the
  // lookup's result, error included.
  if (source->serve_extra) {
    if (auto page = source->serve_extra(request_path_of(uri))) served = std::move(*page);
  }
  if (!served) {
    finish_not_found(request, served.error().c_str());
    return;
  }
  // The body moves to the heap so that the GBytes can point at it without a copy. The free
  // function deletes the string with the last reference, which may be after this function has
  // returned.
  auto* body = new std::string(std::move(served.value().body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string content_type = with_charset(served.value().content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // The same type as a header, so that fetch() sees it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // Every file, not only pages: a worker takes its policy from its own script's answer.
  if (!source->content_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", source->content_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops only this function's own references; the response keeps the stream, and the stream the
  // bytes, while WebKit still reads them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const FileTable& files, std::string content_policy,
                         ServeOverride serve_extra, BridgeRequestHandler bridge) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_scheme_request,
                                         new SchemeSource{&files, std::move(content_policy), std::move(serve_extra),
                                                          std::move(bridge)},
                                         [](gpointer source) { delete static_cast<SchemeSource*>(source); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace nymra
