/*
 * Wraps POSIX write, fsync and close so that a signal's interruption does not count as a failure
 * and other errors come back as errno values; a held descriptor of -1 means there is nothing to
 * close.
 */
#include "store/durable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace nymra {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileDescriptor::close() {
  const int result = ::close(fd_);
  fd_ = -1;
  // An interrupted close is not retried: Linux has already released the descriptor, and its number
  // may by now belong to another thread's file.
  return result == 0 || errno == EINTR ? 0 : errno;
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than asked: 4 taken of 10 leave the last 6 for the next round.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int fsync_folder(int folder_fd) {
  const int error = fsync_retrying(folder_fd);
  return error == EINVAL ? 0 : error;
}

int fsync_folder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  return fsync_folder(dir.get());
}

}  // namespace nymra
