#include "SyntheticSeeds.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace seeds {

namespace {

// Big-endian writer of one block.
class Block {
 public:
  Block& sig(const char* s) {
    bytes.insert(bytes.end(), s, s + 4);
    return *this;
  }
  Block& u8(unsigned v) {
    bytes.push_back(uint8_t(v));
    return *this;
  }
  Block& u16(unsigned v) { return u8(v >> 8).u8(v); }
  Block& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Block& s15(double v) { return u32(uint32_t(int32_t(std::lround(v * 65536.0)))); }
  Block& zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  Block& add(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Block& pad4() { return zeros((4 - bytes.size() % 4) % 4); }
  void put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
  }
  Bytes bytes;
};

// The parameters a function type takes, g first.
unsigned parameterCount(unsigned type) {
  static const unsigned counts[] = {1, 3, 4, 5, 7};
  return type < 5 ? counts[type] : 1;
}

Bytes para(unsigned type, const std::vector<double>& params) {
  Block b;
  b.sig("para").u32(0).u16(type).u16(0);
  for (unsigned k = 0; k < parameterCount(type); ++k) b.s15(k < params.size() ? params[k] : 0.0);
  return b.bytes;
}

// Types 3 and 4 with the line met by the power piece at d: c (type 3) or f
// (type 4) follows from the others.
Bytes joinedType3(double g, double a, double b, double d) {
  return para(3, {g, a, b, std::pow(a * d + b, g) / d, d});
}
Bytes joinedType4(double g, double a, double b, double c, double d, double e) {
  return para(4, {g, a, b, c, d, e, std::pow(a * d + b, g) + e - c * d});
}

Bytes curv(const std::vector<uint16_t>& entries) {
  Block b;
  b.sig("curv").u32(0).u32(uint32_t(entries.size()));
  for (uint16_t e : entries) b.u16(e);
  return b.bytes;
}

Bytes xyz(double x, double y, double z) {
  Block b;
  b.sig("XYZ ").u32(0).s15(x).s15(y).s15(z);
  return b.bytes;
}

Bytes text(const std::string& s) {
  Block b;
  b.sig("text").u32(0);
  b.bytes.insert(b.bytes.end(), s.begin(), s.end());
  return b.u8(0).bytes;
}

// Version 2 description: ASCII, an empty Unicode part and an empty
// ScriptCode part.
Bytes desc(const std::string& s) {
  Block b;
  b.sig("desc").u32(0).u32(uint32_t(s.size() + 1));
  b.bytes.insert(b.bytes.end(), s.begin(), s.end());
  return b.u8(0).u32(0).u32(0).u16(0).u8(0).zeros(67).bytes;
}

// One record per language given, UTF-16BE, the last two sharing a string.
Bytes mluc(const std::string& s) {
  const char* codes[] = {"enUS", "deDE", "frFR"};
  Block b;
  b.sig("mluc").u32(0).u32(3).u32(12);
  const uint32_t strings = 16 + 3 * 12;
  for (int r = 0; r < 3; ++r) {
    b.u16(unsigned(codes[r][0]) << 8 | unsigned(codes[r][1]))
        .u16(unsigned(codes[r][2]) << 8 | unsigned(codes[r][3]));
    b.u32(uint32_t(2 * s.size())).u32(strings + (r == 0 ? 0 : uint32_t(2 * s.size())));
  }
  for (int copy = 0; copy < 2; ++copy)
    for (char c : s) b.u16(unsigned(copy ? c ^ 0x20 : c));
  return b.bytes;
}

// Two descriptions, one with desc blocks and one with mluc blocks.
Bytes pseq() {
  Block b;
  b.sig("pseq").u32(0).u32(2);
  b.sig("GTRY").sig("mod1").u32(0).u32(1).sig("fprn").add(desc("maker")).add(desc("model"));
  b.sig("GTRY").sig("mod2").u32(0).u32(0).u32(0).add(mluc("maker")).add(mluc("model"));
  return b.bytes;
}

// A grid value that changes with every coordinate and output, so no two
// neighbouring cells are alike.
uint16_t gridValue(uint32_t point, unsigned out) {
  return uint16_t((point * 40503u + out * 21011u + (point * point) % 977u) & 0xFFFF);
}

uint32_t points(unsigned grid, unsigned nIn) {
  uint32_t n = 1;
  for (unsigned k = 0; k < nIn; ++k) n *= grid;
  return n;
}

// A matrix that mixes its three channels a little, or the identity.
void lutMatrix(Block& b, bool mixing) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b.s15(r == c ? (mixing ? 0.9 : 1.0) : (mixing ? 0.05 : 0.0));
}

