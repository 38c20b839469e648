// Character store timings for a 100 KB document: the median save_character and
// load_character through the user's keyring (run inside tests/support/with-keyring.sh, as
// scripts/bench.sh does), side by side with a bare write + fsync + rename of the same number
// of bytes in the same run (goal: save and load within 1.5x of it; the store also flushes the
// folder, so its ratio to the bare write with that flush is printed too). The page's calls go
// through the text forms (save_character_text with the page's own text, load_character_text).
// Below them: the parts of a call (the stored text written into a buffer kept between saves,
// the one-pass read of the store's own text into a value beside the general JSON parse, the
// cipher with and without the key's guarded page).
// The key is fetched from the keyring once per process; the first protection in a new
// process shows that cost.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/data_protector.hpp"
#include "platform/keyring_data_protector.hpp"
#include "platform/sealed_blob.hpp"
#include "store/app_paths.hpp"
#include "base/stored_json.hpp"
#include "store/character_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 200;

// The medians of several steps run in turn, round after round, so that a disk that slows
// down or speeds up during the run weighs on each of them alike.
std::vector<double> interleaved_medians_ms(const std::vector<std::function<void()>>& steps) {
  std::vector<std::vector<double>> samples(steps.size());
  for (const auto& step : steps) step();  // warm up
  for (int i = 0; i < kRounds; ++i) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
      auto start = Clock::now();
      steps[k]();
      samples[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::vector<double> medians;
  for (auto& taken : samples) {
    std::sort(taken.begin(), taken.end());
    medians.push_back(taken[taken.size() / 2]);
  }
  return medians;
}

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

nlohmann::ordered_json keys_reversed(const nymra::Json& value) {
  if (value.is_array()) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& element : value) array.push_back(keys_reversed(element));
    return array;
  }
  if (!value.is_object()) return nlohmann::ordered_json(value);
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (auto it = value.rbegin(); it != value.rend(); ++it) object[it.key()] = keys_reversed(*it);
  return object;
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

  // The page's own text: keys in another order in every object, as JSON.stringify writes
  // the objects the page built.
  const std::string page_text = nlohmann::ordered_json::parse(text).dump();
  const std::string unsorted_text = keys_reversed(doc).dump();

  const auto bare_step = [&] {
    int fd = ::open(bare_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(bare_temporary.c_str(), bare_target.c_str());
  };
  const auto medians = interleaved_medians_ms({
      [&] { (void)store.save_character("bench", doc); },
      [&] { (void)store.save_character_text("bench", unsorted_text); },
      [&] { (void)store.load_character("bench"); },
      [&] { (void)store.load_character_text("bench"); },
      bare_step,
      [&] {
        bare_step();
        int folder = ::open(dir.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folder);
        ::close(folder);
      },
  });
  const double save = medians[0], save_text = medians[1], load = medians[2], load_text = medians[3];
  const double bare = medians[4], bare_durable = medians[5];
  // Into a kept buffer, as a save does.
  std::string kept;
  double serialise = median_ms([&] { (void)nymra::compact_json_into(doc, kept); });
  double parse = median_ms([&] { (void)nymra::parse_json_text(text); });
  double one_pass = median_ms([&] { (void)nymra::stored_json_one_pass_into(unsorted_text, kept); });
  double verify = median_ms([&] { (void)nymra::is_stored_json(text); });
  double stored_read = median_ms([&] { (void)nymra::stored_json_value(text); });
  // What the window's main loop did for each call before the bridge moved off it: read the
  // whole message into a value, and write the reply with every non-ASCII character escaped.
  const std::string message = R"({"cmd":"save_character","args":{"id":"bench","data":)" + page_text + "}}";
  double message_parse = median_ms([&] { nymra::Json read = nymra::Json::parse(message); (void)read; });
  double ascii_reply = median_ms([&] {
    (void)nymra::Json{{"ok", doc}}.dump(-1, ' ', true, nymra::Json::error_handler_t::replace);
  });
  std::vector<std::uint8_t> blob = nymra::dpapi_protect(bytes).value();
  double protect = median_ms([&] { (void)nymra::dpapi_protect(bytes); });
  const nymra::sealed::Key plain_key{};
  double bare_seal = median_ms([&] { (void)nymra::sealed::seal(nymra::sealed::Framing::Tagged, plain_key, bytes); });
  double unprotect = median_ms([&] { (void)nymra::dpapi_unprotect(blob); });
  double first_protect = median_ms([&] {
    nymra::KeyringDataProtector new_process;  // keeps no key yet
    (void)new_process.protect(bytes);
  });

  std::printf("document: %zu bytes of compact JSON, %d rounds each (median)\n", text.size(), kRounds);
  const auto line = [&](const char* name, double ms) {
    std::printf("%-33s%8.3f ms  (%.2fx the bare write, %.2fx with the folder's fsync; goal within 1.5x)\n", name, ms,
                ms / bare, ms / bare_durable);
  };
  line("save_character (a value):", save);
  line("save_character_text (page text):", save_text);
  line("load_character (a value):", load);
  line("load_character_text (the page's):", load_text);
  std::printf("bare write + fsync + rename:     %8.3f ms\n", bare);
  std::printf("%-33s%8.3f ms\n", "  the same + fsync of the folder:", bare_durable);
  std::printf("  of which compact JSON text:    %8.3f ms\n", serialise);
  std::printf("  of which stored form to value: %8.3f ms (one pass; load_character reads its own files so)\n",
              stored_read);
  std::printf("  the general JSON parse:        %8.3f ms (nlohmann, for text not in the stored form)\n", parse);
  std::printf("  stored form in one pass:       %8.3f ms (from the page's text, keys in another order in every object)\n", one_pass);
  std::printf("  stored-form check on load:     %8.3f ms\n", verify);
  std::printf("old main-loop work per call:     %8.3f ms message parse + %.3f ms ASCII-escaped reply\n", message_parse,
              ascii_reply);
  std::printf("  of which dpapi_protect:        %8.3f ms (AES-256-GCM under the kept key)\n", protect);
  std::printf("  the same cipher, key in the open:%6.3f ms (the rest opens and closes the key's guarded page)\n",
              bare_seal);
  std::printf("  of which dpapi_unprotect:      %8.3f ms\n", unprotect);
  std::printf("first dpapi_protect in a process:%8.3f ms (the keyring round trip for the key, once)\n", first_protect);
  (void)store.delete_character("bench");
  ::unlink(bare_target.c_str());
  return 0;
}
