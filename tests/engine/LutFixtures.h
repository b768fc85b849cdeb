#ifndef GAMUTRY_TESTS_LUTFIXTURES_H
#define GAMUTRY_TESTS_LUTFIXTURES_H

// Lookup-table data blocks built in memory: the exact size the header asks
// for, an identity matrix, identity curves and a zero grid, to be filled
// through the tag's entry operations.

#include <cstdint>
#include <vector>

#include "csICCCodec.h"

namespace lutfixture {

inline uint64_t gridCount(unsigned nIn, unsigned g) {
  uint64_t n = 1;
  for (unsigned d = 0; d < nIn; ++d) n *= g;
  return n;
}

// lut8 ('mft1') when sixteen is false, lut16 ('mft2') otherwise. gridByte is
// the raw header byte (0 and 1 mean 256 and 257 points).
inline std::vector<uint8_t> block(bool sixteen, unsigned nIn, unsigned nOut, unsigned gridByte,
                                  unsigned n = 256, unsigned m = 256) {
  const unsigned g = gridByte < 2 ? gridByte + 256 : gridByte;
  const unsigned bpe = sixteen ? 2 : 1;
  if (!sixteen) n = m = 256;
  const size_t head = sixteen ? 52 : 48;
  const size_t size =
      head + size_t(nIn) * n * bpe + nOut * gridCount(nIn, g) * bpe + size_t(nOut) * m * bpe;
  std::vector<uint8_t> b(size, 0);
  writeSig(b.data(), makeSig(sixteen ? "mft2" : "mft1"));
  b[8] = uint8_t(nIn);
  b[9] = uint8_t(nOut);
  b[10] = uint8_t(gridByte);
  for (int i = 0; i < 3; ++i) writeS15Fixed16Raw(b.data() + 12 + 16 * i, 65536);
  if (sixteen) {
    writeU16(b.data() + 48, int(n));
    writeU16(b.data() + 50, int(m));
  }
  auto fillIdentity = [&](size_t at, unsigned entries) {
    for (unsigned i = 0; i < entries; ++i) {
      if (sixteen)
        writeU16(b.data() + at + 2 * i, int((i * 65535u + (entries - 1) / 2) / (entries - 1)));
      else
        b[at + i] = uint8_t(i);
    }
  };
  for (unsigned c = 0; c < nIn; ++c) fillIdentity(head + size_t(c) * n * bpe, n);
  const size_t out0 = head + size_t(nIn) * n * bpe + nOut * gridCount(nIn, g) * bpe;
  for (unsigned c = 0; c < nOut; ++c) fillIdentity(out0 + size_t(c) * m * bpe, m);
  return b;
}

// Calls fn(coords) for every grid point of nIn dimensions of g points.
template <typename Fn>
void forEachGridPoint(unsigned nIn, unsigned g, Fn fn) {
  std::vector<uint16_t> c(nIn, 0);
  for (uint64_t i = 0, n = gridCount(nIn, g); i < n; ++i) {
    fn(c.data());
    for (int d = int(nIn) - 1; d >= 0; --d) {
      if (++c[d] < g) break;
      c[d] = 0;
    }
  }
}

}  // namespace lutfixture

#endif
