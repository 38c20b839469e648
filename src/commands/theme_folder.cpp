#include "commands/theme_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "store/os_error.hpp"
#include "store/temporary_files.hpp"

namespace nymra {
namespace fs = std::filesystem;
namespace {

// One folder below `parent` (a descriptor, or AT_FDCWD with a whole path), never a link.
Result<FileDescriptor> open_own_folder(int parent, const fs::path& name, const fs::path& shown) {
  FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (folder.get() < 0 && errno != ELOOP && errno != ENOTDIR) return fail("mkdir dlc: " + os_error_text(errno));
  if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("themes folder refused: " + shown.string() + " is a link or not this user's own folder");
  }
  return folder;
}

}  // namespace

Result<FileDescriptor> open_themes_folder(const fs::path& base) {
  const FileDescriptor dlc = TRY(open_own_folder(AT_FDCWD, base / "dlc", base / "dlc"));
  return open_own_folder(dlc.get(), "themes", base / "dlc" / "themes");
}

Status replace_theme_file(int folder, const std::string& name, std::string_view bytes) {
  // The store's temporary files: never listed as a pack (the name does not end in ".css"),
  // locked while written, so the leftovers of an install that was killed can be told apart
  // and removed at the next one.
  FileDescriptor file;
  std::string temporary;
  int error = create_locked_temporary(folder, name, file, temporary);
  if (error) return fail("write css: " + os_error_text(error));
  error = write_all(file.get(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!error) error = fsync_retrying(file.get());
  if (!error && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = errno;
  if (error) ::unlinkat(folder, temporary.c_str(), 0);
  const int closed = file.close();  // the lock goes only now, once the file has its name
  if (!error) error = closed;
  remove_stale_temporaries_in(folder);
  if (error) return fail("write css: " + os_error_text(error));
  return success();
}

}  // namespace nymra
