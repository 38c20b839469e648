/*
 * Runs build_context on a second thread and turns its outcome into a Result. One ContextJob on the
 * caller's stack carries the inputs in and a context or an error text back; the join orders these
 * accesses, so no lock is needed.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <exception>
#include <optional>

namespace nymra {
namespace {

struct ContextJob {
  const FileTable* files;
  const Settings* settings;
  std::optional<AppContext> context;
  std::string error;
};

void* context_thread_main(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    // An exception leaving a thread's start function would end the process, so the handlers below
    // turn it into text.
    job->context = build_context(*job->files, *job->settings);
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

Result<AppContext> build_context_on_thread(const FileTable& files, const Settings& settings) {
  ContextJob job{&files, &settings, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) return fail("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "build-context");
  // Must precede any read of job, and its end of scope: the thread writes into this frame.
  pthread_join(thread, nullptr);
  if (!job.context) return fail("building the application context failed during its creation: " + job.error);
  return std::move(*job.context);
}

}  // namespace nymra
