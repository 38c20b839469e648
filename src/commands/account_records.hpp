#pragma once
// The records read from the web service's answers, and the form in which theme-pack records
// are handed to the page. Read with the strict record reader: a repeated field, a missing
// field or a value of the wrong type fails the whole answer.
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace nymra {

struct RedeemResponse {
  std::string access;
  std::string refresh;
  Json user;  // any value, null included; handed to the page unchanged
};

struct RefreshResponse {
  std::string access;
  std::string refresh;
};

struct ManifestResponse {
  std::string manifest_json;  // the signed text itself
  std::string sig;            // base64 of the signature
};

struct DlcPackInfo {
  std::string id;
  std::string title;
  std::string category;
  bool core_bundle = false;
  std::string sha256;
  bool operator==(const DlcPackInfo&) const = default;
};

struct Manifest {
  std::vector<DlcPackInfo> packs;
};

// Each reads one JSON text; a failure's text is the reader's message (with line and column).
Result<RedeemResponse> read_redeem_response(std::string_view text);
Result<RefreshResponse> read_refresh_response(std::string_view text);
Result<ManifestResponse> read_manifest_response(std::string_view text);
Result<Manifest> read_manifest(std::string_view text);

// The page's form: a compact array of {id, title, category, coreBundle, sha256} in this key
// order, coreBundle always written.
std::string dlc_packs_json(const std::vector<DlcPackInfo>& packs);

}  // namespace nymra
