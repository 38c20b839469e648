/*
 * Runs a node script as a child for the lifetime of one object and talks to it over two pipes. The
 * constructor starts the child and blocks until its opening line is parsed; after that, each
 * control call writes one line and blocks for one reply. Nothing here takes a lock, so calls on
 * one object must not overlap. Failures are thrown as exceptions, not reported as test failures.
 */
#pragma once
// The loopback stand-in of the web service (tests/support/web_service_standin.mjs) as a
// child process: its first line gives the addresses, the test CA and keys; each control
// command is one JSON line answered by one JSON line.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

extern char** environ;

namespace nymra::fakes {

class StandinProcess {
 public:
  StandinProcess() {
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // The child must not keep the parent's end of its own input, or it would never see that input
    // close.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string script = std::string(NYMRA_SOURCE_DIR) + "/tests/support/web_service_standin.mjs";
    char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), nullptr};
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    // With this copy left open, read_line could not see the end of the output after the child
    // exits.
    close(from_child[1]);
    if (spawned != 0) throw std::runtime_error("cannot start node");
    input_ = fdopen(to_child[1], "w");
    output_ = fdopen(from_child[0], "r");
    info_ = nlohmann::json::parse(read_line());
  }
  // The input is closed before the wait; the other order would wait for a child that is still
  // waiting for commands.
  ~StandinProcess() {
    if (input_) fclose(input_);  // the stand-in stops when its input closes
    if (output_) fclose(output_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  const nlohmann::json& info() const { return info_; }
  std::string url() const { return info_["url"]; }

  nlohmann::json control(const nlohmann::json& command) {
    std::fputs((command.dump() + "\n").c_str(), input_);
    // Without the flush the command could stay in the stdio buffer while both sides wait.
    std::fflush(input_);
    auto reply = nlohmann::json::parse(read_line());
    if (!reply.value("ok", false)) throw std::runtime_error("stand-in: " + reply.value("error", std::string("?")));
    return reply;
  }

 private:
  std::string read_line() {
    std::string line;
    for (int c; (c = std::fgetc(output_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    if (line.empty()) throw std::runtime_error("the stand-in ended");
    return line;
  }

  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  nlohmann::json info_;
};

}  // namespace nymra::fakes
