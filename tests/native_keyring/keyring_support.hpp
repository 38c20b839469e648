#pragma once
// Helpers for the tests that run against the private Secret Service of with-keyring.sh:
// running a program with a changed environment, and running this test program again in a
// fresh keyring of its own (for tests that lock or cut off the keyring).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/file_bytes.hpp"

namespace nymra::testing {

struct ProcessOutcome {
  int exit_code = -1;
  std::string out, err;
};

// Runs argv[0] with the current environment changed by `env` (an empty value unsets).
inline ProcessOutcome run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {}) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/nymra-run.XXXXXX";
  const fs::path scratch = ::mkdtemp(pattern);
  const fs::path out_file = scratch / "out", err_file = scratch / "err";
  pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProcessOutcome outcome;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = read_whole_file(out_file, SIZE_MAX).value();
  outcome.err = read_whole_file(err_file, SIZE_MAX).value();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return outcome;
}

// Runs the named tests of this program inside a new private keyring; `mode` is handed to
// them in NYMRA_KEYRING_MODE, and tests that need a mode skip themselves without it.
inline ProcessOutcome run_self_in_fresh_keyring(const std::string& filter, const std::string& mode,
                                                const std::map<std::string, std::string>& env = {}) {
  std::map<std::string, std::string> all = env;
  all["NYMRA_KEYRING_MODE"] = mode;
  return run_process({std::string(NYMRA_SOURCE_DIR) + "/tests/support/with-keyring.sh",
                      std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter},
                     all);
}

inline bool in_mode(const char* mode) {
  const char* value = std::getenv("NYMRA_KEYRING_MODE");
  return value && std::string(value) == mode;
}

}  // namespace nymra::testing

#include <libsecret/secret.h>

namespace nymra::testing {

// Locks the default collection of the keyring (locking needs no prompt).
inline bool lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) return false;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  bool locked = false;
  if (collection) {
    GList* objects = g_list_append(nullptr, collection);
    locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error) == 1;
    g_list_free(objects);
    g_object_unref(collection);
  }
  g_clear_error(&error);
  g_object_unref(service);
  return locked;
}

}  // namespace nymra::testing
