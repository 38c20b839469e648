/*
 * Carries calls and events between worker threads and the main thread. AppHandle forwards to the
 * Application it shares ownership of. An event passes from emit through the host's main-thread
 * queue to deliver, which calls the native listeners first and the page last.
 */
#include "app/application.hpp"

#include <future>

namespace nymra {

PendingState& AppHandle::pending_state() const { return app_->pending_state(); }
const AppContext& AppHandle::context() const { return app_->context(); }
TaskRuntime& AppHandle::runtime() const { return app_->runtime(); }
WaitingTasks& AppHandle::waiting_tasks() const { return app_->waiting_tasks(); }
DeepLinks& AppHandle::deep_links() const { return app_->deep_links(); }
Updater& AppHandle::updater() const { return app_->updater(); }
Host& AppHandle::host() const { return app_->host(); }
void AppHandle::emit(const std::string& event, const nlohmann::json& payload) const { app_->emit(event, payload); }
void AppHandle::run_on_main(std::function<void()> fn) const { app_->host().run_on_main(std::move(fn)); }

Status AppHandle::open_url(const std::string& url) const {
  // The host's opener runs on the main thread; a task waits for its answer.
  if (app_->host().on_main_thread()) return app_->host().open_url(url);
  // Waiting here on the main thread would block the loop that has to run the opener, hence the
  // direct call above. The promise is shared because std::function needs a copyable closure.
  auto done = std::make_shared<std::promise<Status>>();
  auto answer = done->get_future();
  app_->host().run_on_main([app = app_, url, done] { done->set_value(app->host().open_url(url)); });
  return answer.get();
}

namespace {

UpdaterConfig updater_config(const AppContext& context, std::filesystem::path program, const TransferCancel& cancel) {
  return UpdaterConfig{context.updater.endpoint, context.updater.pubkey, context.package.semver, std::move(program),
                       HttpSettings{context.trust_file, cancel, context.network.transfer}};
}

}  // namespace

// Members are built in the order of their declaration, so context_ and waiting_ exist before
// updater_config reads them.
Application::Application(AppContext context, Host& host, unsigned workers, std::filesystem::path program)
    : context_(std::move(context)),
      host_(host),
      deep_links_(context_.deep_link_schemes),
      waiting_(context_.network),
      updater_(updater_config(context_, std::move(program), waiting_.cancel())),
      runtime_(workers) {}

void Application::listen(const std::string& event, EventListener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_[event].push_back(std::move(listener));
}

// The queued closure shares ownership, so the application lives until delivery; shared_from_this
// needs a shared_ptr to hold it already.
void Application::emit(const std::string& event, const nlohmann::json& payload) {
  // Events from worker threads reach listeners and the page through the main loop.
  host_.run_on_main([self = shared_from_this(), event, payload] { self->deliver(event, payload); });
}

// Listeners run from a copy, outside the lock, so one may call listen without deadlock; a listener
// it adds for this event first runs at the next delivery.
void Application::deliver(const std::string& event, const nlohmann::json& payload) {
  std::vector<EventListener> targets;
  {
    std::lock_guard lock(listeners_mutex_);
    if (auto it = listeners_.find(event); it != listeners_.end()) targets = it->second;
  }
  for (auto& listener : targets) listener(payload);
  host_.emit_to_page(event, payload);
}

}  // namespace nymra