Bytes lut8(unsigned nIn, unsigned nOut, unsigned grid, bool matrix) {
  Block b;
  b.sig("mft1").u32(0).u8(nIn).u8(nOut).u8(grid).u8(0);
  lutMatrix(b, matrix);
  for (unsigned c = 0; c < nIn; ++c)
    for (unsigned k = 0; k < 256; ++k) b.u8(c % 2 ? k : (k * k) / 255);
  for (uint32_t p = 0; p < points(grid, nIn); ++p)
    for (unsigned o = 0; o < nOut; ++o) b.u8(gridValue(p, o) >> 8);
  for (unsigned c = 0; c < nOut; ++c)
    for (unsigned k = 0; k < 256; ++k) b.u8(c % 2 ? 255 - k : k);
  return b.bytes;
}

Bytes lut16(unsigned nIn, unsigned nOut, unsigned grid, unsigned inEntries, unsigned outEntries,
            bool matrix) {
  Block b;
  b.sig("mft2").u32(0).u8(nIn).u8(nOut).u8(grid).u8(0);
  lutMatrix(b, matrix);
  b.u16(inEntries).u16(outEntries);
  for (unsigned c = 0; c < nIn; ++c)
    for (unsigned k = 0; k < inEntries; ++k)
      b.u16(65535u * k * (c + 1) / (inEntries - 1) / (c + 1));
  for (uint32_t p = 0; p < points(grid, nIn); ++p)
    for (unsigned o = 0; o < nOut; ++o) b.u16(gridValue(p, o));
  for (unsigned c = 0; c < nOut; ++c)
    for (unsigned k = 0; k < outEntries; ++k) {
      const double x = double(k) / (outEntries - 1);
      b.u16(unsigned(std::lround(65535.0 * (c % 2 ? std::sqrt(x) : x * x))));
    }
  return b.bytes;
}

// Curves of a version 4 table: para of every type and curv, channel by
// channel.
Bytes curveSet(unsigned n, unsigned variant) {
  Block b;
  for (unsigned c = 0; c < n; ++c) {
    switch ((c + variant) % 6) {
      case 0:
        b.add(para(0, {2.2}));
        break;
      case 1:
        b.add(para(1, {1.8, 1.1, -0.1}));
        break;
      case 2:
        b.add(para(2, {2.0, 0.9, 0.05, 0.02}));
        break;
      case 3:
        b.add(para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}));
        break;
      case 4:
        b.add(joinedType4(2.2, 0.95, 0.05, 0.1, 0.08, 0.01));
        break;
      default:
        b.add(curv({0, 9000, 30000, 65535}));
        break;
    }
    b.pad4();
  }
  return b.bytes;
}

