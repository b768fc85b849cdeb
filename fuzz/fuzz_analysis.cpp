// libFuzzer target: a profile that the window would accept, through the
// computations of the tone value, gray separation (with ink limits) and gamut
// mapping tabs.

#include <cstddef>
#include <cstdint>

#include "AnalysisExercise.h"
#include "csICCLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exercise::analyseProfileBytes(data, size);
  clearLog();
  return 0;
}
