// The OS random source under Wine, which has no ProcessPrng: the BCryptGenRandom fallback must
// pass the unit tests' checks. Exit status 0 when it does.
#include <cstdio>
#include <exception>

#include "tests/base/random_checks.h"

int main() {
  int failed = 0;
  for (const kestrav::random_checks::Check& check : kestrav::random_checks::kChecks) {
    try {
      if (const std::string problem = check.run(); !problem.empty()) {
        std::fprintf(stderr, "FAILED %s: %s\n", check.name, problem.c_str());
        ++failed;
      }
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "FAILED %s: %s\n", check.name, failure.what());
      ++failed;
    }
  }
  if (failed == 0) {
    std::printf("random source: as expected\n");
  }
  return failed == 0 ? 0 : 1;
}
