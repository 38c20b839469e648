// A program with one known fault of each sanitizer, for the test of the sanitizer report
// check (sanitizer_reports.test.mjs): "ubsan" overflows a signed integer, "asan" reads past a
// heap block, "leak" loses a heap block (reported when leak checking is on), "none" does none
// of these. Built with the sanitized build's flags.
#include <climits>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "none";
  volatile int large = INT_MAX;
  volatile int step = std::strcmp(fault, "ubsan") == 0 ? 1 : 0;
  const int sum = large + step;
  char* block = new char[4]();
  volatile int index = std::strcmp(fault, "asan") == 0 ? 4 : 3;
  const char read = block[index];
  delete[] block;
  // A block lost for good: reported at exit when leak checking is on.
  static void* volatile lost = nullptr;
  lost = new char[std::strcmp(fault, "leak") == 0 ? 64 : 1];
  if (std::strcmp(fault, "leak") == 0) lost = nullptr;
  std::printf("%d %d\n", sum, read);
  return 0;
}
