#pragma once
// A buffer that each thread keeps between calls, borrowed for the length of one call.
// Buffers of a character's size, taken fresh and given back every time, make the heap fault
// in (and trim away again) that many pages per call, which costs about as much as writing
// them to disk. One that has grown past kKeptRoom is let go when it is given back. `Use`
// names the use: each use has its own buffer, so uses may be borrowed one inside another.
#include <cstddef>

namespace nymra {

inline constexpr std::size_t kKeptRoom = std::size_t{8} << 20;

template <typename Buffer, typename Use>
class KeptBuffer {
 public:
  KeptBuffer() : buffer_(kept()) {}
  ~KeptBuffer() {
    if (buffer_.capacity() > kKeptRoom) buffer_ = Buffer();
  }
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;

  Buffer& operator*() { return buffer_; }

 private:
  static Buffer& kept() {
    thread_local Buffer buffer;
    return buffer;
  }
  Buffer& buffer_;
};

}  // namespace nymra
