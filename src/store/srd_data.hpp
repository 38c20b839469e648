#pragma once
// Reference data service: the SRD areas (spells, races, classes, …) as JSON texts, served
// by area name from the sealed bundle, which is opened once per process on first use.
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "platform/sealed_blob.hpp"

namespace nymra {

// The sealed bundle and its key, as handed to a store when it opens.
struct SrdBundle {
  std::span<const unsigned char> blob;  // sealed::Framing::Bare
  sealed::Key key{};
};

// The opened areas: area name → the area's JSON text (never parsed here).
using SrdAreaMap = std::map<std::string, std::string, std::less<>>;

// One once-opened set of areas. The process-wide store uses the built-in bundle; tests make
// their own with a bundle of their choosing.
class SrdAreaStore {
 public:
  // `source` is asked for the bundle at most once, on the first lookup.
  explicit SrdAreaStore(std::function<SrdBundle()> source);

  // Opens the bundle unless that already happened (concurrent callers wait for one opening).
  void init();
  // A copy of the area's text, the stored opening error, or "unknown srd area: {}".
  Result<std::string> lookup(std::string_view area);
  // The page command: checks "<area>.json", then looks the area up.
  Result<std::string> load_resource(std::string_view name);

 private:
  std::function<SrdBundle()> source_;
  std::once_flag once_;
  std::variant<SrdAreaMap, std::string> state_;
};

// Parses the opened bundle: a JSON object whose members are area texts (a repeated name
// keeps its last text); otherwise "srd json invalid: {}".
Result<SrdAreaMap> parse_srd_areas(std::string_view plaintext);

// Checks a requested resource name; the area name (the stem) or the refusal text.
Result<std::string> srd_area_from_name(std::string_view name);

// The process-wide service over the built-in bundle.
void init_srd_areas();
Result<std::string> srd_area_lookup(std::string_view area);
Result<std::string> load_srd_resource(std::string_view name);

}  // namespace nymra
