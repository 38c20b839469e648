#pragma once
// One running instance per user: a lock file held by the first instance and a Unix domain
// socket on which it receives the hand-over record of a later start. Both live in a folder
// that only the user can enter, mode 0700: $XDG_RUNTIME_DIR/<id>, or without a session
// runtime folder the user's own $XDG_CACHE_HOME/nymra-runtime/<id> (else under ~/.cache),
// never a shared folder; the listener also checks the connecting peer's user id.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/handover.hpp"
#include "base/result.hpp"

namespace nymra {

class SingleInstance {
 public:
  enum class Role {
    First,        // this process holds the lock and listens
    HandedOver,   // the running instance listens and was sent this start's arguments: exit with 0
    Independent,  // an instance holds the lock but nobody listens: go on alone
    Refused,      // the running instance listens, but the record is too large to send (said on stderr)
  };

  explicit SingleInstance(std::string identifier);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Decides this start's role; a later start hands `arguments` over here. The first start
  // takes the lock and listens at once, before anything slow, so that a start close behind
  // it finds the socket (its record waits there until listen() accepts it). A later start
  // that finds the lock held but no socket yet tries again for a moment.
  Role start(const std::string& working_directory, const std::vector<std::string>& arguments);

  // First instance only, once: accepts hand-overs on a thread of its own, which the
  // destructor ends and waits for; `take` is called on that thread for every well-formed
  // record from the same user and answers whether this instance took it. An instance whose
  // window is closing takes none: the later start is told so, waits until this process has
  // let go of the lock and then starts as the first instance, with a window of its own.
  void listen(std::function<bool(Handover)> take);

  // How long a later start waits for a closing instance to let go of the lock before it
  // goes on alone (the window's close waits at most five seconds for its page).
  static constexpr int kWaitForClosingMs = 15000;

  // The folder that holds the lock and the socket; each folder made for it is created 0700 and
  // checked (this user's own, not a link, closed to others) before anything is made inside.
  static Result<std::filesystem::path> runtime_folder(const std::string& identifier);

 private:
  std::string identifier_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
  // Owned, not detached: it must end before its descriptor is closed, or it could accept on
  // whatever socket later gets the same number.
  std::thread listener_;

  bool take_lock(const std::filesystem::path& lock_path);
  void open_socket();
  enum class Attempt { handed_over, refused, no_listener, closing };
  Attempt hand_over(const std::string& record);
  Role take_lock_after_closing_instance(const std::filesystem::path& lock_path);
};

// The running instance's one-byte answer to a hand-over.
inline constexpr char kHandoverTaken = 1;
inline constexpr char kHandoverClosing = 2;  // not taken: the instance is closing

// Reads one framed hand-over message (tag, length, data) from a connected socket: an error
// for a broken frame, nothing for a record with another tag.
Result<std::optional<Handover>> read_handover_message(int fd);
// Writes one framed message.
Status write_handover_message(int fd, std::uint32_t tag, const std::string& data);

}  // namespace nymra
