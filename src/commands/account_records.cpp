/*
 * Turns the service's JSON answers into typed records and writes pack records back out as JSON
 * text. Each reader hands its text, a field table and a fill function to read_text, which parses
 * strictly, matches the root against the table and lets the fill function copy the fields out.
 * Manifest packs take a second pass through their own table.
 */
#include "commands/account_records.hpp"

#include "base/json_record.hpp"
#include "base/strict_json.hpp"

namespace nymra {
namespace {

// The order here is the index order in the fill functions: f[0] is access, f[1] refresh, f[2]
// user. Reordering a table means changing its reader too.
const RecordSpec kRedeem{"struct RedeemResponse",
                         {{"access", FieldKind::String}, {"refresh", FieldKind::String}, {"user", FieldKind::Any}}};
const RecordSpec kRefresh{"struct RefreshResponse", {{"access", FieldKind::String}, {"refresh", FieldKind::String}}};
const RecordSpec kManifestResponse{"struct ManifestResponse",
                                   {{"manifestJson", FieldKind::String}, {"sig", FieldKind::String}}};
const RecordSpec kManifest{"struct Manifest", {{"packs", FieldKind::Array}}};
// The false marks coreBundle as optional: its slot may be null, unlike those of the other fields.
const RecordSpec kPack{"struct DlcPackInfo",
                       {{"id", FieldKind::String},
                        {"title", FieldKind::String},
                        {"category", FieldKind::String},
                        {"coreBundle", FieldKind::Bool, false},
                        {"sha256", FieldKind::String}}};

// A node as a JSON value for the page (numbers as the JSON library reads their text).
Json to_json(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::Null: return nullptr;
    case JsonNode::Kind::Bool: return node.boolean;
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Float: return Json::parse(node.text);
    case JsonNode::Kind::String: return node.text;
    case JsonNode::Kind::Array: {
      Json items = Json::array();
      for (const auto& item : node.items) items.push_back(to_json(item));
      return items;
    }
    case JsonNode::Kind::Object: {
      Json object = Json::object();
      // Assignment by key lets the last of repeated keys win: {"a":1,"a":2} becomes a = 2.
      for (const auto& member : node.members) object[member.key] = to_json(member.value);
      return object;
    }
  }
  return nullptr;
}

template <class Record, class Fill>
Result<Record> read_text(std::string_view text, const RecordSpec& spec, Fill fill) {
  // The fields are pointers into this tree, so it has to stay alive until fill has copied what it
  // needs.
  const JsonNode root = TRY(parse_strict_json(text));
  const auto fields = TRY(read_record(root, spec));  // points into root
  return fill(fields);
}

}  // namespace

Result<RedeemResponse> read_redeem_response(std::string_view text) {
  return read_text<RedeemResponse>(text, kRedeem, [](const auto& f) -> Result<RedeemResponse> {
    return RedeemResponse{f[0]->text, f[1]->text, to_json(*f[2])};
  });
}

Result<RefreshResponse> read_refresh_response(std::string_view text) {
  return read_text<RefreshResponse>(text, kRefresh, [](const auto& f) -> Result<RefreshResponse> {
    return RefreshResponse{f[0]->text, f[1]->text};
  });
}

Result<ManifestResponse> read_manifest_response(std::string_view text) {
  return read_text<ManifestResponse>(text, kManifestResponse, [](const auto& f) -> Result<ManifestResponse> {
    return ManifestResponse{f[0]->text, f[1]->text};
  });
}

Result<Manifest> read_manifest(std::string_view text) {
  return read_text<Manifest>(text, kManifest, [](const auto& f) -> Result<Manifest> {
    Manifest manifest;
    // Packs keep the order of the array, and the first one that does not fit the table fails the
    // whole manifest.
    for (const JsonNode& item : f[0]->items) {
      const auto p = TRY(read_record(item, kPack));
      // An absent coreBundle reads as false.
      manifest.packs.push_back({p[0]->text, p[1]->text, p[2]->text, p[3] ? p[3]->boolean : false, p[4]->text});
    }
    return manifest;
  });
}

std::string dlc_packs_json(const std::vector<DlcPackInfo>& packs) {
  std::string text = "[";
  for (const auto& pack : packs) {
    // The opening bracket alone has size 1, so a comma goes before every pack but the first; no
    // packs give "[]".
    if (text.size() > 1) text += ',';
    text += "{\"id\":" + Json(pack.id).dump() + ",\"title\":" + Json(pack.title).dump() +
            ",\"category\":" + Json(pack.category).dump() + ",\"coreBundle\":" + (pack.core_bundle ? "true" : "false") +
            ",\"sha256\":" + Json(pack.sha256).dump() + "}";
  }
  return text + "]";
}

}  // namespace nymra
