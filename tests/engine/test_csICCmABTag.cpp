// Version 4 lookup tables: the lutAtoBType / lutBtoAType tag (layout, checks,
// byte-for-byte write back) and its evaluator (the version 2 kernels, the
// extra steps, the double forms).

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCTag.h"
#include "csICCToneCurve.h"
#include "csICCmABInterpolator.h"
#include "csICCmABTag.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

using namespace testsupport;
using Tag = csICCmABTag;

class MabTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
};

// Smooth grid values on the 16-bit scale.
std::vector<uint16_t> smoothGrid(const std::vector<unsigned>& grid, unsigned nOut) {
  size_t points = 1;
  for (unsigned g : grid) points *= g;
  std::vector<uint16_t> v(points * nOut);
  for (size_t p = 0; p < points; ++p) {
    size_t rest = p;
    double s = 0;
    for (size_t d = grid.size(); d-- > 0;) {
      s += (0.7 + 0.3 * d) * double(rest % grid[d]) / (grid[d] - 1);
      rest /= grid[d];
    }
    for (unsigned k = 0; k < nOut; ++k)
      v[p * nOut + k] = uint16_t(std::lround((0.5 + 0.45 * std::sin(s + 0.9 * k)) * 65535));
  }
  return v;
}

// Every element: 3 -> 4 lutBtoA with B, matrix, M, a 2-byte CLUT of 5x3x4
// points and A; curves of both types.
MabSpec fullSpec() {
  MabSpec s;
  s.aToB = false;
  s.nIn = 3;
  s.nOut = 4;
  s.b = {curvBlock(0), paraBlock(0, {1.8}), curvBlock(2.2)};  // 12, 16 and 14 bytes
  s.matrix = {1.1, -0.05, -0.05, 0, 1, 0, -0.1, 0, 1.1, 0.01, 0, -0.02};
  s.m = {paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
         curvBlock(0, {0, 20000, 65535}), paraBlock(1, {1.2, 1.05, -0.05})};
  s.grid = {5, 3, 4};
  s.clut = smoothGrid(s.grid, 4);
  s.a = {curvBlock(1.0), paraBlock(2, {1.1, 1.1, -0.08, -0.02}), curvBlock(0, {0, 65535}),
         paraBlock(4, {1.3, 0.85, 0.15768, 1.1223, 0.2, -0.01, 0.0})};
  return s;
}

TEST_F(MabTag, LayoutOfEveryElement) {
  const MabSpec spec = fullSpec();
  const Bytes b = mabBlock(spec);
  Tag tag(makeSig("B2A0"), uint32_t(b.size()), b.data());
  ASSERT_TRUE(tag.isValid()) << logAsText();
  EXPECT_EQ(countAtLeast(LOG_WARNING), 0u) << logAsText();
  EXPECT_FALSE(tag.isAToB());
  EXPECT_EQ(tag.numInputChannels(), 3u);
  EXPECT_EQ(tag.numOutputChannels(), 4u);
  for (unsigned e = 0; e < Tag::NUM_ELEMENTS; ++e) {
    EXPECT_TRUE(tag.has(Tag::Element(e))) << e;
    EXPECT_EQ(tag.elementOffset(Tag::Element(e)), getU32(b.data() + 12 + 4 * e)) << e;
    EXPECT_EQ(tag.elementOffset(Tag::Element(e)) % 4, 0u) << e;
  }
  // B and M on the input side, A on the output side; each curve's exact bytes,
  // each starting on a 4-byte boundary after the padding of the one before.
  EXPECT_EQ(tag.numCurves(Tag::B_CURVES), 3u);
  EXPECT_EQ(tag.numCurves(Tag::M_CURVES), 3u);
  EXPECT_EQ(tag.numCurves(Tag::A_CURVES), 4u);
  EXPECT_EQ(tag.numCurves(Tag::MATRIX), 0u);
  const struct {
    Tag::Element set;
    const std::vector<Bytes>& curves;
  } sets[] = {{Tag::B_CURVES, spec.b}, {Tag::M_CURVES, spec.m}, {Tag::A_CURVES, spec.a}};
  for (const auto& s : sets) {
    uint32_t expectedAt = tag.elementOffset(s.set);
    for (unsigned ch = 0; ch < s.curves.size(); ++ch) {
      uint32_t size = 0;
      const uint8_t* p = tag.curveData(s.set, ch, &size);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(uint32_t(p - tag.data()), expectedAt) << s.set << " " << ch;
      ASSERT_EQ(size, s.curves[ch].size());
      EXPECT_EQ(0, std::memcmp(p, s.curves[ch].data(), size));
      expectedAt = (expectedAt + size + 3) & ~3u;
    }
    EXPECT_EQ(tag.curveData(s.set, unsigned(s.curves.size()), nullptr), nullptr);
  }
  std::unique_ptr<csICCTag> curve(tag.makeCurve(Tag::M_CURVES, 0));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->typeSignature(), makeSig("para"));

  double e[12];
  tag.getMatrix(e);
  for (unsigned i = 0; i < 12; ++i) EXPECT_NEAR(e[i], spec.matrix[i], 1.0 / 65536) << i;
  // Per-input grid sizes, last input fastest.
  EXPECT_EQ(tag.numGridPoints(0), 5);
  EXPECT_EQ(tag.numGridPoints(1), 3);
  EXPECT_EQ(tag.numGridPoints(2), 4);
  EXPECT_EQ(tag.numGridPoints(3), 0);
  EXPECT_EQ(tag.bytesPerEntry(), 2u);
  EXPECT_EQ(tag.stride(2), 8u);
  EXPECT_EQ(tag.stride(1), 32u);
  EXPECT_EQ(tag.stride(0), 96u);
  EXPECT_EQ(tag.gridBytes(), 5u * 3 * 4 * 4 * 2);
  const uint16_t coords[3] = {4, 1, 2};
  uint16_t v[4];
  tag.getGridPoint(coords, v);
  for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(v[k], spec.clut[((4 * 3 + 1) * 4 + 2) * 4 + k]);
  double dv[4];
  const uint16_t past[3] = {9, 9, 9};  // clamped to the last point
  tag.getGridPoint(past, dv);
  EXPECT_EQ(dv[3], spec.clut.back());
}

