#include "store/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/os_error.hpp"

namespace nymra {

namespace {

std::string too_large(std::size_t max_bytes) {
  return "file too large: more than " + std::to_string(max_bytes) + " bytes";
}

// Reads to the end, or refuses once the content passes `max_bytes` (a file may grow while it
// is read, and a pipe or device has no size to ask first).
Result<std::string> read_to_end(int fd, std::size_t max_bytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (count == 0) break;
    if (static_cast<std::size_t>(count) > max_bytes - content.size()) return fail(too_large(max_bytes));
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

struct ClosedAtEnd {
  int fd;
  ~ClosedAtEnd() { ::close(fd); }
};

Result<struct stat> stat_of(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
  return info;
}

// Refuses a regular file past the bound by its size, before reading it.
Status check_size(const struct stat& info, std::size_t max_bytes) {
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > max_bytes) return fail(too_large(max_bytes));
  return success();
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  ClosedAtEnd closer{fd};
  const struct stat info = TRY(stat_of(fd));
  TRY(check_size(info, max_bytes));
  return read_to_end(fd, max_bytes);
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(os_error_text(errno));
  ClosedAtEnd closer{fd};
  const struct stat info = TRY(stat_of(fd));
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  TRY(check_size(info, max_bytes));
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(os_error_text(errno));
  return read_to_end(fd, max_bytes);
}

}  // namespace nymra
