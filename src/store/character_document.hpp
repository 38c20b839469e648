#pragma once
// What the store takes as a character document, whichever road it comes by (the page's save,
// the console tool): a JSON object, of at most kMaxCharacterBytes of text. A file in the
// characters folder larger than that plus the seal's framing is refused unread, so that a
// stray large file neither holds the calls behind it nor fills the memory.
#include <cstddef>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/sealed_blob.hpp"

namespace nymra {

// A real character is about a megabyte of JSON text at the most; sixteen times that leaves
// room for any real one. The page's message has the same bound (app/bridge_message.cpp checks
// that it is no higher), so every document a page can send fits.
inline constexpr std::size_t kMaxCharacterBytes = 16 * 1024 * 1024;
// The most bytes a character file may have: the document and the seal's framing.
inline constexpr std::size_t kMaxCharacterFileBytes = kMaxCharacterBytes + sealed::overhead(sealed::Framing::Tagged);

// Refuses a value that is not a JSON object: "a character document is a JSON object, not
// an array" (a number, a text, null, true or false).
Status check_character_document(const Json& value);
// The same for a document's JSON text, from its first character; text that is not well-formed
// JSON is left to the reader (it gives the reason).
Status check_character_document_text(std::string_view json_text);

}  // namespace nymra
