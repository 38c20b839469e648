/*
 * Finds the running program's file and replaces it through a temporary file in the same folder. A
 * replacement is started by begin, filled by one or more writes in order, and finished by commit.
 * While the temporary path is non-empty the object owns that file and deletes it when destroyed or
 * assigned over; a successful rename empties the path and so ends that ownership.
 */
#include "store/program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "store/os_error.hpp"

namespace nymra {
namespace fs = std::filesystem;

namespace {

Error os_failure(const std::string& what, int errno_value) { return fail(what + ": " + os_error_text(errno_value)); }

// The installed program's permission bits (at least owner read and execute), else 0755.
mode_t program_mode(const fs::path& program) {
  struct stat info {};
  if (::stat(program.c_str(), &info) != 0) return 0755;
  // Set-user-ID and set-group-ID are not carried over to the new file: 04755 gives 0755, and 0644
  // gives 0744.
  return (info.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | S_IRUSR | S_IXUSR;
}

}  // namespace

Result<fs::path> running_program_path() {
  std::error_code code;
  fs::path path = fs::read_symlink("/proc/self/exe", code);
  if (code) return fail("the program's own path: " + os_error_text(code));
  return path;
}

Status check_replaceable(const fs::path& program) {
  const fs::path folder = program.parent_path();
  // A rename needs write and search rights on the folder, not write rights on the program file
  // itself.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return fail("the program's folder " + folder.string() +
                " is not writable: a system-wide install is updated by the system's package manager");
  }
  return success();
}

Result<ProgramReplacement> ProgramReplacement::begin(const fs::path& program) {
  ProgramReplacement replacement;
  replacement.program_ = program;
  std::string pattern = (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
  // mkostemp writes the chosen name over the X's in place, so afterwards the pattern is the real
  // path. For /opt/app it starts as /opt/.app.update-XXXXXX.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return os_failure("create the update file in " + program.parent_path().string(), errno);
  replacement.temporary_ = pattern;
  replacement.file_ = FileDescriptor(fd);
  return replacement;
}

// The members start empty, so the discard inside the assignment has nothing to delete.
ProgramReplacement::ProgramReplacement(ProgramReplacement&& other) noexcept { *this = std::move(other); }

ProgramReplacement& ProgramReplacement::operator=(ProgramReplacement&& other) noexcept {
  if (this != &other) {
    discard();
    program_ = std::move(other.program_);
    // The source must end up with an empty path, or its destructor would delete the file that now
    // belongs here.
    temporary_ = std::exchange(other.temporary_, {});
    file_ = std::move(other.file_);
  }
  return *this;
}

ProgramReplacement::~ProgramReplacement() { discard(); }

void ProgramReplacement::discard() {
  if (temporary_.empty()) return;
  file_ = FileDescriptor();
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

Status ProgramReplacement::write(std::span<const std::uint8_t> bytes) {
  if (file_.get() < 0) return fail("the update file is closed");
  if (int error = write_all(file_.get(), bytes)) return os_failure("write the update file", error);
  return success();
}

// The order matters: the mode is set before the flush so that both reach the disk, and the rename
// comes last so that an incomplete file never takes the program's name. Any failure up to the
// rename deletes the temporary file, and later writes or commits are refused because the
// descriptor is closed.
Status ProgramReplacement::commit() {
  if (file_.get() < 0) return fail("the update file is closed");
  Status done = success();
  if (::fchmod(file_.get(), program_mode(program_)) != 0) {
    done = os_failure("set the update file's mode", errno);
  } else if (int error = fsync_retrying(file_.get())) {
    done = os_failure("flush the update file", error);
  } else if (int error = file_.close()) {
    done = os_failure("close the update file", error);
  } else if (::rename(temporary_.c_str(), program_.c_str()) != 0) {
    done = os_failure("replace " + program_.string(), errno);
  } else {
    temporary_.clear();  // it is the program now
    // The new program is already in place here, so an error is returned without discarding
    // anything.
    if (int error = fsync_folder(program_.parent_path())) return os_failure("flush the program's folder", error);
    return success();
  }
  discard();
  return done;
}

}  // namespace nymra
