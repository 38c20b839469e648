/*
 * Creates folders that only their owner can enter and remembers, for the life of the process,
 * which ones were made or found. The remembered set is shared by all threads, and its mutex is
 * held only for the lookup or change itself, not during file-system calls. Two threads may
 * therefore create the same folder at once, which is harmless because an existing folder counts as
 * success.
 */
#include "store/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

namespace nymra {
namespace {

std::error_code errno_code(int value) { return std::error_code(value, std::system_category()); }

struct KnownFolders {
  std::mutex mutex;
  std::set<std::filesystem::path> folders;
};

KnownFolders& known_folders() {
  static KnownFolders known;
  return known;
}

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno == EEXIST) {
    struct stat info;
    // stat follows symbolic links, so a link to a folder is accepted as the folder.
    if (::stat(folder.c_str(), &info) != 0) return errno_code(errno);
    return S_ISDIR(info.st_mode) ? std::error_code() : errno_code(ENOTDIR);
  }
  // Only a missing ancestor is worth recursing for; the root and other paths without a parent of
  // their own end the recursion here.
  if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) return errno_code(errno);
  if (auto parent = create_private_folders(folder.parent_path())) return parent;
  // EEXIST is success here: for "a/b/" the parent step has just made "a/b", the same folder, and
  // another process may also have been quicker.
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return errno_code(errno);
}

bool is_known_private_folder(const std::filesystem::path& folder) {
  KnownFolders& known = known_folders();
  std::lock_guard lock(known.mutex);
  return known.folders.contains(folder);
}

void remember_private_folder(const std::filesystem::path& folder) {
  KnownFolders& known = known_folders();
  std::lock_guard lock(known.mutex);
  known.folders.insert(folder);
}

void forget_private_folder(const std::filesystem::path& folder) {
  KnownFolders& known = known_folders();
  std::lock_guard lock(known.mutex);
  known.folders.erase(folder);
}

std::error_code create_private_folders_once(const std::filesystem::path& folder) {
  if (is_known_private_folder(folder)) return {};
  if (auto created = create_private_folders(folder)) return created;
  // Remembered only after success, so a failed creation is tried again on the next call.
  remember_private_folder(folder);
  return {};
}

std::error_code make_private_folder(const std::filesystem::path& folder) {
  if (auto created = create_private_folders(folder)) return created;
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return errno_code(errno);
  // The mask only takes rights away: 0755 becomes 0700 and 0550 becomes 0500.
  if (info.st_uid == ::getuid() && (info.st_mode & 077) != 0 && ::chmod(folder.c_str(), info.st_mode & 0700) != 0) {
    return errno_code(errno);
  }
  return {};
}

}  // namespace nymra
