/*
 * Opens a sealed bundle of reference texts and answers requests for one of them by name. A
 * resource name such as "spells.json" is reduced to its stem, and lookup runs init before it
 * searches the map. The outcome of the opening, the map or an error text, stays in state_ and is
 * written only inside call_once, so lookups read it without a lock of their own. The free
 * functions at the end pass their calls to one store shared by the process.
 */
#include "store/srd_data.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/srd_bundle.hpp"

namespace nymra {
namespace {

constexpr std::string_view kSuffix = ".json";

bool is_area_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

SrdBundle built_in_bundle() {
  SrdBundle bundle;
  bundle.blob = std::span<const unsigned char>(srd_bundle::kBlob, srd_bundle::kBlobSize);
  std::copy(std::begin(srd_bundle::kKey), std::end(srd_bundle::kKey), bundle.key.begin());
  return bundle;
}

// The static is built on the first call, which C++ makes thread-safe. Building it only keeps the
// source function; the bundle is fetched later, in init.
SrdAreaStore& process_store() {
  static SrdAreaStore store(built_in_bundle);
  return store;
}

}  // namespace

Result<SrdAreaMap> parse_srd_areas(std::string_view plaintext) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(plaintext);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("srd json invalid: ") + e.what());
  }
  if (!root.is_object()) {
    return fail(std::string("srd json invalid: expected an object, found ") + root.type_name());
  }
  SrdAreaMap areas;
  for (auto& [name, text] : root.items()) {
    if (!text.is_string()) {
      return fail("srd json invalid: area " + name + " is " + text.type_name() +
                  ", expected a string");
    }
    // The text is moved out of root, which is dropped when the function returns, so large area
    // texts are not held twice.
    areas.insert_or_assign(name, std::move(text.get_ref<std::string&>()));
  }
  return areas;
}

Result<std::string> srd_area_from_name(std::string_view name) {
  if (name.size() < kSuffix.size() || !name.ends_with(kSuffix)) {
    return fail("expected .json suffix: " + std::string(name));
  }
  // ".json" alone passes the suffix test and leaves an empty stem, which all_of below would
  // accept.
  if (name == kSuffix) return fail("empty area");
  const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
  // Dots, slashes and capitals are refused here: "../x.json" fails on its dots and "Spells.json"
  // on its S.
  if (!std::all_of(stem.begin(), stem.end(), is_area_char)) {
    return fail("invalid srd area: " + std::string(name));
  }
  return std::string(stem);
}

SrdAreaStore::SrdAreaStore(std::function<SrdBundle()> source) : source_(std::move(source)) {}

void SrdAreaStore::init() {
  std::call_once(once_, [this] {
    const SrdBundle bundle = source_();
    Result<Bytes> plain = sealed::open(sealed::Framing::Bare, bundle.key, bundle.blob);
    if (!plain) {
      // Returning normally uses up once_, so this error is kept and later lookups answer it
      // without another try.
      state_ = plain.error();
      return;
    }
    const Bytes& text = plain.value();
    Result<SrdAreaMap> areas =
        parse_srd_areas(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // The plaintext is released here; only the per-area texts stay.
    Bytes().swap(plain.value());
    if (!areas) {
      state_ = areas.error();
      return;
    }
    state_ = std::move(areas.value());
  });
}

Result<std::string> SrdAreaStore::lookup(std::string_view area) {
  init();
  if (const auto* error = std::get_if<std::string>(&state_)) return fail(*error);
  const auto& areas = std::get<SrdAreaMap>(state_);
  const auto found = areas.find(area);
  if (found == areas.end()) return fail("unknown srd area: " + std::string(area));
  return found->second;
}

Result<std::string> SrdAreaStore::load_resource(std::string_view name) {
  return lookup(TRY(srd_area_from_name(name)));
}

void init_srd_areas() { process_store().init(); }

Result<std::string> srd_area_lookup(std::string_view area) {
  return process_store().lookup(area);
}

Result<std::string> load_srd_resource(std::string_view name) {
  return process_store().load_resource(name);
}

}  // namespace nymra
