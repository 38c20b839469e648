#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace nymra {
namespace {

std::string errno_text() { return std::strerror(errno); }

bool write_all(int fd, const void* data, std::size_t size) {
  auto bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  auto bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void set_timeout(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// A folder that only this user may enter: made 0700 unless it is there, then checked to be
// this user's own, a real folder (not a link to one) and closed to group and others.
Status private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail("mkdir " + path.string() + ": " + errno_text());
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail("stat " + path.string() + ": " + errno_text());
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    return fail("unsafe runtime folder " + path.string());
  }
  return success();
}

// Without a session runtime folder: "nymra-runtime" in the user's own cache folder
// ($XDG_CACHE_HOME, else ~/.cache). Both starts of the user find it, and no other user can
// make it first, as anyone can with a name in the shared temporary folder; the lock and the
// socket in there would then be a stranger's to take away.
Result<std::filesystem::path> own_runtime_base() {
  std::filesystem::path cache;
  if (const char* set = std::getenv("XDG_CACHE_HOME"); set && *set == '/') {
    cache = set;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
      const passwd* user = ::getpwuid(getuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || *home != '/') return fail("no runtime folder: neither XDG_RUNTIME_DIR nor a home folder is known");
    cache = std::filesystem::path(home) / ".cache";
  }
  std::error_code error;
  std::filesystem::create_directories(cache, error);
  if (error) return fail("mkdir " + cache.string() + ": " + error.message());
  return cache / "nymra-runtime";
}

}  // namespace

Result<std::filesystem::path> SingleInstance::runtime_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path base;
  if (runtime && *runtime) {
    base = runtime;  // the session's own runtime folder is trusted as given
  } else {
    base = TRY(own_runtime_base());
    TRY(private_folder(base));  // checked before anything is made in it
  }
  const std::filesystem::path folder = base / identifier;
  TRY(private_folder(folder));
  return folder;
}

SingleInstance::SingleInstance(std::string identifier) : identifier_(std::move(identifier)) {}

