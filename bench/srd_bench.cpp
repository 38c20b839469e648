// Reference data service: the one-time opening of the built-in bundle (decrypt + parse) and
// the cost of a lookup afterwards (a copy of the area's text), beside a bare AES-GCM
// decryption and JSON parse of the same bytes.
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sealed_blob.hpp"
#include "store/srd_bundle.hpp"
#include "store/srd_data.hpp"

int main() {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

  const auto t0 = Clock::now();
  nymra::init_srd_areas();
  const auto t1 = Clock::now();
  std::printf("bundle: %zu bytes sealed\n", nymra::srd_bundle::kBlobSize);
  std::printf("first opening (decrypt + parse): %.2f ms\n", ms(t1 - t0));

  // The same work without the service around it, repeated to show a stable figure.
  nymra::sealed::Key key;
  std::copy(std::begin(nymra::srd_bundle::kKey), std::end(nymra::srd_bundle::kKey), key.begin());
  const std::span<const unsigned char> blob(nymra::srd_bundle::kBlob, nymra::srd_bundle::kBlobSize);
  constexpr int kBareRounds = 20;
  double decrypt_ms = 0, parse_ms = 0;
  for (int i = 0; i < kBareRounds; ++i) {
    const auto a = Clock::now();
    auto plain = nymra::sealed::open(nymra::sealed::Framing::Bare, key, blob);
    const auto b = Clock::now();
    auto parsed = nlohmann::json::parse(plain.value());
    const auto c = Clock::now();
    decrypt_ms += ms(b - a);
    parse_ms += ms(c - b);
  }
  std::printf("bare AES-GCM decryption: %.2f ms, bare parse of the area map: %.2f ms (mean of %d)\n",
              decrypt_ms / kBareRounds, parse_ms / kBareRounds, kBareRounds);

  const char* areas[] = {"spells", "srd_equipment", "races", "skills"};
  for (const char* area : areas) {
    auto text = nymra::srd_area_lookup(area);
    if (!text) {
      std::printf("%s: %s\n", area, text.error().c_str());
      continue;
    }
    constexpr int kRounds = 200;
    std::size_t total = 0;
    const auto a = Clock::now();
    for (int i = 0; i < kRounds; ++i) total += nymra::load_srd_resource(std::string(area) + ".json").value().size();
    const auto b = Clock::now();
    std::printf("lookup %-14s %8zu bytes: %.4f ms each\n", area, total / kRounds, ms(b - a) / kRounds);
  }
  return 0;
}
