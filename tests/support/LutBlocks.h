#ifndef GAMUTRY_TESTS_LUTBLOCKS_H
#define GAMUTRY_TESTS_LUTBLOCKS_H

// Lookup-table tag blocks (lut8 'mft1', lut16 'mft2') built in tests: identity
// matrix, identity curves, and a grid filled by a function of the node's
// normalised coordinates (0..1 per input).

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "ProfileBytes.h"

namespace testsupport {

// f(coords in 0..1, output channel) -> value in 0..1.
using GridFunction = std::function<double(const std::vector<double>&, unsigned)>;

inline void putU16(Bytes& b, size_t offset, uint16_t v) {
  b[offset] = uint8_t(v >> 8);
  b[offset + 1] = uint8_t(v);
}

inline Bytes lutBlock(bool lut16, unsigned nIn, unsigned nOut, unsigned g, const GridFunction& f,
                      unsigned entries = 256) {
  const unsigned bpe = lut16 ? 2 : 1;
  const unsigned n = lut16 ? entries : 256;
  size_t nodes = 1;
  for (unsigned d = 0; d < nIn; ++d) nodes *= g;
  const size_t head = lut16 ? 52 : 48;
  Bytes b(head + bpe * (size_t(n) * nIn + nodes * nOut + size_t(n) * nOut), 0);
  putText(b, 0, lut16 ? "mft2" : "mft1");
  b[8] = uint8_t(nIn);
  b[9] = uint8_t(nOut);
  b[10] = uint8_t(g);
  for (int k = 0; k < 3; ++k) putU32(b, 12 + 16 * k, 0x00010000);  // identity diagonal
  if (lut16) {
    putU16(b, 48, uint16_t(n));
    putU16(b, 50, uint16_t(n));
  }
  size_t at = head;
  auto put = [&](double v01) {
    v01 = std::min(1.0, std::max(0.0, v01));
    if (lut16)
      putU16(b, at, uint16_t(std::lround(v01 * 65535)));
    else
      b[at] = uint8_t(std::lround(v01 * 255));
    at += bpe;
  };
  for (unsigned c = 0; c < nIn; ++c)
    for (unsigned i = 0; i < n; ++i) put(double(i) / (n - 1));
  std::vector<double> x(nIn);
  for (size_t node = 0; node < nodes; ++node) {
    size_t rest = node;
    for (int d = int(nIn) - 1; d >= 0; --d) {  // last input varies fastest
      x[d] = double(rest % g) / (g - 1);
      rest /= g;
    }
    for (unsigned o = 0; o < nOut; ++o) put(f(x, o));
  }
  for (unsigned c = 0; c < nOut; ++c)
    for (unsigned i = 0; i < n; ++i) put(double(i) / (n - 1));
  return b;
}

inline Bytes xyzBlock(double x, double y, double z) {
  Bytes b(20, 0);
  putText(b, 0, "XYZ ");
  auto s15 = [](double v) { return uint32_t(int32_t(std::lround(v * 65536))); };
  putU32(b, 8, s15(x));
  putU32(b, 12, s15(y));
  putU32(b, 16, s15(z));
  return b;
}

// A 'curv' block: gamma (count 1) when `table` is empty and gamma > 0, the
// identity when both are empty, else the table.
inline Bytes curvBlock(double gamma, const std::vector<uint16_t>& table = {}) {
  if (!table.empty()) {
    Bytes b(12 + 2 * table.size(), 0);
    putText(b, 0, "curv");
    putU32(b, 8, uint32_t(table.size()));
    for (size_t i = 0; i < table.size(); ++i) putU16(b, 12 + 2 * i, table[i]);
    return b;
  }
  if (gamma <= 0) {
    Bytes b(12, 0);
    putText(b, 0, "curv");
    return b;
  }
  Bytes b(14, 0);
  putText(b, 0, "curv");
  putU32(b, 8, 1);
  putU16(b, 12, uint16_t(std::lround(gamma * 256)));
  return b;
}

// A 'para' block of function type `type` with the parameters g, a, b, ...
// as given (s15Fixed16).
inline Bytes paraBlock(unsigned type, const std::vector<double>& params) {
  Bytes b(12 + 4 * params.size(), 0);
  putText(b, 0, "para");
  putU16(b, 8, uint16_t(type));
  for (size_t i = 0; i < params.size(); ++i)
    putU32(b, 12 + 4 * i, uint32_t(int32_t(std::lround(params[i] * 65536))));
  return b;
}

}  // namespace testsupport

#endif