SingleInstance::~SingleInstance() {
  if (listener_.joinable()) {
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes its accept, which then fails with EINVAL
    listener_.join();
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::take_lock(const std::filesystem::path& lock_path) {
  if (lock_fd_ < 0) lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0;
}

SingleInstance::Role SingleInstance::start(const std::string& working_directory,
                                           const std::vector<std::string>& arguments) {
  auto folder = runtime_folder(identifier_);
  if (!folder) {
    std::fprintf(stderr, "single instance: %s; going on as an independent instance\n", folder.error().c_str());
    return Role::Independent;
  }
  socket_path_ = folder.value() / (identifier_ + "-sic.sock");
  const auto lock_path = folder.value() / (identifier_ + "-sim.lock");
  const std::string record = encode_handover(working_directory, arguments);

  // The holder of the lock opens its socket right after taking the lock; a start that comes
  // in between finds no socket (or an old one) for a moment, and so tries again briefly.
  for (int attempt = 0; attempt < 25; ++attempt) {
    if (take_lock(lock_path)) {
      open_socket();
      return Role::First;
    }
    if (lock_fd_ < 0) {
      std::fprintf(stderr, "single instance: open %s: %s\n", lock_path.c_str(), errno_text().c_str());
      return Role::Independent;
    }
    const Attempt sent = hand_over(record);
    if (sent == Attempt::closing) return take_lock_after_closing_instance(lock_path);
    if (sent != Attempt::no_listener) {
      ::close(lock_fd_);
      lock_fd_ = -1;
      return sent == Attempt::handed_over ? Role::HandedOver : Role::Refused;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(lock_fd_);
  lock_fd_ = -1;
  return Role::Independent;
}

SingleInstance::Role SingleInstance::take_lock_after_closing_instance(const std::filesystem::path& lock_path) {
  // The running instance is going (its page may still be saving): this start becomes the
  // first instance once that process has let go of the lock, and opens its own window.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitForClosingMs);
  while (std::chrono::steady_clock::now() < until) {
    if (take_lock(lock_path)) {
      open_socket();
      return Role::First;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "single instance: the closing instance did not end; going on as an independent instance\n");
  ::close(lock_fd_);
  lock_fd_ = -1;
  return Role::Independent;
}

SingleInstance::Attempt SingleInstance::hand_over(const std::string& record) {
  auto address = socket_address(socket_path_);
  if (!address) return Attempt::no_listener;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Attempt::no_listener;
  set_timeout(fd, 10);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) != 0) {
    ::close(fd);
    return Attempt::no_listener;
  }
  // The running instance would drop a record over the limit unread: say so here instead.
  if (record.size() > kMaxHandoverBytes) {
    ::close(fd);
    std::fprintf(stderr,
                 "nymra: the arguments (%zu bytes) are too large to hand to the running instance (at most %u bytes)\n",
                 record.size(), static_cast<unsigned>(kMaxHandoverBytes));
    return Attempt::refused;
  }
  // The running instance listens: hand over and wait for its answer. An instance that is
  // closing says so, and one that ends before it answers hangs up: either way this start
  // takes over once it is gone. Any other outcome (no answer in time) ends this start, so
  // that a second window never opens beside a listening one.
  char ack = 0;
  ssize_t answered = -1;
  if (write_handover_message(fd, kHandoverTag, record)) {
    do {
      answered = ::recv(fd, &ack, 1, 0);
    } while (answered < 0 && errno == EINTR);
  }
  ::close(fd);
  if ((answered == 1 && ack == kHandoverClosing) || answered == 0) return Attempt::closing;
  return Attempt::handed_over;
}

void SingleInstance::open_socket() {
  auto address = socket_address(socket_path_);
  if (!address) {
    std::fprintf(stderr, "single instance: %s\n", address.error().c_str());
    return;
  }
  ::unlink(socket_path_.c_str());  // left behind by an instance that died; we hold the lock
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un)) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    std::fprintf(stderr, "single instance: listen on %s: %s\n", socket_path_.c_str(), errno_text().c_str());
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  ::chmod(socket_path_.c_str(), 0600);
}

void SingleInstance::listen(std::function<bool(Handover)> take) {
  if (listen_fd_ < 0 || listener_.joinable()) return;  // not the first instance, or no socket, or listening
  listener_ = std::thread([fd = listen_fd_, take = std::move(take)] {
    for (;;) {
      int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) {
        if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) return;  // the listening socket is gone
        // Anything else (out of descriptors or memory, an aborted peer) passes: keep listening.
        if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      ucred credentials{};
      socklen_t length = sizeof credentials;
      if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid()) {
        ::close(peer);
        continue;
      }
      set_timeout(peer, 5);
      auto record = read_handover_message(peer);
      if (record) {  // a record with another tag is answered as handled and ignored
        const bool taken = !record.value() || take(std::move(*record.value()));
        const char ack = taken ? kHandoverTaken : kHandoverClosing;
        write_all(peer, &ack, 1);
      }
      ::close(peer);
    }
  });
}

Result<std::optional<Handover>> read_handover_message(int fd) {
  std::uint32_t header[2];
  if (!read_all(fd, header, sizeof header)) return fail("short hand-over header");
  const std::uint32_t tag = header[0], size = header[1];
  if (size > kMaxHandoverBytes) return fail("hand-over message too large");
  std::string data(size, '\0');
  if (size > 0 && !read_all(fd, data.data(), size)) return fail("short hand-over message");
  return decode_handover(tag, data);
}

Status write_handover_message(int fd, std::uint32_t tag, const std::string& data) {
  const std::uint32_t header[2] = {tag, static_cast<std::uint32_t>(data.size())};
  if (!write_all(fd, header, sizeof header) || !write_all(fd, data.data(), data.size())) {
    return fail("send hand-over: " + errno_text());
  }
  return success();
}

}  // namespace nymra
