// libFuzzer target: one tag data block, through the factory and every tag
// class.

#include <cstddef>
#include <cstdint>

#include "TagExercise.h"
#include "csICCLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exercise::exerciseTagBytes(data, size, true);
  clearLog();
  return 0;
}
