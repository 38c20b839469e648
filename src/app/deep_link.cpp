#include "app/deep_link.hpp"

#include <algorithm>

#include "app/account_wiring.hpp"
#include "app/application.hpp"
#include "base/url.hpp"
#include "commands/desktop_login.hpp"

namespace nymra {

std::optional<std::string> DeepLinks::accept(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::nullopt;
  auto url = Url::parse(arguments[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes_.begin(), schemes_.end(), url.value().scheme()) == schemes_.end()) return std::nullopt;
  std::string text = url.value().text();
  std::lock_guard lock(mutex_);
  current_ = {text};
  return text;
}

std::vector<std::string> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void apply_link_rule(const AppHandle& app, const std::vector<std::string>& arguments) {
  if (auto link = app.deep_links().accept(arguments)) app.emit(kDeepLinkEvent, nlohmann::json::array({*link}));
}

void on_deep_link_urls(const AppHandle& app, const DeepLinkHandler& handler, const nlohmann::json& payload) {
  if (!payload.is_array()) return;
  std::vector<std::string> links;
  for (const auto& item : payload) {
    if (!item.is_string()) return;
    auto url = Url::parse(item.get_ref<const std::string&>());
    if (!url) return;  // one bad item drops the whole event
    links.push_back(url.value().text());
  }
  for (auto& link : links) {
    // The completion redeems the code over the network: a network call's turn, never the pool.
    // A link that got no turn in time fails as the completion's own failures do.
    auto expired = [app](const std::string& why) { report_sign_in_failure(account_env(app), why); };
    app.waiting_tasks().spawn([app, handler, link = std::move(link)] { handler(app, link); }, std::move(expired));
  }
}

void on_second_instance(const AppHandle& app, const std::vector<std::string>& arguments, const std::string&) {
  apply_link_rule(app, arguments);
  app.host().focus_main_window();
}

}  // namespace nymra
