#pragma once
// Deep links of the program's own URL scheme ("nymra:"): the link rule applied to a start's
// argument list, the facility's current link, and the intake of "deep-link://new-url".
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nymra {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

class AppHandle;

// The sign-in completion: one task per link, given the application and the link's text.
using DeepLinkHandler = std::function<void(const AppHandle& app, const std::string& link)>;

class DeepLinks {
 public:
  explicit DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  // The link rule: exactly the program's path and one argument that parses as an absolute
  // URL of a configured scheme. Sets the current link and answers the URL's text, else nothing.
  std::optional<std::string> accept(const std::vector<std::string>& arguments);
  std::vector<std::string> current() const;

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<std::string> current_;
};

// Runs the link rule on an argument list and emits "deep-link://new-url" when it accepts.
void apply_link_rule(const AppHandle& app, const std::vector<std::string>& arguments);

// The listener of "deep-link://new-url": the payload must be an array of absolute URL texts
// (else the whole event is dropped); each URL starts one network task running `handler`, or,
// when it gets no turn in time, reports the waiting tasks' busy text as the sign-in's failure.
void on_deep_link_urls(const AppHandle& app, const DeepLinkHandler& handler, const nlohmann::json& payload);

// A later start reached the running instance: run the link rule, then bring the window
// "main" forward. The working directory is not used.
void on_second_instance(const AppHandle& app, const std::vector<std::string>& arguments, const std::string& cwd);

// The sign-in completion that the program hands links to (src/app/deep_link_handler.cpp).
DeepLinkHandler sign_in_completion();

}  // namespace nymra
