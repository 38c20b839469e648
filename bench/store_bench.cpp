// Character store timings for a 100 KB document: the median save_character and
// load_character through the user's keyring (run inside tests/support/with-keyring.sh, as
// scripts/bench.sh does), side by side with a bare write + fsync + rename of the same number
// of bytes in the same run (goal: save and load within 2x of it). The key is fetched from
// the keyring once per process; the first protection in a new process shows that cost.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/data_protector.hpp"
#include "platform/keyring_data_protector.hpp"
#include "store/app_paths.hpp"
#include "store/character_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 60;

double median_ms(const std::function<void()>& step) {
  std::vector<double> samples;
  step();  // warm up (creates the key and the folder on the first save)
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    step();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

nymra::Json document_of_about(std::size_t bytes) {
  nymra::Json doc = {{"schema_version", 1}, {"identity", {{"name", "Бенчмарк"}}}, {"inventory", nymra::Json::array()}};
  for (int i = 0; doc.dump().size() < bytes; ++i) {
    doc["inventory"].push_back({{"id", "it_" + std::to_string(1000000 + i)},
                                {"name", "Верёвка шёлковая, 50 футов"},
                                {"weight", 5.0},
                                {"qty", i % 7},
                                {"notes", "Лёгкая и прочная; хранится в рюкзаке."}});
  }
  return doc;
}

}  // namespace

int main() {
  nymra::CharacterStore store;
  const nymra::Json doc = document_of_about(100 * 1024);
  const std::string text = doc.dump();
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());

  auto dir = store.characters_dir();
  if (!dir) {
    std::fprintf(stderr, "%s\n", dir.error().c_str());
    return 1;
  }
  const std::string bare_target = (dir.value() / "bare.bin").string();
  const std::string bare_temporary = (dir.value() / ".bare.bin.tmp").string();

  double save = median_ms([&] { (void)store.save_character("bench", doc); });
  double load = median_ms([&] { (void)store.load_character("bench"); });
  double bare = median_ms([&] {
    int fd = ::open(bare_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(bare_temporary.c_str(), bare_target.c_str());
  });
  double bare_durable = median_ms([&] {
    int fd = ::open(bare_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(bare_temporary.c_str(), bare_target.c_str());
    int folder = ::open(dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folder);
    ::close(folder);
  });
  double serialise = median_ms([&] { (void)nymra::compact_json(doc); });
  double parse = median_ms([&] { (void)nymra::parse_json_text(text); });
  std::vector<std::uint8_t> blob = nymra::dpapi_protect(bytes).value();
  double protect = median_ms([&] { (void)nymra::dpapi_protect(bytes); });
  double unprotect = median_ms([&] { (void)nymra::dpapi_unprotect(blob); });
  double first_protect = median_ms([&] {
    nymra::KeyringDataProtector new_process;  // keeps no key yet
    (void)new_process.protect(bytes);
  });

  std::printf("document: %zu bytes of compact JSON, %d rounds each (median)\n", text.size(), kRounds);
  std::printf("save_character:                  %8.3f ms  (%.2fx the bare write; goal within 2x)\n", save, save / bare);
  std::printf("load_character:                  %8.3f ms  (%.2fx the bare write; goal within 2x)\n", load, load / bare);
  std::printf("bare write + fsync + rename:     %8.3f ms\n", bare);
  std::printf("%-33s%8.3f ms\n", "  the same + fsync of the folder:", bare_durable);
  std::printf("  of which compact JSON text:    %8.3f ms\n", serialise);
  std::printf("  of which JSON parse:           %8.3f ms\n", parse);
  std::printf("  of which dpapi_protect:        %8.3f ms (AES-256-GCM under the kept key)\n", protect);
  std::printf("  of which dpapi_unprotect:      %8.3f ms\n", unprotect);
  std::printf("first dpapi_protect in a process:%8.3f ms (the keyring round trip for the key, once)\n", first_protect);
  (void)store.delete_character("bench");
  ::unlink(bare_target.c_str());
  return 0;
}
