// Reference data service: the one-time opening of the built-in bundle (decrypt + parse) and
// the cost of a lookup afterwards (a copy of the area's text).
#include <chrono>
#include <cstdio>
#include <string>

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
