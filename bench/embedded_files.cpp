// Serving from the embedded file table: lookup with the request rules, and the one Brotli
// decompression that each request costs, for the largest entry and for a typical page.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "context/request_resolver.hpp"

using namespace nymra;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the clock once before and once after the whole loop, so its own cost is spread over the
// rounds; `rounds` must be above zero.
template <class Fn>
double mean_microseconds(int rounds, Fn&& fn) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
  const FileTable& table = embedded_file_table();
  const auto files = table.files();
  std::size_t total = 0, packed = 0;
  for (const auto& f : files) total += f.original_size, packed += f.size;
  std::printf("embedded files: %zu, %.1f MB as served, %.1f MB compressed\n", files.size(), total / 1e6, packed / 1e6);

  // The iterator is dereferenced at once, so the table must hold at least one file.
  const EmbeddedFile& largest =
      *std::max_element(files.begin(), files.end(), [](auto& a, auto& b) { return a.original_size < b.original_size; });
  const std::string largest_path(largest.key);
  for (const std::string& path : {largest_path, std::string("/play"), std::string("/no/such/file.js")}) {
    // Volatile, so the compiler has to carry out each write and cannot drop the results that feed
    // it.
    volatile std::size_t sink = 0;
    const double resolve_us = mean_microseconds(100000, [&] { sink = sink + (resolve_request(table, path) != nullptr); });
    const EmbeddedFile* file = resolve_request(table, path);
    // A file of exactly 100000 bytes still gets 2000 rounds; one byte more gets 20.
    const int rounds = file->original_size > 100000 ? 20 : 2000;
    const double serve_us = mean_microseconds(rounds, [&] { sink = sink + serve_request(table, path).value().body.size(); });
    // Bytes per microsecond equal megabytes per second: 500000 bytes in 250 us print as 2000 MB/s.
    std::printf("%-45s -> %-45s %9zu bytes  resolve %6.2f us  serve %9.1f us  (%.0f MB/s)\n", path.c_str(),
                std::string(file->key).c_str(), file->original_size, resolve_us, serve_us,
                file->original_size / serve_us);
  }
  return 0;
}