// mAB ('A to B') or mBA with every element: curves on both sides of the
// CLUT, M curves and the matrix where three channels meet it.
Bytes lutAB(bool aToB, unsigned nIn, unsigned nOut, unsigned grid, unsigned precision) {
  Block b;
  b.sig(aToB ? "mAB " : "mBA ").u32(0).u8(nIn).u8(nOut).u16(0).zeros(20);
  const unsigned bSide = aToB ? nOut : nIn;  // B curves, M curves and matrix
  const unsigned aSide = aToB ? nIn : nOut;
  b.put32(12, uint32_t(b.bytes.size()));
  b.add(curveSet(bSide, 0));
  if (bSide == 3) {
    b.put32(16, uint32_t(b.bytes.size()));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) b.s15(r == c ? 0.8 : 0.1);
    b.s15(0.01).s15(-0.01).s15(0.0);
    b.put32(20, uint32_t(b.bytes.size()));
    b.add(curveSet(bSide, 3));
  }
  b.put32(24, uint32_t(b.bytes.size()));
  for (unsigned k = 0; k < 16; ++k) b.u8(k < nIn ? grid + (k == 1) : 0);
  b.u8(precision).zeros(3);
  uint32_t total = 1;
  for (unsigned k = 0; k < nIn; ++k) total *= grid + (k == 1);
  for (uint32_t p = 0; p < total; ++p)
    for (unsigned o = 0; o < nOut; ++o)
      precision == 1 ? b.u8(gridValue(p, o) >> 8) : b.u16(gridValue(p, o));
  b.pad4();
  b.put32(28, uint32_t(b.bytes.size()));
  b.add(curveSet(aSide, 1));
  return b.bytes;
}

using Tags = std::vector<std::pair<const char*, Bytes>>;

// Header and directory around the given tags, blocks 4-byte aligned.
Bytes profile(uint32_t version, const char* cls, const char* space, const char* pcs,
              const Tags& tags) {
  Block b;
  b.u32(0).sig("GTRY").u32(version).sig(cls).sig(space).sig(pcs);
  b.u16(2026).u16(1).u16(2).u16(3).u16(4).u16(5).sig("acsp").sig("APPL").u32(0);
  b.sig("GTRY").sig("seed").u32(0).u32(0).u32(0);
  b.s15(0.9642).s15(1.0).s15(0.8249).sig("GTRY").zeros(16).zeros(28);
  b.u32(uint32_t(tags.size()));
  size_t at = 132 + 12 * tags.size();
  for (const auto& t : tags) {
    b.sig(t.first).u32(uint32_t(at)).u32(uint32_t(t.second.size()));
    at += (t.second.size() + 3) / 4 * 4;
  }
  for (const auto& t : tags) b.add(t.second).pad4();
  b.put32(0, uint32_t(b.bytes.size()));
  return b.bytes;
}

constexpr uint32_t V2 = 0x02100000, V4 = 0x04300000;

}  // namespace