// A profile with version 4 tables of both precisions writes every block back
// unchanged, also after its tables have been evaluated.
TEST_F(MabTag, WrittenBackByteForByteAfterEvaluation) {
  MabSpec eight;
  eight.aToB = true;
  eight.nIn = 4;
  eight.nOut = 3;
  eight.a = {curvBlock(1.8), paraBlock(0, {1.2}), curvBlock(0), curvBlock(0, {0, 40000, 65535})};
  eight.b = {paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), curvBlock(0),
             curvBlock(0)};
  eight.precision = 1;
  eight.grid = {3, 2, 4, 3};
  eight.clut = smoothGrid(eight.grid, 3);
  const Bytes b2a = mabBlock(fullSpec()), a2b = mabBlock(eight);
  const Bytes file = makeProfile({{"A2B0", a2b}, {"B2A0", b2a}}, "prtr", "CMYK", "Lab ", 4);
  csICCProfile p;
  ASSERT_EQ(p.setProfile(file.data(), file.size()), 0) << logAsText();
  for (int dir : {0, 1}) {
    csICCProfileConverter conv(&p, dir, 0, 0);
    ASSERT_EQ(conv.prepare(), 0) << logAsText();
    uint16_t in[4] = {1000, 30000, 50000, 65535}, out[4];
    conv.convert(in, out, 1, 0, 0);
  }
  uint8_t* written = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(p.writeToMemory(&written, &size), 0);
  std::unique_ptr<uint8_t, decltype(&std::free)> hold(written, &std::free);
  csICCProfile again;
  ASSERT_EQ(again.setProfile(written, size), 0);
  const struct {
    icSig sig;
    const Bytes& block;
  } tables[] = {{makeSig("A2B0"), a2b}, {makeSig("B2A0"), b2a}};
  for (const auto& t : tables) {
    const csICCTag* tag = again.tagTable().findTag(t.sig);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->size(), t.block.size());
    EXPECT_EQ(0, std::memcmp(tag->data(), t.block.data(), t.block.size()));
    EXPECT_NE(dynamic_cast<const Tag*>(tag), nullptr);
  }
}

