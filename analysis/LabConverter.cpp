#include "LabConverter.h"

#include <cmath>
#include <vector>

#include "csICCPCS.h"

namespace {

constexpr icSig SIG_XYZ = makeSig("XYZ ");

uint16_t code16(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  return v >= 65535.0 ? uint16_t(65535) : uint16_t(std::floor(v + 0.5));
}

}  // namespace

int LabConverter::prepare() {
  xyzIn_ = xyzOut_ = false;
  const int result = csICCProfileConverter::prepare();
  if (result != 0) return result;
  xyzIn_ = direction() == B2A && *inputSpace() == SIG_XYZ;
  xyzOut_ = direction() == A2B && *outputSpace() == SIG_XYZ;
  return 0;
}

int LabConverter::convert(uint16_t* in, uint16_t* out, unsigned count, unsigned inStride,
                          unsigned outStride) {
  if (!translatesXyz()) return csICCProfileConverter::convert(in, out, count, inStride, outStride);
  // Through the double path, rounded once at the end: in 16-bit XYZ a code
  // is 1/32768 of Y, 0.03 L* near black, and the inverted tone curves of a
  // display magnify that to tens of device codes in the shadows.
  const size_t nIn = size_t(numInputChannels()), nOut = size_t(numOutputChannels());
  const size_t si = inStride ? inStride : nIn, so = outStride ? outStride : nOut;
  std::vector<double> a(size_t(count) * nIn), b(size_t(count) * nOut);
  for (size_t i = 0; i < count; ++i)
    for (size_t c = 0; c < nIn; ++c) a[i * nIn + c] = in[i * si + c];
  const int result = convert(a.data(), b.data(), count, unsigned(nIn), unsigned(nOut));
  for (size_t i = 0; i < count; ++i)
    for (size_t c = 0; c < nOut; ++c) out[i * so + c] = code16(b[i * nOut + c]);
  return result;
}

int LabConverter::convert(double* in, double* out, unsigned count, unsigned inStride,
                          unsigned outStride) {
  if (xyzIn_) lab16v4ToXYZ16(in, in, int(count), int(inStride), int(inStride));
  const int result = csICCProfileConverter::convert(in, out, count, inStride, outStride);
  if (xyzOut_) xyz16ToLab16v4(out, out, int(count), int(outStride), int(outStride));
  return result;
}
