// libFuzzer target: the profile load alone (header, directory, tag factory),
// with the header, the table look-ups and a write-back; fast enough for many
// executions of the parsing that every other target starts with.

#include <cstddef>
#include <cstdint>

#include "ProfileExercise.h"
#include "csICCLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exercise::loadProfileBytes(data, size);
  clearLog();
  return 0;
}