std::vector<Bytes> syntheticProfiles() {
  const Bytes white = xyz(0.9642, 1.0, 0.8249);
  const Bytes info = mluc("Gamutry seed");
  std::vector<Bytes> out;
  // Displays on parametric curves (sRGB's type 3; type 4 with offsets).
  for (unsigned type : {3u, 4u}) {
    const Bytes trc = type == 3 ? para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045})
                                : joinedType4(2.2, 0.95, 0.05, 0.1, 0.08, 0.01);
    out.push_back(profile(V4, "mntr", "RGB ", "XYZ ",
                          {{"desc", info},
                           {"cprt", info},
                           {"wtpt", white},
                           {"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
                           {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
                           {"bXYZ", xyz(0.1431, 0.0606, 0.7141)},
                           {"rTRC", trc},
                           {"gTRC", trc},
                           {"bTRC", type == 3 ? curv({0, 20000, 65535}) : trc}}));
  }
  // Matrix/TRC displays and gray profiles that load but cannot be converted:
  // a colorant or a curve missing, too short or of the wrong type, a matrix
  // that does not invert.
  const Bytes red = xyz(0.4361, 0.2225, 0.0139), green = xyz(0.3851, 0.7169, 0.0971),
              blue = xyz(0.1431, 0.0606, 0.7141), none, line = curv({});
  const Bytes shortXYZ = Block().sig("XYZ ").u32(0).bytes;
  const Bytes brokenCurv = Block().sig("curv").u32(0).u32(5).u16(0).bytes;
  // rXYZ gXYZ bXYZ rTRC gTRC bTRC; an empty block is left out.
  const Bytes broken[][6] = {
      {red, green, none, line, line, line}, {shortXYZ, green, blue, line, line, line},
      {red, green, blue, line, line, none}, {red, green, blue, line, line, brokenCurv},
      {red, red, red, line, line, line},
  };
  const char* names[6] = {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  for (const auto& row : broken) {
    Tags all = {{"desc", desc("broken display")}, {"wtpt", white}};
    for (int k = 0; k < 6; ++k)
      if (!row[k].empty()) all.emplace_back(names[k], row[k]);
    out.push_back(profile(V2, "mntr", "RGB ", "XYZ ", all));
  }
  for (const Bytes& k : {white, brokenCurv})
    out.push_back(profile(V2, "mntr", "GRAY", "XYZ ",
                          {{"desc", desc("broken gray")}, {"wtpt", white}, {"kTRC", k}}));
  // Gray on a gamma curv (version 2) and on a para (version 4).
  out.push_back(profile(V2, "prtr", "GRAY", "XYZ ",
                        {{"desc", desc("gray seed")},
                         {"cprt", text("none")},
                         {"wtpt", white},
                         {"kTRC", curv({256})}}));
  out.push_back(profile(V4, "mntr", "GRAY", "Lab ",
                        {{"desc", info},
                         {"cprt", info},
                         {"wtpt", white},
                         {"kTRC", para(2, {2.0, 0.9, 0.05, 0.02})}}));
  // Version 4 printers: every element, Lab and XYZ connection spaces,
  // 1- and 2-byte grids.
  for (const char* pcs : {"Lab ", "XYZ "})
    out.push_back(profile(V4, "prtr", "CMYK", pcs,
                          {{"desc", info},
                           {"cprt", info},
                           {"wtpt", white},
                           {"A2B0", lutAB(true, 4, 3, 3, 2)},
                           {"A2B1", lutAB(true, 4, 3, 2, 1)},
                           {"B2A0", lutAB(false, 3, 4, 3, 2)},
                           {"B2A1", lutAB(false, 3, 4, 2, 1)},
                           {"gamt", lutAB(false, 3, 1, 2, 1)}}));
  // Version 2 tables of the shapes the vector kernels run: 3 or 4 channels on
  // each side, lut8 and lut16, with and without a matrix.
  out.push_back(profile(V2, "prtr", "CMYK", "Lab ",
                        {{"desc", desc("cmyk seed")},
                         {"cprt", text("none")},
                         {"wtpt", white},
                         {"A2B0", lut8(4, 3, 3, false)},
                         {"B2A0", lut16(3, 4, 3, 16, 16, false)},
                         {"A2B1", lut16(4, 3, 2, 2, 2, false)},
                         {"B2A1", lut8(3, 4, 2, false)},
                         {"gamt", lut8(3, 1, 2, true)},
                         {"pre0", lut16(3, 3, 3, 4, 4, false)}}));
  out.push_back(profile(V2, "link", "CMYK", "CMYK",
                        {{"desc", desc("link seed")},
                         {"cprt", text("none")},
                         {"A2B0", lut16(4, 4, 3, 8, 8, false)},
                         {"A2B1", lut8(4, 4, 2, false)},
                         {"pseq", pseq()}}));
  out.push_back(profile(V2, "abst", "Lab ", "Lab ",
                        {{"desc", desc("abstract seed")},
                         {"cprt", text("none")},
                         {"wtpt", white},
                         {"A2B0", lut8(3, 3, 3, false)},
                         {"A2B1", lut16(3, 3, 2, 2, 2, true)}}));
  out.push_back(profile(V2, "scnr", "RGB ", "XYZ ",
                        {{"desc", desc("scanner seed")},
                         {"cprt", text("none")},
                         {"wtpt", white},
                         {"A2B0", lut16(3, 3, 3, 2, 2, true)},
                         {"B2A0", lut8(3, 3, 2, true)}}));
  return out;
}

std::vector<Bytes> syntheticTagBlocks() {
  std::vector<Bytes> out;
  // Parametric curves across the regimes of their inverse: line only (d > 1),
  // power only (d <= 0) rising, flat and falling, a line joined to a power
  // piece that rises, reaches 1 early, stays flat or falls (not injective),
  // and refused ones (negative base, jump at d, gamma <= 0, unknown type).
  struct Curve {
    unsigned type;
    std::vector<double> params;
  };
  const Curve curves[] = {
      {0, {1.0}},
      {0, {0.45}},
      {1, {2.2, 1.2, -0.2}},
      {1, {2.2, -1.0, 1.0}},
      {2, {2.2, 1.0, -0.1, 0.1}},
      {2, {1.0, 0.5, 0.0, 0.8}},
      {3, {2.2, 1.0, 0.0, 0.5, 1.5}},
      {3, {2.2, 1.0, 0.0, -0.5, 1.5}},
      {3, {2.2, 1.0, 0.0, 3.0, 1.5}},
      {3, {2.2, 0.0, 0.5, 1.0, 0.0}},
      {3, {2.2, 0.5, 0.2, 1.0, 0.0}},
      {3, {2.2, 0.5, 0.0, 1.0, -0.5}},
      {3, {1.0, -1.0, 1.0, 1.0, 0.0}},
      {3, {1.0, -2.0, 2.5, 1.0, 0.0}},
      {3, {1.0, -0.5, 1.2, 1.0, -0.2}},
      {3, {2.2, 1.2, -0.1, 1.0, -0.5}},
      {3, {2.2, 1.0, 0.0, 4.0, 0.5}},
      {4, {2.2, 1.0, 0.0, 0.5, 1.5, 0.0, 0.1}},
      {4, {2.2, 1.0, 0.0, 1.0, -0.2, 0.0, 0.05}},
      {4, {1.0, -1.0, 1.0, 1.0, 0.0, 0.0, 0.0}},
      {4, {2.2, 0.5, 0.2, 1.0, 0.0, 0.3, 0.0}},
      {4, {-1.0, 1.0, 0.0, 1.0, 0.1, 0.0, 0.0}},
      {5, {2.2}},
  };
  for (const Curve& c : curves) out.push_back(para(c.type, c.params));
  // Joined at d: rising, reaching 1 before x = 1, flat, falling, a line
  // that passes 1 before d.
  out.push_back(joinedType3(2.4, 1 / 1.055, 0.055 / 1.055, 0.04045));
  out.push_back(joinedType3(1.0, 2.0, 0.0, 0.3));
  out.push_back(joinedType3(2.2, 0.0, 0.5, 0.3));
  out.push_back(joinedType3(1.0, -1.0, 1.0, 0.2));
  out.push_back(joinedType3(1.0, -1.0, 1.2, 0.1));
  out.push_back(joinedType3(1.0, 2.0, 0.0, 0.8));
  out.push_back(joinedType4(2.2, 0.95, 0.05, 0.1, 0.08, 0.01));
  out.push_back(joinedType4(1.0, 2.0, 0.0, 0.5, 0.3, 0.1));
  out.push_back(joinedType4(2.2, 0.0, 0.5, 0.2, 0.3, 0.1));
  out.push_back(joinedType4(1.0, -1.0, 1.0, 1.0, 0.2, 0.0));
  out.push_back(joinedType4(1.0, -0.8, 1.0, 2.0, 0.4, 0.1));
  out.push_back(joinedType4(1.0, 2.0, 0.0, 1.5, 0.9, 0.0));
  out.push_back(curv({}));
  out.push_back(curv({512}));
  out.push_back(curv({65535, 30000, 30000, 0}));
  out.push_back(curv({0, 0, 0, 40000, 65535}));
  out.push_back(pseq());
  out.push_back(mluc("seed"));
  return out;
}

}  // namespace seeds
