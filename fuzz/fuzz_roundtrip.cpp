// libFuzzer target: a profile the engine accepts is written and read back,
// its tag table edited, its lookup tables run against their reference forms,
// the connection-space conversions against each other; any broken check
// aborts with what broke.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RoundTripExercise.h"
#include "csICCLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = exercise::roundTripProfileBytes(data, size);
  clearLog();
  if (!failure.empty()) {
    std::fprintf(stderr, "round trip: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
