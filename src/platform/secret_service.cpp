#include "platform/secret_service.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace nymra::keyring {
namespace {

const SecretSchema kCredentialSchema = {
    "app.nymra.Credential",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const SecretSchema kKeySchema = {
    "app.nymra.DataProtectionKey",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The same schemas for searching: gnome-keyring does not match the schema name of items in
// a locked collection, so a search by name would miss a locked item and take it for one
// that does not exist. Our own attributes ("service" with "user" or "purpose") find it.
SecretSchema search_form(SecretSchema schema) {
  schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
  return schema;
}

const SecretSchema kCredentialSearch = search_form(kCredentialSchema);
const SecretSchema kKeySearch = search_form(kKeySchema);

const SecretSchema* schema_of(Schema schema) {
  return schema == Schema::credential ? &kCredentialSchema : &kKeySchema;
}

const SecretSchema* search_schema_of(Schema schema) {
  return schema == Schema::credential ? &kCredentialSearch : &kKeySearch;
}

const char* const kLocked =
    "the keyring is locked: unlock it (for example with the Passwords and Keys program, or by signing in "
    "again) and try again";

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
  std::string text(const char* fallback) const { return error ? error->message : fallback; }
};

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ItemListDeleter {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListDeleter>;

HashTablePtr build_attributes(const Attributes& attributes) {
  HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  for (const auto& [name, value] : attributes) {
    g_hash_table_insert(table.get(), g_strdup(name.c_str()), g_strdup(value.c_str()));
  }
  return table;
}

// libsecret keeps one shared connection per process; each call takes a reference to it.
Result<GObjectPtr<SecretService>> service() {
  ErrorHolder error;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
  if (!service) {
    return fail(std::string("the keyring is unreachable: no Secret Service (such as gnome-keyring) answers in this "
                            "session: ") + error.text("no connection"));
  }
  return GObjectPtr<SecretService>(service);
}

Result<ItemListPtr> search(SecretService* service, Schema schema, const Attributes& attributes,
                           SecretSearchFlags flags) {
  ErrorHolder error;
  HashTablePtr table = build_attributes(attributes);
  GList* items =
      secret_service_search_sync(service, search_schema_of(schema), table.get(), flags, nullptr, &error.error);
  if (error.error) {
    g_list_free_full(items, g_object_unref);
    return fail("the keyring could not be searched: " + error.text("no answer"));
  }
  return ItemListPtr(items);
}

}  // namespace

Status connect() {
  TRY(service());
  return success();
}

Lookup lookup(Schema schema, const Attributes& attributes) {
  auto connection = service();
  if (!connection) return {Lookup::failed, connection.error()};
  // Without SECRET_SEARCH_UNLOCK a locked item is still listed, with no secret loaded.
  auto items = search(connection.value().get(), schema, attributes, SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return {Lookup::failed, items.error()};
  GList* list = items.value().get();
  if (!list) return {Lookup::missing, {}};
  auto* item = static_cast<SecretItem*>(list->data);
  if (secret_item_get_locked(item)) return {Lookup::failed, kLocked};
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return {Lookup::failed, "the keyring did not hand out the secret"};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  Lookup found{Lookup::found, std::string(bytes, length)};
  secret_value_unref(value);
  return found;
}

Status store(Schema schema, const Attributes& attributes, const std::string& label, std::string_view secret,
             const char* content_type) {
  auto connection = TRY(service());
  SecretService* svc = connection.get();

  // Asking to write into a locked collection would start an unlock prompt; refuse instead.
  ErrorHolder error;
  GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(svc, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error.error));
  if (!collection) {
    // A session whose keyring was never set up (no login keyring, say) has none; asking for
    // one to be made would prompt, so the user is told what to do instead.
    return fail("the keyring has no default collection (" + error.text("none is set") +
                "): make a keyring the default one (for example with the Passwords and Keys program) and try again");
  }
  if (secret_collection_get_locked(collection.get())) return fail(kLocked);

  HashTablePtr table = build_attributes(attributes);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), content_type);
  gboolean stored = secret_service_store_sync(svc, schema_of(schema), table.get(), SECRET_COLLECTION_DEFAULT,
                                              label.c_str(), value, nullptr, &error.error);
  secret_value_unref(value);
  if (!stored) return fail("the keyring could not store the secret: " + error.text("no answer"));
  return success();
}

Result<bool> remove(Schema schema, const Attributes& attributes) {
  auto connection = TRY(service());
  auto items = TRY(search(connection.get(), schema, attributes, SECRET_SEARCH_ALL));
  bool deleted = false;
  for (GList* node = items.get(); node; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (secret_item_get_locked(item)) return fail(kLocked);
    ErrorHolder error;
    if (!secret_item_delete_sync(item, nullptr, &error.error)) {
      return fail("the keyring could not delete the secret: " + error.text("no answer"));
    }
    deleted = true;
  }
  return deleted;
}

}  // namespace nymra::keyring
