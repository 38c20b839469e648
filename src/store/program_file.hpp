#pragma once
// The running program's own file and its replacement by a newer build: the new bytes go
// into a temporary file of the program's folder (same file system, so the rename is atomic
// and safe over a running program); only a finished, checked file is given the program's
// mode, flushed and renamed over it. Anything short of that deletes the temporary file and
// leaves the installed program as it was.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.hpp"
#include "store/durable_file.hpp"

namespace nymra {

// The path of the running program's file, to be read once at start: after a replacement,
// /proc/self/exe still names the old file.
Result<std::filesystem::path> running_program_path();

// Refuses a program whose folder this user cannot write (a system-wide install).
Status check_replaceable(const std::filesystem::path& program);

class ProgramReplacement {
 public:
  // Creates the temporary file beside `program`.
  static Result<ProgramReplacement> begin(const std::filesystem::path& program);
  ProgramReplacement(ProgramReplacement&& other) noexcept;
  ProgramReplacement& operator=(ProgramReplacement&& other) noexcept;
  ~ProgramReplacement();  // deletes the temporary file unless it was committed

  Status write(std::span<const std::uint8_t> bytes);
  // Gives the file the program's mode, flushes it, renames it over the program and flushes
  // the folder.
  Status commit();
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  ProgramReplacement() = default;
  void discard();

  std::filesystem::path program_;
  std::filesystem::path temporary_;
  FileDescriptor file_;
};

}  // namespace nymra
