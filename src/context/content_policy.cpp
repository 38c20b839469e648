/*
 * Holds the window's policy as one string literal, so the returned view stays valid for the whole
 * run; each directive but the last must keep its "; ".
 */
#include "context/content_policy.hpp"

namespace nymra {

std::string_view window_content_policy() {
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "worker-src 'self' blob:; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; "
         "font-src 'self'; "
         "connect-src 'self'; "
         "media-src 'none'; "
         "object-src 'none'; "
         "frame-src 'none'; "
         "base-uri 'none'; "
         "form-action 'none'; "
         "frame-ancestors 'none'";
}

}  // namespace nymra
