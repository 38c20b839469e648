#pragma once
// Small pieces for writing files that survive a crash: an owned descriptor, a write that
// takes every byte, and flushes of a file and of the folder that holds it. Each returns 0
// or the errno value.
#include <cstdint>
#include <filesystem>
#include <span>

namespace nymra {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close is reported (0 or the errno value).
  int close();

 private:
  int fd_;
};

int write_all(int fd, std::span<const std::uint8_t> bytes);
int fsync_retrying(int fd);
// Makes a rename in the folder durable. A file system that cannot flush folders answers
// EINVAL; there is nothing more to do then.
int fsync_folder(const std::filesystem::path& folder);
int fsync_folder(int folder_fd);

}  // namespace nymra
