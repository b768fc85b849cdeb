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

// A lutAtoBType ('mAB ') or lutBtoAType ('mBA ') block: the elements in the
// order of their offset fields (B curves, matrix, M curves, CLUT, A curves),
// each starting on a 4-byte boundary, zero padding between. Empty curve sets,
// matrix and grid are left out (offset 0).
struct MabSpec {
  bool aToB = true;
  unsigned nIn = 3, nOut = 3;
  std::vector<Bytes> a, m, b;  // complete 'curv' / 'para' blocks per channel
  std::vector<double> matrix;  // 12 values (e1..e12) or empty
  std::vector<unsigned> grid;  // points per input, or empty (no CLUT)
  unsigned precision = 2;      // bytes per CLUT entry
  std::vector<uint16_t> clut;  // nOut entries per point, last input fastest, 16-bit scale
};

inline Bytes mabBlock(const MabSpec& s) {
  Bytes b(32, 0);
  putText(b, 0, s.aToB ? "mAB " : "mBA ");
  b[8] = uint8_t(s.nIn);
  b[9] = uint8_t(s.nOut);
  auto align = [&] { b.resize((b.size() + 3) & ~size_t(3), 0); };
  auto curves = [&](size_t offsetField, const std::vector<Bytes>& set) {
    if (set.empty()) return;
    putU32(b, offsetField, uint32_t(b.size()));
    for (const Bytes& c : set) {
      b.insert(b.end(), c.begin(), c.end());
      align();
    }
  };
  curves(12, s.b);
  if (!s.matrix.empty()) {
    putU32(b, 16, uint32_t(b.size()));
    for (double e : s.matrix) {
      const size_t at = b.size();
      b.resize(at + 4);
      putU32(b, at, uint32_t(int32_t(std::lround(e * 65536))));
    }
  }
  curves(20, s.m);
  if (!s.grid.empty()) {
    putU32(b, 24, uint32_t(b.size()));
    const size_t head = b.size();
    b.resize(head + 20, 0);
    for (size_t d = 0; d < s.grid.size(); ++d) b[head + d] = uint8_t(s.grid[d]);
    b[head + 16] = uint8_t(s.precision);
    for (uint16_t v : s.clut) {
      if (s.precision == 2) {
        b.resize(b.size() + 2);
        putU16(b, b.size() - 2, v);
      } else {
        b.push_back(uint8_t(v >> 8));
      }
    }
    align();
  }
  curves(28, s.a);
  return b;
}

// The version 4 table that evaluates like a lut16 ('mft2') block with an
// identity matrix: its input tables as 'curv' curves in front of the same
// grid, its output tables behind it (A curves, CLUT, B curves for lutAtoB;
// B curves, CLUT, A curves for lutBtoA).
inline Bytes mabFromLut16(const Bytes& mft2, bool aToB) {
  const unsigned nIn = mft2[8], nOut = mft2[9], g = mft2[10];
  const unsigned n = unsigned(mft2[48]) << 8 | mft2[49], m = unsigned(mft2[50]) << 8 | mft2[51];
  auto word = [&](size_t at) { return uint16_t(mft2[at] << 8 | mft2[at + 1]); };
  auto curve = [&](size_t at, unsigned entries) {
    std::vector<uint16_t> t(entries);
    for (unsigned i = 0; i < entries; ++i) t[i] = word(at + 2 * i);
    return curvBlock(0, t);
  };
  MabSpec s;
  s.aToB = aToB;
  s.nIn = nIn;
  s.nOut = nOut;
  std::vector<Bytes>& front = aToB ? s.a : s.b;
  std::vector<Bytes>& back = aToB ? s.b : s.a;
  size_t at = 52;
  for (unsigned c = 0; c < nIn; ++c, at += 2 * n) front.push_back(curve(at, n));
  size_t points = 1;
  for (unsigned d = 0; d < nIn; ++d) points *= g;
  s.grid.assign(nIn, g);
  for (size_t i = 0; i < points * nOut; ++i, at += 2) s.clut.push_back(word(at));
  for (unsigned c = 0; c < nOut; ++c, at += 2 * m) back.push_back(curve(at, m));
  return mabBlock(s);
}

}  // namespace testsupport

#endif