// Hostile and malformed blocks: each refused when read, with the reason in
// the log, and never evaluated.
TEST_F(MabTag, MalformedBlocksAreRefused) {
  const Bytes good = mabBlock(fullSpec());
  const uint32_t bAt = getU32(good.data() + 12), mAt = getU32(good.data() + 20);
  const uint32_t clut = getU32(good.data() + 24);
  struct Case {
    const char* name;
    Bytes block;
    const char* reason;  // part of the log text
  };
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    putU32(b, at, v);
    return b;
  };
  auto withByte = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  auto cut = [&](size_t length) { return Bytes(good.begin(), good.begin() + length); };
  MabSpec wide = fullSpec();
  wide.matrix.clear();
  wide.m.clear();
  wide.grid.clear();
  wide.clut.clear();
  // Two sets of three 16-byte curves (B at 32, M at 80): M moved by one
  // curve overlaps B while every curve still reads.
  MabSpec curvesOnly;
  curvesOnly.aToB = false;
  curvesOnly.b = curvesOnly.m =
      curvesOnly.a = {paraBlock(0, {1.5}), paraBlock(0, {1.5}), paraBlock(0, {1.5})};
  curvesOnly.grid = {2, 2, 2};
  curvesOnly.clut.assign(24, 1000);
  Bytes shifted = mabBlock(curvesOnly);
  putU32(shifted, 20, 48);
  Bytes unknownCurve = good;
  putText(unknownCurve, mAt, "sf32");
  Bytes badPara = good;
  putU32(badPara, mAt + 12, 0);  // g = 0
  Bytes hugeCurv = good;
  putU32(hugeCurv, bAt + 8, 0xFFFFFFFF);
  const Case cases[] = {
      {"head only", cut(31), "shorter than the 32-byte head"},
      {"no inputs", withByte(8, 0), "0 input channels"},
      {"17 outputs", withByte(9, 17), "17 output channels"},
      {"offset past the block", with(28, uint32_t(good.size())), "outside"},
      {"offset wraps", with(24, 0xFFFFFFF0), "outside"},
      {"offset inside the head", with(20, 16), "outside"},
      {"truncated in the A curves", cut(good.size() - 1), "curve 3 of the A curves"},
      {"truncated in the CLUT", cut(clut + 30), "CLUT grid larger than the"},
      {"truncated CLUT head", cut(clut + 12), "CLUT head"},
      {"grid size 0", withByte(clut + 1, 0), "0 CLUT grid points along input 1"},
      {"grid size 1", withByte(clut + 2, 1), "1 CLUT grid points along input 2"},
      {"precision 0", withByte(clut + 16, 0), "precision byte 0"},
      {"precision 3", withByte(clut + 16, 3), "precision byte 3"},
      {"grid larger than the block", withByte(clut, 255), "CLUT"},
      {"M curves overlapping the B curves", shifted, "the B curves (bytes 32..79) and the M"},
      {"matrix over the B curves", with(16, bAt), "the B curves (bytes 32..73) and the matrix"},
      {"curve of another type", unknownCurve, "type 'sf32'"},
      {"parametric curve with g = 0", badPara, "parametric curve"},
      {"curv count 0xFFFFFFFF", hugeCurv, "entries"},
      {"no CLUT between 3 and 4 channels", mabBlock(wide), "no CLUT between 3 inputs"},
      {"matrix between 4 channels", withByte(8, 4), "matrix on a side of 4"},
      {"not a version 4 table",
       [&] {
         Bytes b = good;
         putText(b, 0, "mft2");
         return b;
       }(),
       "not a lutAtoBType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    const ExactCopy copy(c.block);
    Tag tag(makeSig("B2A0"), uint32_t(copy.size), copy.data.get());
    EXPECT_FALSE(tag.isValid());
    EXPECT_EQ(tag.numInputChannels(), 0u);
    EXPECT_EQ(tag.gridData(), nullptr);
    for (unsigned e = 0; e < Tag::NUM_ELEMENTS; ++e) EXPECT_FALSE(tag.has(Tag::Element(e)));
    ASSERT_TRUE(hasLog(LOG_ERROR, "bad lut tag")) << logAsText();
    EXPECT_NE(logAsText().find(c.reason), std::string::npos) << logAsText();
    EXPECT_EQ(csICCmftInterpolator::create(&tag), nullptr);
    // The profile keeps the block; the converter refuses the table.
    const Bytes file = makeProfile({{"B2A0", c.block}}, "prtr", "CMYK", "Lab ", 4);
    csICCProfile p;
    ASSERT_EQ(p.setProfile(file.data(), file.size()), 0);
    const csICCTag* held = p.tagTable().findTag(makeSig("B2A0"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->size(), c.block.size());
    csICCProfileConverter conv(&p, 1, 0, 0);
    EXPECT_NE(conv.prepare(), 0);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad table")) << logAsText();
  }
}

// What a careless writer does without breaking anything: an element off a
// 4-byte boundary is read with a warning; two offsets naming one curve set
// share it.
TEST_F(MabTag, UnalignedElementsAndSharedCurveSets) {
  MabSpec s;
  s.aToB = true;
  s.nIn = s.nOut = 3;
  s.b = {paraBlock(0, {2.0}), paraBlock(0, {2.0}), paraBlock(0, {2.0})};
  Bytes b = mabBlock(s);
  putU32(b, 20, getU32(b.data() + 12));  // M curves = the B curves
  Tag shared(makeSig("A2B0"), uint32_t(b.size()), b.data());
  EXPECT_TRUE(shared.isValid()) << logAsText();
  EXPECT_EQ(shared.numCurves(Tag::M_CURVES), 3u);

  // The B curves moved to offset 34, the next ones at the following 4-byte
  // boundaries of the block (52, 68).
  Bytes moved(b.begin(), b.begin() + 32);
  moved.insert(moved.end(), 2, 0);
  moved.insert(moved.end(), b.begin() + 32, b.begin() + 48);
  moved.insert(moved.end(), 2, 0);
  moved.insert(moved.end(), b.begin() + 48, b.end());
  putU32(moved, 12, 34);
  putU32(moved, 20, 0);
  clearLog();
  Tag unaligned(makeSig("A2B0"), uint32_t(moved.size()), moved.data());
  EXPECT_TRUE(unaligned.isValid()) << logAsText();
  EXPECT_TRUE(hasLog(LOG_WARNING, "unaligned table element")) << logAsText();
  uint32_t size = 0;
  EXPECT_EQ(unaligned.curveData(Tag::B_CURVES, 1, &size) - unaligned.data(), 52);
}

// Each version 2 lut16 table and the version 4
// table made of the same curves and grid give the same 16-bit numbers, both
// ways round (the same kernels), and the same doubles.
TEST_F(MabTag, EvaluatesLikeTheSameLut16) {
  const struct {
    unsigned nIn, nOut, g, entries;
  } shapes[] = {{3, 4, 17, 256}, {4, 3, 9, 1024}, {1, 3, 33, 2}, {3, 1, 5, 4096}, {2, 2, 7, 16}};
  for (const auto& sh : shapes) {
    for (bool aToB : {true, false}) {
      SCOPED_TRACE(std::to_string(sh.nIn) + "->" + std::to_string(sh.nOut) +
                   (aToB ? " mAB" : " mBA"));
      Bytes v2 = lutBlock(
          true, sh.nIn, sh.nOut, sh.g,
          [](const std::vector<double>& x, unsigned k) {
            double s = 0.2 * k;
            for (size_t d = 0; d < x.size(); ++d) s += (1 + d) * x[d];
            return 0.5 + 0.45 * std::sin(s);
          },
          sh.entries);
      // Bent curves: every entry squared on the way in, rooted on the way out.
      const size_t inTables = 52, n = sh.entries;
      for (size_t i = 0; i < sh.nIn * n; ++i) {
        const double x = double(i % n) / (n - 1);
        putU16(v2, inTables + 2 * i, uint16_t(std::lround(x * x * 65535)));
      }
      const size_t outTables = v2.size() - 2 * n * sh.nOut;
      for (size_t i = 0; i < sh.nOut * n; ++i) {
        const double x = double(i % n) / (n - 1);
        putU16(v2, outTables + 2 * i, uint16_t(std::lround(std::sqrt(x) * 65535)));
      }
      const Bytes v4 = mabFromLut16(v2, aToB);
      csICCmft2Tag t2(makeSig("A2B0"), uint32_t(v2.size()), v2.data());
      Tag t4(makeSig("A2B0"), uint32_t(v4.size()), v4.data());
      ASSERT_TRUE(t4.isValid()) << logAsText();
      std::unique_ptr<csICCmftInterpolator> i2(csICCmftInterpolator::create(&t2));
      std::unique_ptr<csICCmftInterpolator> i4(csICCmftInterpolator::create(&t4));
      ASSERT_NE(i2, nullptr);
      ASSERT_NE(i4, nullptr);
      EXPECT_EQ(i4->tag(), nullptr);
      const size_t count = 4099;  // vector groups and a scalar tail
      std::vector<uint16_t> in(count * sh.nIn);
      uint32_t state = 12345;
      for (auto& v : in) v = uint16_t((state = state * 1103515245u + 12345u) >> 16);
      std::vector<uint16_t> a = in, b = in, o2(count * sh.nOut), o4(count * sh.nOut);
      ASSERT_EQ(i2->convert(a.data(), o2.data(), count), 0);
      ASSERT_EQ(i4->convert(b.data(), o4.data(), count), 0);
      EXPECT_EQ(o2, o4);
      std::vector<double> da(in.begin(), in.begin() + 64 * sh.nIn), db = da;
      std::vector<double> d2(64 * sh.nOut), d4(64 * sh.nOut);
      i2->convert(da.data(), d2.data(), 64);
      i4->convert(db.data(), d4.data(), 64);
      for (size_t i = 0; i < d2.size(); ++i) EXPECT_NEAR(d2[i], d4[i], 0.05) << i;
    }
  }
}

// Every curve shape the version 4 tables hold: the values tabulated for an
// evaluator (one input at a time) are the ones the curve's own 16-bit table
// holds, at every input.
TEST_F(MabTag, TabulatedCurvesEqualTheCurveTagsOwnTables) {
  std::vector<uint16_t> rising(4096), flatTop = {0, 65535, 65535};
  for (size_t i = 0; i < rising.size(); ++i)
    rising[i] = uint16_t(std::lround(65535 * std::pow(i / 4095.0, 0.45)));
  const Bytes curves[] = {curvBlock(0),
                          curvBlock(1.0),
                          curvBlock(2.2),
                          curvBlock(0, {0, 65535}),
                          curvBlock(0, rising),
                          curvBlock(0, flatTop),
                          paraBlock(0, {1.0}),
                          paraBlock(0, {1.8}),
                          paraBlock(1, {1.2, 1.05, -0.05}),
                          paraBlock(2, {1.1, 1.1, -0.08, -0.02}),
                          paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
                          paraBlock(4, {1.3, 0.85, 0.15768, 1.1223, 0.2, -0.01, 0.0})};
  std::vector<uint16_t> every(65536), own(65536), tab(65536);
  for (uint32_t v = 0; v < 65536; ++v) every[v] = uint16_t(v);
  std::vector<float> fine(65536);
  for (size_t k = 0; k < sizeof curves / sizeof curves[0]; ++k) {
    SCOPED_TRACE("curve " + std::to_string(k));
    csICCToneCurve curve;
    ASSERT_TRUE(
        curve.adopt(tagFactory(makeSig("rTRC"), uint32_t(curves[k].size()), curves[k].data())));
    ASSERT_EQ(curve.evaluate(every.data(), own.data(), 65536), 0);
    ASSERT_EQ(curve.tabulate(tab.data(), fine.data()), 0);
    EXPECT_EQ(tab, own);
    uint16_t one = 0;
    float oneFine = 0;
    bool identity = true;
    for (uint32_t v = 0; v < 65536; ++v) {
      ASSERT_TRUE(curve.valueAt(v, &one, &oneFine));
      ASSERT_EQ(one, tab[v]) << v;
      ASSERT_EQ(oneFine, fine[v]) << v;
      identity = identity && fine[v] == float(v);
    }
    EXPECT_EQ(curve.isIdentity(), identity);
  }
}

// Curves evaluated value by value until a side has seen EXPAND_AFTER pixels,
// then through the tables that the call crossing the count builds: the same
// numbers, bit for bit, as an evaluator that builds them on first use, for
// every 16-bit input of every channel, in every form (each side alone, the
// pipeline, the double forms between whole inputs and off the scale, planar).
// Shapes: every element with a pre-step (mBA; curves of both types, identity
// curves stored three ways), M, matrix and B after an 8-bit grid (mAB), A
// curves, grid and B curves with two channels sharing a curve (the fused
// path), B curves alone.
TEST_F(MabTag, CurvesEvaluatedDirectlyMatchTheTablesBitForBit) {
  constexpr size_t N = 65536;
  constexpr size_t EXPAND = csICCmftInterpolator::EXPAND_AFTER;
  std::vector<uint16_t> rising(4096);
  for (size_t i = 0; i < rising.size(); ++i)
    rising[i] = uint16_t(std::lround(65535 * std::pow(i / 4095.0, 0.45)));
  MabSpec steps;
  steps.a = {curvBlock(0, rising),
             paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), curvBlock(2.2)};
  steps.grid = {9, 9, 9};
  steps.precision = 1;
  steps.clut = smoothGrid(steps.grid, 3);
  steps.m = {paraBlock(0, {1.5}), paraBlock(0, {1.0}), curvBlock(0, {0, 65535, 65535})};
  steps.matrix = {0.9, 0.1, 0, 0.05, 0.9, 0.05, 0, 0.2, 0.7, 0.02, -0.01, 0.03};
  steps.b = {curvBlock(0, {0, 30000, 65535}), curvBlock(0), paraBlock(0, {2.0})};
  MabSpec plain;
  plain.a = {curvBlock(1.8), curvBlock(0, rising), curvBlock(1.8)};
  plain.grid = {17, 17, 17};
  plain.clut = smoothGrid(plain.grid, 3);
  plain.b = {paraBlock(0, {0.6}), curvBlock(0, {0, 65535}), paraBlock(0, {0.6})};
  MabSpec gray;
  gray.nIn = gray.nOut = 1;
  gray.b = {paraBlock(0, {1.0 / 2.2})};
  const struct {
    const char* name;
    MabSpec spec;
  } cases[] = {{"mBA, every element", fullSpec()},
               {"mAB, M matrix B after an 8-bit grid", steps},
               {"mAB, A grid B", plain},
               {"B curves alone", gray}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes block = mabBlock(c.spec);
    Tag tag(makeSig("A2B0"), uint32_t(block.size()), block.data());
    ASSERT_TRUE(tag.isValid()) << logAsText();
    const unsigned nIn = tag.numInputChannels(), nOut = tag.numOutputChannels();
    auto make = [&](size_t expandAfter) {
      std::unique_ptr<csICCmftInterpolator> i(csICCmftInterpolator::create(&tag));
      if (i) i->setExpandAfter(expandAfter);
      return i;
    };

    // Forms: 16-bit input curves, output curves, pipeline; double pipeline,
    // input curves, output curves; planar 16-bit pipeline. Channel k runs
    // through every 16-bit value, in a different order each; the double
    // forms add a quarter step and a few values off the scale.
    for (int form = 0; form < 7; ++form) {
      SCOPED_TRACE("form " + std::to_string(form));
      const unsigned inCh = form == 1 || form == 5 ? nOut : nIn;
      const unsigned outCh = form == 0 || form == 4 ? nIn : nOut;
      std::vector<uint16_t> in16(N * inCh);
      std::vector<double> inD(N * inCh);
      for (size_t p = 0; p < N; ++p)
        for (unsigned k = 0; k < inCh; ++k) {
          in16[p * inCh + k] = uint16_t(p * (2 * k + 1) + 977 * k);
          inD[p * inCh + k] = p % 997 == 3   ? -2.5
                              : p % 997 == 5 ? 70000.25
                                             : in16[p * inCh + k] + 0.25 * ((p + k) % 4);
        }
      auto run = [&](csICCmftInterpolator& i, size_t from, size_t count, auto& src, auto& dst) {
        auto* s = src.data() + from * inCh;
        auto* d = dst.data() + from * outCh;
        switch (form) {
          case 0:
          case 4:
            i.inputCurves(s, d, count);
            break;
          case 1:
          case 5:
            i.outputCurves(s, d, count);
            break;
          default:
            ASSERT_EQ(i.convert(s, d, count), 0);
        }
      };
      auto runPlanar = [&](csICCmftInterpolator& i, size_t from, size_t count,
                           std::vector<std::vector<uint16_t>>& planes) {
        std::vector<uint16_t*> pin(inCh), pout(outCh);
        for (unsigned k = 0; k < inCh; ++k) pin[k] = planes[k].data() + from;
        for (unsigned k = 0; k < outCh; ++k) pout[k] = planes[inCh + k].data() + from;
        ASSERT_EQ(i.convert(pin.data(), pout.data(), count), 0);
      };
      std::unique_ptr<csICCmftInterpolator> eager = make(0), lazy = make(EXPAND);
      ASSERT_NE(eager, nullptr);
      ASSERT_NE(lazy, nullptr);
      std::vector<uint16_t> e16 = in16, l16 = in16, eo16(N * outCh), lo16(N * outCh);
      std::vector<double> eD = inD, lD = inD, eoD(N * outCh), loD(N * outCh);
      std::vector<std::vector<uint16_t>> ePlanes(inCh + outCh, std::vector<uint16_t>(N));
      for (size_t p = 0; p < N; ++p)
        for (unsigned k = 0; k < inCh; ++k) ePlanes[k][p] = in16[p * inCh + k];
      std::vector<std::vector<uint16_t>> lPlanes = ePlanes;
      const bool doubles = form >= 3 && form <= 5;
      if (form == 6)
        runPlanar(*eager, 0, N, ePlanes);
      else if (doubles)
        run(*eager, 0, N, eD, eoD);
      else
        run(*eager, 0, N, e16, eo16);
      // The lazy one in pieces: two below the count, one that crosses it,
      // then the rest.
      const size_t pieces[] = {1000, EXPAND - 1000 - 1, 20000, N - EXPAND + 1 - 20000};
      size_t done = 0;
      for (size_t k = 0; k < 4; ++k) {
        if (form == 6)
          runPlanar(*lazy, done, pieces[k], lPlanes);
        else if (doubles)
          run(*lazy, done, pieces[k], lD, loD);
        else
          run(*lazy, done, pieces[k], l16, lo16);
        done += pieces[k];
        if (k < 2) {
          EXPECT_EQ(lazy->numExpandedTables(), 0u) << "after piece " << k;
        }
      }
      EXPECT_GT(lazy->numExpandedTables(), 0u);
      if (form == 6) {
        EXPECT_TRUE(lPlanes == ePlanes);
      } else if (doubles) {
        const auto d = std::mismatch(loD.begin(), loD.end(), eoD.begin());
        EXPECT_TRUE(d.first == loD.end()) << "element " << (d.first - loD.begin()) << ": lazy "
                                          << *d.first << ", tables " << *d.second;
      } else {
        const auto d = std::mismatch(lo16.begin(), lo16.end(), eo16.begin());
        EXPECT_TRUE(d.first == lo16.end()) << "element " << (d.first - lo16.begin()) << ": lazy "
                                           << *d.first << ", tables " << *d.second;
      }
    }

    // Announcing a large conversion, in either form, builds the tables
    // before it starts.
    for (bool doubles : {false, true}) {
      std::unique_ptr<csICCmftInterpolator> a = make(EXPAND);
      ASSERT_NE(a, nullptr);
      auto expect = [&](size_t n) {
        if (doubles)
          a->expectDoublePixels(n);
        else
          a->expectPixels(n);
      };
      expect(100);
      EXPECT_EQ(a->numExpandedTables(), 0u);
      expect(EXPAND);
      EXPECT_GT(a->numExpandedTables(), 0u);
    }
  }
}

