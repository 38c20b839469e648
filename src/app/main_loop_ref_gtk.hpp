#pragma once
// A reference to a WebKit object (a GObject or boxed type; today the scheme request of a fetch
// that waits for a parked answer) that is taken, used and let go on the main loop only. WebKit's
// objects, and the script engine behind their script values, may not be touched from another
// thread: a script string let go there leaves the engine's per-thread string table pointing at
// freed memory, which ends the program later inside the engine's own teardown. The holder
// itself may end anywhere (a waiting fetch, let go with the parked answers by the last call
// that held them, on its thread): when it ends off the thread that took the reference, the
// reference is let go on the main loop. A debug build asserts every use and every release on
// the taking thread.
#include <glib.h>

#include <cassert>
#include <memory>
#include <thread>
#include <utility>

namespace nymra {

template <typename T>
class MainLoopRef {
 public:
  using Unref = void (*)(T*);

  MainLoopRef() = default;
  // Takes over one reference to `object` (taken on this thread, the main loop's).
  MainLoopRef(T* object, Unref unref) : object_(object), unref_(unref) {}
  MainLoopRef(const MainLoopRef&) = delete;
  MainLoopRef& operator=(const MainLoopRef&) = delete;
  ~MainLoopRef() { reset(); }

  T* get() const {
    assert(on_owner() && "a WebKit or script object used off the main loop");
    return object_;
  }
  explicit operator bool() const { return object_ != nullptr; }

  void reset() {
    if (!object_) return;
    auto release = std::make_unique<Release>(Release{std::exchange(object_, nullptr), unref_, owner_});
    if (on_owner()) {
      release->run();
      return;
    }
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &Release::on_main_loop, release.release(),
                               [](gpointer data) { delete static_cast<Release*>(data); });
  }

 private:
  struct Release {
    T* object;
    Unref unref;
    std::thread::id owner;

    void run() const {
      assert(std::this_thread::get_id() == owner && "a WebKit or script object let go off the main loop");
      unref(object);
    }
    static gboolean on_main_loop(gpointer data) {
      static_cast<Release*>(data)->run();
      return G_SOURCE_REMOVE;
    }
  };

  bool on_owner() const { return std::this_thread::get_id() == owner_; }

  T* object_ = nullptr;
  Unref unref_ = nullptr;
  std::thread::id owner_ = std::this_thread::get_id();
};

// For a GObject: MainLoopRef<WebKitURISchemeRequest>(g_object_ref(request), unref_gobject<WebKitURISchemeRequest>).
template <typename T>
void unref_gobject(T* object) {
  g_object_unref(object);
}

}  // namespace nymra
