/*
 * The fixtures put fakes under a real Application. A table compresses the given bodies and answers
 * lookups, and a host runs main-thread work before returning and keeps page events and opened
 * addresses in plain fields. The application is bound to the caller's host object, so that host
 * has to outlive it and its tasks.
 */
#pragma once
// Fixtures shared by the native tests: an in-memory file table and an application whose
// host runs everything inline and records what reached the page.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "context/app_context.hpp"
#include "context/brotli_codec.hpp"
#include "context/embedded_files.hpp"

namespace nymra::fakes {

class MemoryFileTable final : public FileTable {
 public:
  // Keys and packed bytes sit behind unique_ptr because the entries are built from their
  // addresses: a growing vector moves the pointers, never the strings.
  explicit MemoryFileTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, body] : files) {
      keys_.push_back(std::make_unique<std::string>(key));
      packed_.push_back(std::make_unique<std::string>(brotli_compress(body)));
      entries_.push_back({*keys_.back(), reinterpret_cast<const unsigned char*>(packed_.back()->data()),
                          packed_.back()->size(), body.size()});
    }
  }
  // The pointer leads into entries_, which nothing changes after construction, so it holds as long
  // as the table does.
  const EmbeddedFile* find(std::string_view key) const override {
    for (const auto& entry : entries_) {
      if (entry.key == key) return &entry;
    }
    return nullptr;
  }
  std::span<const EmbeddedFile> files() const override { return entries_; }

 private:
  std::vector<std::unique_ptr<std::string>> keys_, packed_;
  std::vector<EmbeddedFile> entries_;
};

class RecordingHost final : public Host {
 public:
  // The task has finished when this returns; a caller must not hold a lock the task also takes.
  void run_on_main(std::function<void()> fn) override { fn(); }
  bool on_main_thread() const override { return true; }
  void emit_to_page(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    page_events.emplace_back(event, payload);
  }
  bool focus_main_window() override {
    std::lock_guard lock(mutex);
    ++focus_requests;
    return true;
  }
  Status open_url(const std::string& url) override {
    std::lock_guard lock(mutex);
    opened.push_back(url);
    return success();
  }
  void exit(int code) override { exit_code = code; }
  void restart() override {}
  std::optional<WindowState> main_window_state() override { return std::nullopt; }
  void toggle_maximize() override {}

  // Workers may report while a test reads, so hold this for the records as long as tasks can run.
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> page_events;
  std::vector<std::string> opened;
  int focus_requests = 0;
  // -1 means exit was not called, as 0 is a real exit code.
  int exit_code = -1;
};

// Built on first use and kept until the program ends, so a context may go on referring to it.
inline const FileTable& empty_table() {
  static MemoryFileTable table({});
  return table;
}

inline std::shared_ptr<Application> make_app(RecordingHost& host) {
  return std::make_shared<Application>(build_context(empty_table()), host, 2);
}

// The same with other network limits (fewer calls at once, a shorter wait for a turn).
inline std::shared_ptr<Application> make_app(RecordingHost& host, NetworkLimits network) {
  AppContext context = build_context(empty_table());
  context.network = network;
  return std::make_shared<Application>(std::move(context), host, 2);
}

}  // namespace nymra::fakes
