#include "app/command_dispatcher.hpp"

#include <memory>

#include "base/json_text.hpp"
#include "base/raw_json.hpp"
#include "context/capabilities.hpp"

namespace nymra {
namespace {

// The JSON reader's description of a value of the wrong kind.
std::string unexpected(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "byte array";
  }
}

// The "url" argument as the scope check reads it: empty unless it is a text.
std::string url_argument(const CommandCall& call) {
  if (call.args && call.args->is_object()) {
    if (auto it = call.args->find("url"); it != call.args->end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// The row is the window's grant; a URL-scoped row also checks the address.
Status check_access(const CommandRow& row, const AppHandle& app, const CommandCall& call) {
  if (row.grant != Grant::WindowUrl) return success();
  const std::string url = url_argument(call);
  return check_url_scope(app.context().grants, call.name, &url);
}

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

CommandResult run_body(const CommandRow& row, const AppHandle& app, const CommandArgs& args) {
  // A body that throws still answers the page (and never takes the main loop down).
  try {
    if (row.gets_app()) return std::get<AppCommandBody>(row.body)(app, args);
    return std::get<PlainCommandBody>(row.body)(args);
  } catch (const std::exception& e) {
    return fail(std::string(row.name) + ": " + e.what());
  }
}

// The kind of a value that the bridge left as text, as the reader would describe it.
std::string unexpected_raw(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && text[first] == '[' ? "sequence" : "map";
}

}  // namespace

std::optional<std::string_view> CommandArgs::raw_text(std::string_view key) const {
  return raw_json_view(values_.at(std::string(key)));
}

std::optional<std::string> take_arguments(std::string_view command, const std::vector<ArgSpec>& specs,
                                          std::optional<nlohmann::json>& args, CommandArgs& out) {
  out.command_ = std::string(command);
  for (const ArgSpec& spec : specs) {
    if (spec.kind == ArgKind::Optional) {
      if (args && args->is_object()) {
        if (auto it = args->find(spec.key); it != args->end()) {
          if (const auto raw = raw_json_view(*it)) {
            nlohmann::json read = read_json_any_depth(*raw);
            if (read.is_discarded()) return invalid_args(spec.key, command, "malformed JSON text");
            *it = std::move(read);
          }
          out.values_[std::string(spec.key)] = std::move(*it);
        }
      }
      continue;
    }
    if (!args) {
      return invalid_args(spec.key, command,
                          "command " + std::string(command) + " expected a value for key " + std::string(spec.key) +
                              " but the IPC call used a bytes payload");
    }
    nlohmann::json* value = nullptr;
    if (args->is_object()) {
      if (auto it = args->find(spec.key); it != args->end()) value = &*it;
    }
    if (!value) {
      return invalid_args(spec.key, command,
                          "command " + std::string(command) + " missing required key " + std::string(spec.key));
    }
    const auto raw = raw_json_view(*value);
    if (spec.kind == ArgKind::Text && !value->is_string()) {
      return invalid_args(spec.key, command,
                          "invalid type: " + (raw ? unexpected_raw(*raw) : unexpected(*value)) + ", expected a string");
    }
    if (spec.kind == ArgKind::AnyJson && raw) {
      // Well-formed already (the bridge checked the message): read it now, as deep as it goes.
      nlohmann::json read = read_json_any_depth(*raw);
      if (read.is_discarded()) return invalid_args(spec.key, command, "malformed JSON text");
      *value = std::move(read);
    }
    out.values_[std::string(spec.key)] = std::move(*value);
  }
  return std::nullopt;
}

bool handle_command(const CommandTable& table, const AppHandle& app, CommandCall& call) {
  const CommandRow* row = nullptr;
  for (const CommandRow& candidate : table) {
    if (candidate.name == call.name) {
      row = &candidate;
      break;
    }
  }
  if (!row) return false;

  if (Status allowed = check_access(*row, app, call); !allowed) {
    call.respond(fail(allowed.error()));
    return true;
  }
  if (row->runs == Runs::AtOnce) {
    CommandArgs args;
    if (auto error = take_arguments(row->name, row->args, call.args, args)) {
      call.respond(fail(*error));
    } else {
      call.respond(run_body(*row, app, args));
    }
    return true;
  }

  // A task owns the whole call: it takes the arguments, runs the body and answers through
  // the main loop.
  auto owned = std::make_shared<CommandCall>(std::move(call));
  auto task = [row, app, owned] {
    CommandArgs args;
    auto error = take_arguments(row->name, row->args, owned->args, args);
    auto result = std::make_shared<CommandResult>(error ? CommandResult(fail(*error)) : run_body(*row, app, args));
    app.run_on_main([owned, result] { owned->respond(std::move(*result)); });
  };
  if (row->runs == Runs::Waiting) {
    // A call that got no turn among the network calls in time is answered with why.
    auto expired = [app, owned](const std::string& why) {
      app.run_on_main([owned, why] { owned->respond(fail(why)); });
    };
    app.waiting_tasks().spawn(std::move(task), std::move(expired));
  } else {
    app.runtime().spawn(std::move(task));
  }
  return true;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace nymra
