#pragma once
// The loopback stand-in of the web service (tests/support/web_service_standin.mjs) driven
// from C++: started once per test program, scripted through its line protocol.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

extern char** environ;

namespace nymra::testing {

class Standin {
 public:
  // The shared stand-in; nullptr (and the test skips) when node is missing.
  static Standin* get() {
    static Standin* instance = [] {
      auto* s = new Standin();
      if (!s->start()) {
        delete s;
        return static_cast<Standin*>(nullptr);
      }
      return s;
    }();
    return instance;
  }

  const nlohmann::json& info() const { return info_; }
  std::string url() const { return info_["url"]; }
  std::string untrusted_url() const { return info_["untrustedUrl"]; }
  std::string plain_url() const { return info_["plainUrl"]; }
  std::string closed_url() const { return info_["closedUrl"]; }
  std::string silent_url() const { return info_["silentUrl"]; }  // accepts, never answers
  std::string ca_file() const { return info_["caFile"]; }
  std::string public_key() const { return info_["publicKey"]; }

  // Sends one command and answers the stand-in's reply (fails the test on {ok: false}).
  nlohmann::json control(const nlohmann::json& command) {
    std::lock_guard lock(mutex_);
    const std::string line = command.dump() + "\n";
    if (fwrite(line.data(), 1, line.size(), to_) != line.size() || fflush(to_) != 0) {
      ADD_FAILURE() << "stand-in gone";
      return nullptr;
    }
    nlohmann::json reply = nlohmann::json::parse(read_line(), nullptr, false);
    if (!reply.is_object() || !reply.value("ok", false)) ADD_FAILURE() << "stand-in refused " << command.dump() << ": " << reply.dump();
    return reply;
  }

  void reset() { control({{"op", "reset"}}); }
  // `answers`: one answer object, or an array of them taken in turn.
  void script(const std::string& method, const std::string& path, const nlohmann::json& answers) {
    const nlohmann::json list = answers.is_array() ? answers : nlohmann::json::array({answers});
    control({{"op", "script"}, {"method", method}, {"path", path}, {"answers", list}});
  }
  nlohmann::json requests() { return control({{"op", "requests"}})["requests"]; }
  // Whether the stand-in has had `count` requests since its reset, waiting for them as long
  // as a busy machine may need (the bound only ends a test that would fail anyway).
  bool wait_for_requests(std::size_t count) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (requests().size() < count) {
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  nlohmann::json issue_pair() { return control({{"op", "pair"}})["pair"]; }

 private:
  bool start() {
    // Loopback never goes through a proxy of the machine.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    const char* node = std::getenv("NODE");
    const std::string program = node ? node : "node";
    const std::string script = std::string(NYMRA_SOURCE_DIR) + "/tests/support/web_service_standin.mjs";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(script.c_str()), nullptr};
    const int spawned = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) return false;
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    info_ = nlohmann::json::parse(read_line(), nullptr, false);
    return info_.is_object() && info_.contains("url");
  }

  std::string read_line() {
    std::string line;
    for (int c; (c = fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }

  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  nlohmann::json info_;
  std::mutex mutex_;
};

// The stand-in, reset to a fresh service; skips the test when it cannot run.
#define NYMRA_STANDIN(var)                                         \
  auto* var = ::nymra::testing::Standin::get();                    \
  if (!var) GTEST_SKIP() << "the web service stand-in needs node"; \
  var->reset()

}  // namespace nymra::testing
