#include "store/protected_json.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "store/durable_file.hpp"
#include "store/file_bytes.hpp"
#include "store/private_folder.hpp"
#include "store/storage_error.hpp"

namespace nymra {
namespace fs = std::filesystem;

namespace {

Error storage_failure(const StorageError& error) { return fail(error.to_string()); }
Error io_failure(int errno_value) {
  return storage_failure(StorageError::io(std::error_code(errno_value, std::system_category())));
}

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

// A temporary file of this writer's own beside the target: created exclusively (never one
// that exists, never through a link), so that writers that overlap on one target each
// rename only their own complete bytes over it.
struct OwnTemporary {
  fs::path path;
  int fd = -1;
};

// Answers 0 with `own` filled in, or the error number.
int create_own_temporary(const fs::path& target, OwnTemporary& own) {
  const std::string prefix = "." + target.filename().string() + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    own.path = target.parent_path() / (prefix + random_part() + std::string(kTemporarySuffix));
    own.fd = ::open(own.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (own.fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Writes the complete blob to the temporary file and flushes it to the disk.
int write_durably(int fd, std::span<const std::uint8_t> blob) {
  FileDescriptor file(fd);
  if (int error = write_all(file.get(), blob)) return error;
  if (int error = fsync_retrying(file.get())) return error;
  return file.close();
}

}  // namespace

bool is_temporary_file_of(const fs::path& target, std::string_view name) {
  const std::string prefix = "." + target.filename().string() + ".";
  return name.size() == prefix.size() + kRandomPartLength + kTemporarySuffix.size() && name.starts_with(prefix) &&
         name.ends_with(kTemporarySuffix);
}

Status write_encrypted_json(const fs::path& path, const Json& value, DataProtector& protector) {
  auto text = compact_json(value);
  if (!text) return storage_failure(StorageError::json(text.error()));

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.value().data());
  auto blob = protector.protect({bytes, text.value().size()});
  if (!blob) return storage_failure(StorageError::dpapi(DpapiError{blob.error()}));

  // A bare name and the root itself have no folder of their own to write into.
  const fs::path parent = path.parent_path();
  if (parent.empty() || !path.has_relative_path()) return storage_failure(StorageError::io_text("no parent dir"));

  if (std::error_code code = create_private_folders(parent)) return storage_failure(StorageError::io(code));

  OwnTemporary own;
  if (int error = create_own_temporary(path, own)) return io_failure(error);
  // Nobody else uses this name: a failed write takes its own temporary file away again.
  if (int error = write_durably(own.fd, blob.value())) {
    ::unlink(own.path.c_str());
    return io_failure(error);
  }
  if (::rename(own.path.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(own.path.c_str());
    return io_failure(error);
  }
  if (int error = fsync_folder(parent)) return io_failure(error);
  return success();
}

Result<Json> read_encrypted_json(const fs::path& path, DataProtector& protector) {
  auto content = read_regular_file(path);
  if (!content) return storage_failure(StorageError::io_text(content.error()));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.value().data());

  auto plain = protector.unprotect({bytes, content.value().size()});
  if (!plain) return storage_failure(StorageError::dpapi(DpapiError{plain.error()}));

  std::string_view text(reinterpret_cast<const char*>(plain.value().data()), plain.value().size());
  auto value = parse_json_text(text);
  if (!value) return storage_failure(StorageError::json(value.error()));
  return value;
}

}  // namespace nymra
