#pragma once
// The application context is a large value: it is built on a thread of its own with an
// 8 MiB stack while the main thread waits.
#include <cstddef>

#include "base/result.hpp"
#include "context/app_context.hpp"

namespace nymra {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs build_context on the context thread. Errors: the thread could not be created
// ("unable to create thread with 8MiB stack") or building the context failed.
Result<AppContext> build_context_on_thread(const FileTable& files, const Settings& settings);

}  // namespace nymra
