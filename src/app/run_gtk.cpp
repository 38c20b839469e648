// The desktop program's start-up: single instance, context thread, application, window.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/context_thread.hpp"
#include "app/deep_link.hpp"
#include "app/handover_intake.hpp"
#include "app/run.hpp"
#include "app/window_host_gtk.hpp"
#include "platform/http_client.hpp"
#include "platform/single_instance.hpp"
#include "store/app_paths.hpp"
#include "store/character_store.hpp"
#include "store/program_file.hpp"

namespace nymra {
namespace {

std::string current_directory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string() : path.string();
}

// The setup step: from now on every link that arrives goes to the sign-in completion. The
// listener lives in the application, so it holds the application weakly (a handle would
// keep the application alive through itself).
void on_setup(Application& app) {
  app.listen(kDeepLinkEvent, [weak = app.weak_from_this(), completion = sign_in_completion()](const nlohmann::json& payload) {
    if (auto alive = weak.lock()) on_deep_link_urls(AppHandle(std::move(alive)), completion, payload);
  });
}

}  // namespace

int run(int argc, char** argv, const Settings& settings, const TestAdditions* test) {
  std::vector<std::string> arguments(argv, argv + argc);
  init_http();  // before any thread
  // Our own file, read once now: after the updater has replaced it, /proc/self/exe still
  // names the old one, and a restart must run the new one.
  auto program = running_program_path();

  // Single instance first, before anything slow (the context, the display): a later start
  // hands over and ends before any window exists.
  SingleInstance single_instance(kAppIdentifier);
  switch (single_instance.start(current_directory(), arguments)) {
    case SingleInstance::Role::HandedOver: return 0;
    case SingleInstance::Role::Refused: return 101;
    case SingleInstance::Role::First:
    case SingleInstance::Role::Independent: break;
  }
  // The store's start: what saves killed mid-write left behind goes (never a live writer's).
  CharacterStore().remove_leftovers();

  // The context: on its own thread with an 8 MiB stack.
  auto context = build_context_on_thread(embedded_file_table(), settings);
  if (!context) {
    std::fprintf(stderr, "error while running nymra: %s\n", context.error().c_str());
    return 101;
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running nymra: cannot open the display\n");
    return 101;
  }

  static const CommandTable commands = [test] {
    CommandTable table = command_table();
    if (test) table.insert(table.end(), test->commands.begin(), test->commands.end());
    return table;
  }();
  GtkHost host;
  auto app = std::make_shared<Application>(std::move(context.value()), host, 0,
                                           program ? program.value() : std::filesystem::path());
  host.attach(app, &commands, test ? test->window : nullptr);

  // A later start's record is taken on the main thread, unless the window has begun to
  // close: then the later start is told so and opens its own window once this one is gone.
  auto intake = std::make_shared<HandoverIntake>(
      [&host](std::function<void()> fn) { host.run_on_main(std::move(fn)); },
      [handle = app->handle()](Handover record) {
        on_second_instance(handle, record.arguments, record.working_directory);
      });
  host.on_closing([intake] { intake->close(); });
  single_instance.listen([intake](Handover record) { return intake->offer(std::move(record)); });

  // Deep links: the cold-start rule on our own command line (nothing listens yet).
  apply_link_rule(app->handle(), arguments);

  // When the loop is ready: the window "main", then the setup step.
  bool ready_failed = false;
  host.run_on_main([&] {
    if (auto opened = host.open_main_window(); !opened) {
      std::fprintf(stderr, "error while running nymra: the window could not be created: %s\n", opened.error().c_str());
      ready_failed = true;
      gtk_main_quit();
      return;
    }
    on_setup(*app);
  });

  gtk_main();
  intake->close();  // also when the loop ended without a close (exit before the window existed)
  // Calls the page sent before the window went are answered (a save reaches the disk).
  host.stop_bridge();
  // A transfer that waits for a silent service ends now, not never.
  app->waiting_tasks().stop();
  if (ready_failed) return 101;
  if (host.restart_requested()) {
    app->updater().drop_download();
    // The lock and the socket are close-on-exec: the new image takes them over afresh. It
    // is the program's file as resolved at start (a new build after an update) and gets the
    // command line as this process was given it (GTK has taken its own options out of argv).
    std::vector<char*> command_line;
    for (auto& argument : arguments) command_line.push_back(argument.data());
    command_line.push_back(nullptr);
    const char* file = program ? program.value().c_str() : "/proc/self/exe";
    execv(file, command_line.data());
    // The window is gone: the terminal, if any, is the one place left to say so.
    std::fprintf(stderr, "restart failed: cannot run %s: %s; the next start runs the installed program\n", file,
                 std::strerror(errno));
    return 101;
  }
  return host.exit_code();
}

}  // namespace nymra
