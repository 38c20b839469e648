#pragma once
// The running application as the program's own code sees it: the context, the managed
// state (PendingState), the task runtime, application-wide events and the window host's
// services. Command bodies and deep-link tasks reach it through an AppHandle.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/deep_link.hpp"
#include "commands/pending_state.hpp"
#include "app/task_runtime.hpp"
#include "app/waiting_tasks.hpp"
#include "base/result.hpp"
#include "commands/updater.hpp"
#include "context/app_context.hpp"

namespace nymra {

// The window "main" as the page's window queries read it.
struct WindowState {
  std::string title;
  int inner_width = 0;
  int inner_height = 0;
  bool maximized = false;
  bool focused = false;
};

// What the window host does for the application. Every member but run_on_main and
// on_main_thread is called on the main thread.
class Host {
 public:
  virtual ~Host() = default;
  // Queues `fn` to run on the main thread (thread-safe).
  virtual void run_on_main(std::function<void()> fn) = 0;
  virtual bool on_main_thread() const = 0;
  // Delivers an event to the page of the window "main" (dropped while there is none).
  virtual void emit_to_page(const std::string& event, const nlohmann::json& payload) = 0;
  // Asks the window "main" to take the keyboard focus; false when there is no such window.
  virtual bool focus_main_window() = 0;
  virtual Status open_url(const std::string& url) = 0;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
  // The window "main", or nothing while there is none.
  virtual std::optional<WindowState> main_window_state() = 0;
  virtual void toggle_maximize() = 0;
};

class Application;

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<Application> app) : app_(std::move(app)) {}

  PendingState& pending_state() const;
  const AppContext& context() const;
  TaskRuntime& runtime() const;
  WaitingTasks& waiting_tasks() const;
  DeepLinks& deep_links() const;
  Updater& updater() const;
  Host& host() const;
  // Emits an application-wide event to native listeners and the page (from any thread).
  void emit(const std::string& event, const nlohmann::json& payload) const;
  // Opens a URL in the system browser (no scope: the program's own use).
  Status open_url(const std::string& url) const;
  void run_on_main(std::function<void()> fn) const;

 private:
  std::shared_ptr<Application> app_;
};

using EventListener = std::function<void(const nlohmann::json& payload)>;

class Application : public std::enable_shared_from_this<Application> {
 public:
  // `program` is the running program's file as resolved at start (empty: unknown), the file
  // that the updater replaces.
  Application(AppContext context, Host& host, unsigned workers = 0, std::filesystem::path program = {});

  AppHandle handle() { return AppHandle(shared_from_this()); }

  const AppContext& context() const { return context_; }
  PendingState& pending_state() { return pending_state_; }
  TaskRuntime& runtime() { return runtime_; }
  WaitingTasks& waiting_tasks() { return waiting_; }
  DeepLinks& deep_links() { return deep_links_; }
  Updater& updater() { return updater_; }
  Host& host() { return host_; }

  // Native listeners of application-wide events; they run on the main thread.
  void listen(const std::string& event, EventListener listener);
  void emit(const std::string& event, const nlohmann::json& payload);

 private:
  void deliver(const std::string& event, const nlohmann::json& payload);

  AppContext context_;
  Host& host_;
  PendingState pending_state_;
  DeepLinks deep_links_;
  std::mutex listeners_mutex_;
  std::map<std::string, std::vector<EventListener>> listeners_;
  WaitingTasks waiting_;
  Updater updater_;  // after waiting_: its transfers watch the waiting tasks' cancellation flag
  TaskRuntime runtime_;  // last: its workers stop before the rest goes away
};

}  // namespace nymra
