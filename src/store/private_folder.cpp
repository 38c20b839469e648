#include "store/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nymra {
namespace {

std::error_code errno_code(int value) { return std::error_code(value, std::system_category()); }

}  // namespace

std::error_code create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno == EEXIST) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return errno_code(errno);
    return S_ISDIR(info.st_mode) ? std::error_code() : errno_code(ENOTDIR);
  }
  if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) return errno_code(errno);
  if (auto parent = create_private_folders(folder.parent_path())) return parent;
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return errno_code(errno);
}

std::error_code make_private_folder(const std::filesystem::path& folder) {
  if (auto created = create_private_folders(folder)) return created;
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return errno_code(errno);
  if (info.st_uid == ::getuid() && (info.st_mode & 077) != 0 && ::chmod(folder.c_str(), info.st_mode & 0700) != 0) {
    return errno_code(errno);
  }
  return {};
}

}  // namespace nymra
