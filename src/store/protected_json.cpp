#include "store/protected_json.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "base/kept_buffer.hpp"
#include "base/stored_json.hpp"
#include "store/character_document.hpp"
#include "store/durable_file.hpp"
#include "store/file_bytes.hpp"
#include "store/private_folder.hpp"
#include "store/storage_error.hpp"
#include "store/temporary_files.hpp"

namespace nymra {
namespace fs = std::filesystem;

namespace {

Error storage_failure(const StorageError& error) { return fail(error.to_string()); }
Error io_failure(int errno_value) {
  return storage_failure(StorageError::io(std::error_code(errno_value, std::system_category())));
}

// Writes the complete blob to the temporary file and flushes it to the disk. The file stays
// open, and so locked as its writer's, until it has been renamed.
int write_durably(int fd, std::span<const std::uint8_t> blob) {
  if (int error = write_all(fd, blob)) return error;
  return fsync_retrying(fd);
}

// The stored text and the sealed blob of a save, kept by each thread between saves.
struct StoredText;
struct SealedBlob;
struct SaveBuffers {
  KeptBuffer<std::string, StoredText> text;
  KeptBuffer<Bytes, SealedBlob> blob;
};

// Opens the target's folder and creates the writer's locked temporary file in it. Answers 0
// or the errno value.
int begin_write(const fs::path& target, FileDescriptor& folder, FileDescriptor& own, std::string& own_name) {
  folder = open_folder(target.parent_path());
  if (folder.get() < 0) return errno;
  return create_locked_temporary(folder.get(), target, own, own_name);
}

// Seals the stored text into `blob` and puts it in place of the target. The folder is opened
// once: the temporary file is made, renamed and flushed, and leftovers cleaned, through it.
// A text past the store's bound is refused: the reader would refuse its file.
Status write_stored_text(const fs::path& path, std::string_view text, Bytes& blob, DataProtector& protector) {
  if (text.size() > kMaxCharacterBytes) {
    return storage_failure(StorageError::json("document too large: more than " + std::to_string(kMaxCharacterBytes) +
                                              " bytes of text"));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (Status sealed = protector.protect_into({bytes, text.size()}, blob); !sealed) {
    return storage_failure(StorageError::dpapi(DpapiError{sealed.error()}));
  }

  // A bare name and the root itself have no folder of their own to write into.
  const fs::path parent = path.parent_path();
  if (parent.empty() || !path.has_relative_path()) return storage_failure(StorageError::io_text("no parent dir"));

  if (std::error_code code = create_private_folders_once(parent)) return storage_failure(StorageError::io(code));

  FileDescriptor folder, own;
  std::string own_name;
  int created = begin_write(path, folder, own, own_name);
  if (created == ENOENT) {
    // The folder was known but has gone since: make it again.
    forget_private_folder(parent);
    if (std::error_code code = create_private_folders_once(parent)) return storage_failure(StorageError::io(code));
    created = begin_write(path, folder, own, own_name);
  }
  if (created != 0) return io_failure(created);
  // Nobody else uses this name: a failed write takes its own temporary file away again.
  if (int error = write_durably(own.get(), blob)) {
    ::unlinkat(folder.get(), own_name.c_str(), 0);
    return io_failure(error);
  }
  if (::renameat(folder.get(), own_name.c_str(), folder.get(), path.filename().c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder.get(), own_name.c_str(), 0);
    return io_failure(error);
  }
  // Flushed already, so closing cannot lose what was written.
  own = FileDescriptor();
  if (int error = fsync_folder(folder.get())) return io_failure(error);
  // What writers of this target killed before their rename left behind.
  remove_stale_temporaries(folder.get(), path);
  return success();
}

Result<std::string> read_plain_text(const fs::path& path, DataProtector& protector) {
  auto content = read_regular_file(path, kMaxCharacterFileBytes);
  if (!content) return storage_failure(StorageError::io_text(content.error()));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.value().data());

  auto plain = protector.unprotect({bytes, content.value().size()});
  if (!plain) return storage_failure(StorageError::dpapi(DpapiError{plain.error()}));
  return std::string(reinterpret_cast<const char*>(plain.value().data()), plain.value().size());
}

}  // namespace

Status write_encrypted_json(const fs::path& path, const Json& value, DataProtector& protector) {
  SaveBuffers buffers;
  if (Status text = compact_json_into(value, *buffers.text); !text) return storage_failure(StorageError::json(text.error()));
  return write_stored_text(path, *buffers.text, *buffers.blob, protector);
}

Status write_encrypted_json_text(const fs::path& path, std::string_view json_text, DataProtector& protector) {
  {
    SaveBuffers buffers;
    if (stored_json_one_pass_into(json_text, *buffers.text)) {
      return write_stored_text(path, *buffers.text, *buffers.blob, protector);
    }
  }
  // Other forms are read as a value first (however deep: the writer refuses what the reader
  // would not take), so that they fail as writing that value would.
  // (A NUL byte would end the value type's reading early: the reader refuses it.)
  Json value = read_json_any_depth(json_text);
  if (value.is_discarded() || json_text.find('\0') != std::string_view::npos) {
    auto refused = parse_json_text(json_text);
    return storage_failure(StorageError::json(refused ? std::string("not one JSON value") : refused.error()));
  }
  return write_encrypted_json(path, value, protector);
}

Result<Json> read_encrypted_json(const fs::path& path, DataProtector& protector) {
  const std::string text = TRY(read_plain_text(path, protector));
  // The store's own files are in the stored form; other text goes to the general reader.
  if (auto stored = stored_json_value(text)) return std::move(*stored);
  auto value = parse_json_text(text);
  if (!value) return storage_failure(StorageError::json(value.error()));
  return value;
}

Result<std::string> read_encrypted_json_text(const fs::path& path, DataProtector& protector) {
  std::string text = TRY(read_plain_text(path, protector));
  if (is_stored_json(text)) return text;
  auto stored = stored_json_text(text);
  if (!stored) return storage_failure(StorageError::json(stored.error()));
  return stored;
}

}  // namespace nymra