// The forms without a CLUT and the extra steps, against the same arithmetic
// written out: B curves alone (gray, 1 -> 1), M, matrix and B; 16-bit within
// rounding of the double form, which the unrounded chain gives.
TEST_F(MabTag, FormsWithoutClutAndTheMatrixSteps) {
  MabSpec gray;
  gray.nIn = gray.nOut = 1;
  gray.b = {paraBlock(0, {1.0 / 2.2})};
  const Bytes g = mabBlock(gray);
  Tag grayTag(makeSig("A2B0"), uint32_t(g.size()), g.data());
  ASSERT_TRUE(grayTag.isValid()) << logAsText();
  std::unique_ptr<csICCmftInterpolator> gi(csICCmftInterpolator::create(&grayTag));
  ASSERT_NE(gi, nullptr);
  const double gamma = std::lround(65536 / 2.2) / 65536.0;  // as stored
  for (uint32_t v = 0; v <= 65535; v += 257) {
    uint16_t in = uint16_t(v), out;
    gi->convert(&in, &out, 1);
    EXPECT_NEAR(out, std::pow(v / 65535.0, gamma) * 65535, 0.51) << v;
  }

  for (bool aToB : {true, false}) {
    SCOPED_TRACE(aToB ? "mAB: M, matrix, B" : "mBA: B, matrix, M");
    MabSpec s;
    s.aToB = aToB;
    s.m = {paraBlock(0, {1.5}), paraBlock(0, {1.0}), paraBlock(0, {0.8})};
    s.matrix = {0.9, 0.1, 0, 0.05, 0.9, 0.05, 0, 0.2, 0.7, 0.02, -0.01, 0.03};
    s.b = {curvBlock(0, {0, 30000, 65535}), curvBlock(0), paraBlock(0, {2.0})};
    const Bytes block = mabBlock(s);
    double e[12];  // as stored, s15Fixed16
    for (unsigned i = 0; i < 12; ++i) e[i] = std::lround(s.matrix[i] * 65536) / 65536.0;
    Tag tag(makeSig("A2B0"), uint32_t(block.size()), block.data());
    ASSERT_TRUE(tag.isValid()) << logAsText();
    std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(&tag));
    ASSERT_NE(interp, nullptr);
    auto* mab = dynamic_cast<csICCmABInterpolator*>(interp.get());
    ASSERT_NE(mab, nullptr);
    EXPECT_EQ(mab->hasPostSteps(), aToB);
    EXPECT_EQ(mab->hasPreSteps(), !aToB);
    auto bCurve = [](unsigned c, double x) {
      if (c == 0) return x < 0.5 ? x * 60000 / 65535 : (30000 + (x - 0.5) * 2 * 35535) / 65535;
      return c == 1 ? x : x * x;
    };
    auto mCurve = [](unsigned c, double x) {
      return std::pow(x, c == 0 ? 1.5 : c == 1 ? 1.0 : std::lround(0.8 * 65536) / 65536.0);
    };
    auto clamp01 = [](double x) { return x < 0 ? 0 : x > 1 ? 1 : x; };
    for (uint32_t i = 0; i < 300; ++i) {
      const uint16_t px[3] = {uint16_t(i * 217), uint16_t(65535 - i * 97), uint16_t(i * 151 + 999)};
      double x[3], y[3];
      for (unsigned c = 0; c < 3; ++c)
        x[c] = (aToB ? mCurve(c, px[c] / 65535.0) : bCurve(c, px[c] / 65535.0));
      for (unsigned r = 0; r < 3; ++r)
        y[r] = e[3 * r] * x[0] + e[3 * r + 1] * x[1] + e[3 * r + 2] * x[2] + e[9 + r];
      uint16_t in16[3] = {px[0], px[1], px[2]}, out16[3];
      double inD[3] = {double(px[0]), double(px[1]), double(px[2])}, outD[3];
      interp->convert(in16, out16, 1);
      interp->convert(inD, outD, 1);
      for (unsigned c = 0; c < 3; ++c) {
        const double expect = 65535 * (aToB ? bCurve(c, clamp01(y[c])) : mCurve(c, clamp01(y[c])));
        // Curves tabulated as floats, read linearly between whole inputs.
        EXPECT_NEAR(outD[c], expect, 0.1) << i << " " << c;
        EXPECT_NEAR(out16[c], outD[c], 0.51) << i << " " << c;
      }
    }
  }
}

