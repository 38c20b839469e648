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

// The folder's lock (see the header), released when `dir` closes. Answers 0 or the errno value.
int lock_folder(const fs::path& folder, int operation, FileDescriptor& dir) {
  dir = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  while (::flock(dir.get(), operation) != 0) {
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

void remove_stale_where(const fs::path& folder, const std::function<bool(std::string_view)>& is_leftover_name) {
  // Non-blocking: a writer between creating and locking its file holds the folder for an
  // instant only; this round is skipped then, and a later write or start cleans up.
  FileDescriptor dir;
  if (lock_folder(folder, LOCK_EX | LOCK_NB, dir) != 0) return;
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::dup(dir.get()))) {
    while (const dirent* entry = ::readdir(listing)) {
      if (is_leftover_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  for (const std::string& name : names) remove_if_stale(dir.get(), name.c_str());
}

}  // namespace

bool is_temporary_file_of(const fs::path& target, std::string_view name) {
  const std::string target_name = target.filename().string();
  return !target_name.empty() && target_name_in(name) == target_name;
}

int create_locked_temporary(const fs::path& target, FileDescriptor& file, fs::path& path) {
  const fs::path folder = target.parent_path();
  FileDescriptor folder_lock;
  if (int error = lock_folder(folder, LOCK_SH, folder_lock)) return error;
  const std::string prefix = prefix_of(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder / (prefix + random_part() + std::string(kTemporarySuffix));
    file = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      file = FileDescriptor();
      return error;
    }
    return 0;
  }
  return EEXIST;
}

void remove_stale_temporaries(const fs::path& target) {
  remove_stale_where(target.parent_path(), [&](std::string_view name) { return is_temporary_file_of(target, name); });
}

void remove_stale_temporaries_in(const fs::path& folder) {
  remove_stale_where(folder, [](std::string_view name) { return !target_name_in(name).empty(); });
}

}  // namespace nymra
