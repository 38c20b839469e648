#pragma once
// The temporary files of the protected JSON writer, beside their target:
// "." + target name + "." + ten random letters or digits + ".tmp". A writer creates its own
// exclusively and holds an advisory lock (flock) on it until it has renamed it over the
// target; the lock ends with the writer's process, so a file of this form that nobody
// holds is a leftover of a writer that died (kill -9, power loss) and can go.
//
// Creating and locking are two steps; the folder's own lock closes the gap between them:
// a writer holds it shared from creating its file until it has locked it, and the
// cleaner holds it exclusively while it looks (and skips its round when a writer is in
// that gap). So a cleaner never takes a live writer's file, in this process or another.
#include <filesystem>
#include <string_view>

#include "store/durable_file.hpp"

namespace nymra {

// True when `name` is the form of the writer's temporary files for the target.
bool is_temporary_file_of(const std::filesystem::path& target, std::string_view name);

// Opens a folder for the calls below (a writer opens the target's folder once and creates,
// renames, flushes and cleans through it). A negative descriptor with errno set on failure.
FileDescriptor open_folder(const std::filesystem::path& folder);

// Creates a new temporary file for `target` in its folder (never an existing name, never
// through a link), mode 0600, and locks it. Answers 0 with `file` and its `name` in the
// folder filled in, or the errno value.
int create_locked_temporary(int folder_fd, const std::filesystem::path& target, FileDescriptor& file,
                            std::string& name);
// The same with the folder opened for the call; `path` is the file's whole path.
int create_locked_temporary(const std::filesystem::path& target, FileDescriptor& file, std::filesystem::path& path);

// Removes the leftovers of dead writers beside `target`: regular files of the user in the
// temporary form of that target that no writer holds. Touches nothing else; a failure
// leaves the file for a later round. The folder descriptor must not have been read from.
void remove_stale_temporaries(int folder_fd, const std::filesystem::path& target);
void remove_stale_temporaries(const std::filesystem::path& target);

// The same for every target in `folder` (leftovers of any file the writer wrote there).
void remove_stale_temporaries_in(const std::filesystem::path& folder);
void remove_stale_temporaries_in(int folder_fd);

}  // namespace nymra