// The converter takes version 4 tables like version 2 ones: the intent's
// table or table 0, 'gamt' for the gamut direction, and no Lab re-encoding
// around them (they hold the full-range encoding the interface speaks).
TEST_F(MabTag, ConverterSelectsVersion4Tables) {
  MabSpec a2b;
  a2b.aToB = true;
  a2b.nIn = 4;
  a2b.nOut = 3;
  a2b.grid = {2, 2, 2, 2};
  a2b.clut.assign(16 * 3, 0);
  for (size_t p = 0; p < 16; ++p) {  // L* falls with ink, a* = b* = 0
    const unsigned ink = unsigned(__builtin_popcount(unsigned(p)));
    a2b.clut[p * 3] = uint16_t(65535 - ink * 16000);
    a2b.clut[p * 3 + 1] = a2b.clut[p * 3 + 2] = 32896;
  }
  MabSpec gamt;
  gamt.aToB = false;
  gamt.nIn = 3;
  gamt.nOut = 1;
  gamt.grid = {2, 2, 2};
  gamt.clut = {0, 0, 0, 0, 65535, 65535, 65535, 65535};  // out of gamut for L* above 50
  const Bytes file =
      makeProfile({{"A2B0", mabBlock(a2b)}, {"gamt", mabBlock(gamt)}}, "prtr", "CMYK", "Lab ", 4);
  csICCProfile p;
  ASSERT_EQ(p.setProfile(file.data(), file.size()), 0) << logAsText();
  csICCProfileConverter conv(&p, 0, 1, 0);
  ASSERT_EQ(conv.prepare(), 0) << logAsText();
  EXPECT_EQ(conv.table(), nullptr);
  EXPECT_EQ(conv.tableTag(), p.tagTable().findTag(makeSig("A2B0")));
  EXPECT_FALSE(conv.lab16In());
  EXPECT_FALSE(conv.lab16Out());
  uint16_t paper[4] = {0, 0, 0, 0}, lab[3];
  conv.convert(paper, lab, 1, 0, 0);
  EXPECT_EQ(lab[0], 65535);
  EXPECT_EQ(lab[1], 32896);
  uint16_t solid[4] = {65535, 0, 0, 65535};
  conv.convert(solid, lab, 1, 0, 0);
  EXPECT_NEAR(lab[0], 65535 - 32000, 1);

  csICCProfileConverter gamut(&p, 2, 0, 0);
  ASSERT_EQ(gamut.prepare(), 0) << logAsText();
  uint16_t light[3] = {60000, 32896, 32896}, dark[3] = {10000, 32896, 32896}, flag;
  gamut.convert(light, &flag, 1, 0, 0);
  EXPECT_GT(flag, 32768);
  gamut.convert(dark, &flag, 1, 0, 0);
  EXPECT_LT(flag, 32768);
}

// The colord named-colour profiles hold a lutBtoA table from three inputs to
// one output without a CLUT; Little CMS refuses it too.
TEST_F(MabTag, PackagedNamedColourTablesAreRefusedAsLittleCmsRefusesThem) {
  int seen = 0;
  for (const char* name : {"colord/Crayons.icc", "colord/x11-colors.icc"}) {
    const std::string path = systemProfile(name);
    if (path.empty()) continue;
    ++seen;
    clearLog();
    const Bytes bytes = readFile(path);
    csICCProfile p;
    ASSERT_EQ(p.setProfile(bytes.data(), bytes.size()), 0);
    const auto* tag = dynamic_cast<const Tag*>(p.tagTable().findTag(makeSig("B2A0")));
    ASSERT_NE(tag, nullptr) << name;
    EXPECT_FALSE(tag->isValid());
    EXPECT_EQ(countAtLeastBesidesKnownDefects(LOG_WARNING), 0u) << logAsText();
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsReadTag(h, cmsSigBToA0Tag), nullptr) << name;
    cmsCloseProfile(h);
  }
  if (seen == 0) GTEST_SKIP() << "colord-data is not installed";
}

}  // namespace
