#pragma once
// The page command dispatcher: exact-name matching against the one command table (the
// program's own commands and the platform commands "plugin:facility|command"), the window's
// grant checked for a platform command, arguments taken by key in the row's order, bodies
// run at once on the main thread or as tasks.
//
// A row reads like the contract it implements:
//   {"load_character", {text("id")}, Runs::AtOnce,
//    [](const AppHandle& app, const CommandArgs& args) { return load_character(app, args.text("id")); }},
//   {"plugin:process|restart", Grant::Window, {}, Runs::AtOnce, …},
// A body that takes `const AppHandle&` gets the application handle; one that takes only
// `const CommandArgs&` does not. The grant may be left out (none).
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/application.hpp"
#include "base/result.hpp"

namespace nymra {

// A value (sent to the page as JSON; null for "nothing") or an error text (the rejection).
using CommandResult = Result<nlohmann::json>;

// Text: a JSON string; AnyJson: any value; JsonText: any JSON value, which the body may take
// as the page's own text (raw_text); Optional: any value, or nothing when the key (or the
// whole argument object) is missing.
enum class ArgKind { Text, AnyJson, JsonText, Optional };
struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};
constexpr ArgSpec text(std::string_view key) { return {key, ArgKind::Text}; }
constexpr ArgSpec any_json(std::string_view key) { return {key, ArgKind::AnyJson}; }
constexpr ArgSpec json_text(std::string_view key) { return {key, ArgKind::JsonText}; }
constexpr ArgSpec optional(std::string_view key) { return {key, ArgKind::Optional}; }

// Who may call a command. None: every page (the program's own commands). Window: the
// window's page; the row is the window's grant, so a platform command without a row is not
// granted. WindowUrl: the same, and the "url" argument must lie inside the window's URL
// scopes (context/capabilities).
enum class Grant { None, Window, WindowUrl };

// AtOnce: on the main thread before the answer. AsTask: on the task pool. Waiting: on a
// thread of its own, for bodies that may wait on the network without end.
enum class Runs { AtOnce, AsTask, Waiting };

// The arguments of one call, already taken and checked against the row.
class CommandArgs {
 public:
  const std::string& text(std::string_view key) const { return values_.at(std::string(key)).get_ref<const std::string&>(); }
  const nlohmann::json& json(std::string_view key) const { return values_.at(std::string(key)); }
  // A json_text argument as the page wrote it (well-formed, not yet read), or nothing when it
  // came as a JSON value (then json(key) holds it).
  std::optional<std::string_view> raw_text(std::string_view key) const;
  // Whether an optional argument was given.
  bool has(std::string_view key) const { return values_.contains(std::string(key)); }
  // The name of the command being called.
  const std::string& command() const { return command_; }

 private:
  friend std::optional<std::string> take_arguments(std::string_view, const std::vector<ArgSpec>&,
                                                   std::optional<nlohmann::json>&, CommandArgs&);
  std::string command_;
  std::map<std::string, nlohmann::json> values_;
};

using AppCommandBody = std::function<CommandResult(const AppHandle&, const CommandArgs&)>;
using PlainCommandBody = std::function<CommandResult(const CommandArgs&)>;

using CommandBody = std::variant<AppCommandBody, PlainCommandBody>;

struct CommandRow {
  CommandRow(std::string_view name, std::vector<ArgSpec> args, Runs runs, CommandBody body)
      : CommandRow(name, Grant::None, std::move(args), runs, std::move(body)) {}
  CommandRow(std::string_view name, Grant grant, std::vector<ArgSpec> args, Runs runs, CommandBody body)
      : name(name), grant(grant), args(std::move(args)), runs(runs), body(std::move(body)) {}

  std::string_view name;
  Grant grant;
  std::vector<ArgSpec> args;  // in the order in which they are taken
  Runs runs;
  CommandBody body;

  bool gets_app() const { return body.index() == 0; }
};

using CommandTable = std::vector<CommandRow>;

// Every page command of the program, own and platform (src/app/command_table.cpp).
const CommandTable& command_table();

// One page command call as the bridge delivers it. `args` is empty when the page sent a raw
// byte payload. The page bridge may leave an argument's array or object as its text (a
// raw_json value): take_arguments reads it for any_json, keeps it for json_text and refuses
// it for text. `respond` must be called exactly once; task answers are sent from the main
// thread.
struct CommandCall {
  std::string name;
  std::optional<nlohmann::json> args;
  std::function<void(CommandResult)> respond;
};

// Takes the row's arguments in order; the first that cannot be taken gives the error text.
// Taken values are moved out of `args`, never copied: a copy of a value nested without
// bound would recurse as deep as the value (the store refuses such values by their depth).
std::optional<std::string> take_arguments(std::string_view command, const std::vector<ArgSpec>& specs,
                                          std::optional<nlohmann::json>& args, CommandArgs& out);

// Answers (or starts the task that answers) a call whose name is in the table and returns
// true; returns false without answering for any other name. A row with a grant answers the
// grant check's refusal before anything else.
bool handle_command(const CommandTable& table, const AppHandle& app, CommandCall& call);

// The text with which a call to an unknown command is rejected.
std::string command_not_found(std::string_view name);

}  // namespace nymra
