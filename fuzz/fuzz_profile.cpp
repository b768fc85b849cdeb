// libFuzzer target: a whole profile, loaded from memory, every tag read
// through its class, converters prepared and run on edge pixels.

#include <cstddef>
#include <cstdint>

#include "ProfileExercise.h"
#include "csICCLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exercise::exerciseProfileBytes(data, size, true);
  clearLog();
  return 0;
}
