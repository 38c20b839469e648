#include "store/temporary_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace nymra {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomPartLength = 10;

std::string random_part() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint8_t bytes[kRandomPartLength];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno != EINTR) break;
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string part;
  for (std::uint8_t byte : bytes) part += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return part;
}

std::string prefix_of(const fs::path& target) { return "." + target.filename().string() + "."; }

// "." + some target name + "." + the random part + ".tmp": answers the target name, or
// nothing for any other name.
std::string_view target_name_in(std::string_view name) {
  const std::size_t tail = 1 + kRandomPartLength + kTemporarySuffix.size();
  if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return {};
  const std::string_view random = name.substr(name.size() - tail + 1, kRandomPartLength);
  if (name[name.size() - tail] != '.' ||
      !std::all_of(random.begin(), random.end(), [](unsigned char c) { return std::isalnum(c); })) {
    return {};
  }
  return name.substr(1, name.size() - tail - 1);
}

// The folder's lock (see the header) on this descriptor. Answers 0 or the errno value.
int lock_folder(int folder_fd, int operation) {
  while (::flock(folder_fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Takes `name` away when it is a leftover: a regular file of this user that no writer
// holds. The lock is tried on a descriptor of our own, so a writer in this very process
// still counts as holding its file.
void remove_if_stale(int dir_fd, const char* name) {
  FileDescriptor file(::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return;
  struct stat opened;
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // its writer is alive
  // Still the same file under that name (not one put there since it was opened).
  struct stat named;
  if (::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return;
  }
  ::unlinkat(dir_fd, name, 0);
}

// The names in the folder that `wanted` picks, read from the descriptor's own position (a
// descriptor opened for this round reads from the start).
std::vector<std::string> names_in(int folder_fd, const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t got = ::getdents64(folder_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (wanted(entry->d_name)) names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  return names;
}

void remove_stale_where(int folder_fd, const std::function<bool(std::string_view)>& is_leftover_name) {
  // Non-blocking: a writer between creating and locking its file holds the folder for an
  // instant only; this round is skipped then, and a later write or start cleans up.
  if (lock_folder(folder_fd, LOCK_EX | LOCK_NB) != 0) return;
  for (const std::string& name : names_in(folder_fd, is_leftover_name)) remove_if_stale(folder_fd, name.c_str());
  (void)lock_folder(folder_fd, LOCK_UN);
}

void remove_stale_where(const fs::path& folder, const std::function<bool(std::string_view)>& is_leftover_name) {
  FileDescriptor dir = open_folder(folder);
  if (dir.get() >= 0) remove_stale_where(dir.get(), is_leftover_name);
}

}  // namespace

bool is_temporary_file_of(const fs::path& target, std::string_view name) {
  const std::string target_name = target.filename().string();
  return !target_name.empty() && target_name_in(name) == target_name;
}

FileDescriptor open_folder(const fs::path& folder) {
  return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int create_locked_temporary(int folder_fd, const fs::path& target, FileDescriptor& file, std::string& name) {
  if (int error = lock_folder(folder_fd, LOCK_SH)) return error;
  const std::string prefix = prefix_of(target);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + random_part() + std::string(kTemporarySuffix);
    file = FileDescriptor(
        ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      error = errno;
      ::unlinkat(folder_fd, name.c_str(), 0);
      file = FileDescriptor();
      break;
    }
    error = 0;
    break;
  }
  (void)lock_folder(folder_fd, LOCK_UN);
  return error;
}

int create_locked_temporary(const fs::path& target, FileDescriptor& file, fs::path& path) {
  FileDescriptor folder = open_folder(target.parent_path());
  if (folder.get() < 0) return errno;
  std::string name;
  const int error = create_locked_temporary(folder.get(), target, file, name);
  if (error == 0) path = target.parent_path() / name;
  return error;
}

void remove_stale_temporaries(int folder_fd, const fs::path& target) {
  remove_stale_where(folder_fd, [&](std::string_view name) { return is_temporary_file_of(target, name); });
}

void remove_stale_temporaries(const fs::path& target) {
  remove_stale_where(target.parent_path(), [&](std::string_view name) { return is_temporary_file_of(target, name); });
}

void remove_stale_temporaries_in(const fs::path& folder) {
  remove_stale_where(folder, [](std::string_view name) { return !target_name_in(name).empty(); });
}

void remove_stale_temporaries_in(int folder_fd) {
  remove_stale_where(folder_fd, [](std::string_view name) { return !target_name_in(name).empty(); });
}

}  // namespace nymra
