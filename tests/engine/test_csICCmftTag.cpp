/*
 * Tests the lut8 and lut16 tag classes, which expose a common csICCmftTag view over one stored
 * block. Each test builds a block with lutfixture::block or reads one from an installed profile,
 * then parses it through tagFactory or a class constructor. It checks the table layout the tag
 * derives from its header, the extended grid-count rule, how 8-bit entries are widened and
 * narrowed, and how out-of-range indices are clamped. It also checks the lut16 byte-order round
 * trip, refusal of headers that do not fit, random headers under the interpolator, and copies or
 * new blocks. The log is cleared before each parse, so log counts belong to that parse alone.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LutFixtures.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCTagTable.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Interpolator.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

// Tag signature passed to every factory call and constructor in this file.
const icSig A2B0 = makeSig("A2B0");

// Wraps the raw pointer from tagFactory so that each test frees its tag; callers cast the result
// to the class they expect.
std::unique_ptr<csICCTag> fromFactory(const std::vector<uint8_t>& b) {
  return std::unique_ptr<csICCTag>(tagFactory(A2B0, uint32_t(b.size()), b.data()));
}

// Counts only entries that match both the level and the title, so an unrelated warning logged by
// the same call does not change the count.
unsigned countEntries(const char* title, int level) {
  unsigned n = 0;
  for (unsigned i = 0; i < logCount(); ++i)
    if (logLevel(i) == level && std::strcmp(logTitle(i), title) == 0) ++n;
  return n;
}

// An 8-bit block must come back as csICCmft1Tag and a 16-bit block as csICCmft2Tag; a well-formed
// header logs nothing.
TEST(LutTag, FactoryMakesTheLutClasses) {
  clearLog();
  auto t8 = fromFactory(lutfixture::block(false, 3, 3, 2));
  auto t16 = fromFactory(lutfixture::block(true, 3, 3, 2, 2, 2));
  ASSERT_NE(dynamic_cast<csICCmft1Tag*>(t8.get()), nullptr);
  ASSERT_NE(dynamic_cast<csICCmft2Tag*>(t16.get()), nullptr);
  EXPECT_TRUE(static_cast<csICCmftTag*>(t8.get())->isValid());
  EXPECT_TRUE(static_cast<csICCmftTag*>(t16.get())->isValid());
  EXPECT_EQ(logCount(), 0u);
}

// Expected layout for one header: byte offsets from data() of each input table, the grid and each
// output table, plus planeBytes and the per-input grid strides.
struct LayoutCase {
  bool sixteen;
  unsigned nIn, nOut, g, n, m;
  std::vector<size_t> inputAt;
  size_t gridAt;
  uint32_t planeBytes;
  std::vector<size_t> outputAt;
  std::vector<uint32_t> strides;
};

TEST(LutTag, LayoutFromTheHeader) {
  // Case 1 is lut8, 2 in, 3 out, grid 9: the input tables of 256 bytes sit at 48 and 304, and the
  // grid at 560. planeBytes is 9^2*1 = 81, the grid is 81*3 = 243 bytes, and the outputs sit at
  // 803, 1059 and 1315. The strides are 9*3 = 27 and 3. Case 2 is lut16 with 512-byte tables: the
  // grid is at 52+3*512 = 1588 and is 17^3*4*2 = 39304 bytes. Case 3 uses 2 and 3 entries: inputs
  // at 52, grid at 56 (4 bytes), output at 60, and the block ends at 66.
  const LayoutCase cases[] = {
      {false, 2, 3, 9, 256, 256, {48, 304}, 560, 81, {803, 1059, 1315}, {27, 3}},
      {true,
       3,
       4,
       17,
       256,
       256,
       {52, 564, 1076},
       1588,
       9826,
       {1588 + 39304, 1588 + 39304 + 512, 1588 + 39304 + 1024, 1588 + 39304 + 1536},
       {2 * 4 * 289, 2 * 4 * 17, 2 * 4}},
      {true, 1, 1, 2, 2, 3, {52}, 56, 4, {60}, {2}},
  };
  for (const LayoutCase& c : cases) {
    std::vector<uint8_t> b = lutfixture::block(c.sixteen, c.nIn, c.nOut, c.g, c.n, c.m);
    auto tag = fromFactory(b);
    auto* lut = dynamic_cast<csICCmftTag*>(tag.get());
    ASSERT_NE(lut, nullptr);
    ASSERT_TRUE(lut->isValid());
    const uint8_t* base = lut->data();
    EXPECT_EQ(lut->numInputChannels(), c.nIn);
    EXPECT_EQ(lut->numOutputChannels(), c.nOut);
    EXPECT_EQ(lut->numInputEntries(), c.n);
    EXPECT_EQ(lut->numOutputEntries(), c.m);
    EXPECT_EQ(lut->bytesPerEntry(), c.sixteen ? 2u : 1u);
    EXPECT_EQ(lut->planeBytes(), c.planeBytes);
    // Channel indices from nIn or nOut up to 15 must report no table, a zero stride and zero grid
    // points rather than reading past the header's counts.
    for (unsigned d = 0; d < 16; ++d) {
      if (d < c.nIn) {
        EXPECT_EQ(size_t(lut->inputTable(d) - base), c.inputAt[d]);
        EXPECT_EQ(lut->stride(d), c.strides[d]);
        EXPECT_EQ(lut->numGridPoints(d), int(c.g));
      } else {
        EXPECT_EQ(lut->inputTable(d), nullptr);
        EXPECT_EQ(lut->stride(d), 0u);
        EXPECT_EQ(lut->numGridPoints(d), 0);
      }
      if (d < c.nOut)
        EXPECT_EQ(size_t(lut->outputTable(d) - base), c.outputAt[d]);
      else
        EXPECT_EQ(lut->outputTable(d), nullptr);
    }
    EXPECT_EQ(size_t(lut->gridData() - base), c.gridAt);
    // The last output table ends exactly at the end of the block.
    EXPECT_EQ(c.outputAt.back() + c.m * lut->bytesPerEntry(), b.size());
  }
}

// A grid byte of 0 means 256 points and a grid byte of 1 means 257, each with one warning. Values
// from 2 to 255 are used as they stand and produce no warning, for both entry widths.
TEST(LutTag, ExtendedGridRule) {
  struct Case {
    unsigned gridByte;
    int points;
    bool warned;
  } cases[] = {{0, 256, true}, {1, 257, true}, {2, 2, false}, {255, 255, false}};
  for (bool sixteen : {false, true}) {
    for (const Case& c : cases) {
      clearLog();
      auto tag = fromFactory(lutfixture::block(sixteen, 1, 2, c.gridByte, 2, 2));
      auto* lut = dynamic_cast<csICCmftTag*>(tag.get());
      ASSERT_TRUE(lut && lut->isValid());
      EXPECT_EQ(lut->numGridPoints(0), c.points);
      EXPECT_EQ(logCount(), c.warned ? 1u : 0u);
      if (c.warned) {
        EXPECT_EQ(logLevel(0), LOG_WARNING);
        EXPECT_STREQ(logTitle(0), "extended CLUT");
        EXPECT_EQ(std::string(logText(0)),
                  "number of CLUT points set to " + std::to_string(c.points));
      }
    }
  }
  // Two inputs still warn once per parse; a copy parses again.
  clearLog();
  std::vector<uint8_t> b = lutfixture::block(true, 2, 1, 0, 2, 2);
  csICCmft2Tag tag(A2B0, uint32_t(b.size()), b.data());
  EXPECT_EQ(logCount(), 1u);
  csICCmft2Tag copy(tag);
  EXPECT_EQ(logCount(), 2u);
  // The second input dimension also gets 256 points, although only one warning was logged for it.
  EXPECT_EQ(copy.numGridPoints(1), 256);
  clearLog();
}

// lut8 reads widen a byte b to b*257, so 0x80 gives 32896 and 0xFF gives 65535. Writes keep only
// the high byte of the 16-bit value.
TEST(LutTag, Lut8EntriesWidenAndTruncate) {
  std::vector<uint8_t> b = lutfixture::block(false, 2, 3, 9);
  csICCmft1Tag tag(A2B0, uint32_t(b.size()), b.data());
  const uint16_t coords[2] = {4, 7};
  // The point (4,7) lies at grid offset 4*27 + 7*3 = 129; its three output bytes are set directly.
  uint8_t* p = tag.gridData() + 4 * tag.stride(0) + 7 * tag.stride(1);
  p[0] = 0x80;
  p[1] = 0xFF;
  p[2] = 0x00;
  uint16_t v[3];
  double dv[3];
  tag.getGridPoint(coords, v);
  tag.getGridPoint(coords, dv);
  EXPECT_EQ(v[0], 32896);
  EXPECT_EQ(v[1], 65535);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(dv[0], 32896.0);

  struct {
    uint16_t written;
    uint8_t stored;
  } writes[] = {{32895, 0x80}, {33023, 0x80}, {33024, 0x81}, {65535, 0xFF}, {255, 0x00}};
  for (const auto& w : writes) {
    const uint16_t vals[3] = {w.written, w.written, w.written};
    tag.setGridPoint(coords, vals);
    EXPECT_EQ(p[0], w.stored) << w.written;
    // Each channel takes its own index from this array: setInputEntries writes input 0 at 17 and
    // input 1 at 200, and setOutputEntries uses all three.
    const uint16_t idx[3] = {17, 200, 255};
    tag.setOutputEntries(idx, vals);
    EXPECT_EQ(tag.outputTable(1)[200], w.stored);
    tag.setInputEntries(idx, vals);
    EXPECT_EQ(tag.inputTable(0)[17], w.stored);
  }
  const uint16_t idx[3] = {0, 128, 255};
  uint16_t in[2], out[3];
  tag.getInputEntries(idx, in);
  // A fresh fixture block is used so the writes above do not affect the default tables read back
  // here; input entry 128 widens to 128*257.
  b = lutfixture::block(false, 2, 3, 9);
  csICCmft1Tag fresh(A2B0, uint32_t(b.size()), b.data());
  fresh.getInputEntries(idx, in);
  fresh.getOutputEntries(idx, out);
  EXPECT_EQ(in[0], 0);
  EXPECT_EQ(in[1], 128 * 257);
  EXPECT_EQ(out[2], 65535);
}

// lut16 with 2 inputs, 2 outputs, 3 grid points, 4 input entries and 5 output entries. Entry
// indices past the end read the last entry, and grid coordinates past 2 read coordinate 2, so
// {9,300} returns the point written at {2,2}.
TEST(LutTag, EntryIndicesAreClampedToTheTable) {
  std::vector<uint8_t> b = lutfixture::block(true, 2, 2, 3, 4, 5);
  csICCmft2Tag tag(A2B0, uint32_t(b.size()), b.data());
  const uint16_t far[2] = {60000, 60000};
  uint16_t v[2];
  tag.getInputEntries(far, v);
  EXPECT_EQ(v[0], 65535);  // the last of 4 entries
  tag.getOutputEntries(far, v);
  EXPECT_EQ(v[1], 65535);  // the last of 5 entries
  const uint16_t top[2] = {2, 2}, beyond[2] = {9, 300};
  const uint16_t vals[2] = {1234, 4321};
  tag.setGridPoint(top, vals);
  tag.getGridPoint(beyond, v);
  EXPECT_EQ(v[0], 1234);
  EXPECT_EQ(v[1], 4321);
}

// The first cmsReadRawTag call, with a null buffer, returns the tag's size and the second call
// copies the bytes. The result is empty if the profile cannot be opened or the tag is absent.
std::vector<uint8_t> rawTag(const std::string& path, cmsTagSignature sig) {
  std::vector<uint8_t> raw;
  cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
  if (!h) return raw;
  const cmsInt32Number n = cmsReadRawTag(h, sig, nullptr, 0);
  if (n > 0) {
    raw.resize(size_t(n));
    cmsReadRawTag(h, sig, raw.data(), cmsUInt32Number(n));
  }
  cmsCloseProfile(h);
  return raw;
}

// Uses the A2B0 tag of an installed CMYK profile, which must parse as a lut16 tag with 4 inputs, 3
// outputs and 9 grid points. If the profile is missing the test is skipped.
TEST(LutTag, Lut16ByteOrderRoundTripOfAPackagedProfile) {
  const std::string path = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  if (path.empty()) GTEST_SKIP() << "ghostscript/default_cmyk.icc not installed";
  const std::vector<uint8_t> raw = rawTag(path, cmsSigAToB0Tag);
  ASSERT_GT(raw.size(), 52u);
  clearLog();
  csICCmft2Tag tag(A2B0, uint32_t(raw.size()), raw.data());
  ASSERT_TRUE(tag.isValid());
  EXPECT_EQ(logCount(), 0u);
  EXPECT_EQ(tag.numInputChannels(), 4u);
  EXPECT_EQ(tag.numOutputChannels(), 3u);
  EXPECT_EQ(tag.numGridPoints(3), 9);

  // A sample of entries of every kind, read in file order.
  auto sample = [&tag]() {
    std::vector<uint16_t> s;
    uint16_t v[4];
    for (uint16_t i = 0; i < tag.numInputEntries(); i += 5) {
      const uint16_t idx[4] = {i, i, i, i};
      tag.getInputEntries(idx, v);
      s.insert(s.end(), v, v + 4);
    }
    for (uint16_t i = 0; i < tag.numOutputEntries(); ++i) {
      const uint16_t idx[3] = {i, i, i};
      tag.getOutputEntries(idx, v);
      s.insert(s.end(), v, v + 3);
    }
    lutfixture::forEachGridPoint(4, 9, [&](const uint16_t* c) {
      tag.getGridPoint(c, v);
      s.insert(s.end(), v, v + 3);
    });
    return s;
  };
  const std::vector<uint16_t> before = sample();
  tag.toNativeOrder();
  EXPECT_TRUE(tag.nativeOrder());
  EXPECT_EQ(sample(), before);
  EXPECT_EQ(std::memcmp(tag.data(), raw.data(), 52), 0);  // the head is never converted
  tag.toNativeOrder();                                    // a second call changes nothing
  EXPECT_EQ(sample(), before);

  // A copy of a host-order tag is host order too and points at its own bytes.
  {
    // The copy must keep host order and own a separate buffer with the same layout offsets.
    // Converting the copy back must reproduce the profile's bytes without touching the original
    // tag.
    csICCmft2Tag copy(tag);
    EXPECT_TRUE(copy.nativeOrder());
    EXPECT_NE(copy.gridData(), tag.gridData());
    EXPECT_EQ(copy.gridData() - copy.data(), tag.gridData() - tag.data());
    const uint16_t c[4] = {8, 0, 3, 1};
    uint16_t a[3], b[3];
    copy.getGridPoint(c, a);
    tag.getGridPoint(c, b);
    EXPECT_EQ(std::vector<uint16_t>(a, a + 3), std::vector<uint16_t>(b, b + 3));
    copy.prepareForWrite();
    EXPECT_EQ(std::memcmp(copy.data(), raw.data(), raw.size()), 0);
  }

  // Returning to file order restores the exact raw bytes, and a second call must leave them
  // unchanged.
  tag.prepareForWrite();
  EXPECT_FALSE(tag.nativeOrder());
  ASSERT_EQ(tag.size(), raw.size());
  EXPECT_EQ(std::memcmp(tag.data(), raw.data(), raw.size()), 0);
  tag.prepareForWrite();  // nothing to undo
  EXPECT_EQ(std::memcmp(tag.data(), raw.data(), raw.size()), 0);

  // Writes honour the current order: the same value lands as the same bytes.
  const uint16_t c[4] = {1, 2, 3, 4};
  const uint16_t vals[3] = {0x1234, 0xABCD, 7};
  // The value is written while in host order and then converted back, so readU16 on the file-order
  // bytes must see exactly the written values.
  tag.toNativeOrder();
  tag.setGridPoint(c, vals);
  tag.prepareForWrite();
  const uint8_t* p =
      tag.gridData() + tag.stride(0) + 2 * tag.stride(1) + 3 * tag.stride(2) + 4 * tag.stride(3);
  EXPECT_EQ(readU16(p), 0x1234);
  EXPECT_EQ(readU16(p + 2), 0xABCD);
  EXPECT_EQ(readU16(p + 4), 7);
}

// Headers that do not fit their block: refused with one logged error, an
// empty layout, no interpolator; the bytes are still kept.
TEST(LutTag, RefusesHeadersThatDoNotFitTheBlock) {
  // patchAt is the header byte to overwrite: 8 is the input count, 9 the output count and 10 the
  // grid byte. For lut16, 49 is the low byte of the input entry count and 51 the low byte of the
  // output entry count.
  struct Case {
    const char* name;
    bool sixteen;
    unsigned nIn, nOut, g, n, m;
    long sizeChange;  // bytes added to (or cut from) the exact size
    int patchAt;      // -1: none
    uint8_t patch;
  };
  // The three name-matched cases also rewrite byte 8 below. 257^15 points, 256^16 points and
  // 255^4*2 bytes (about 8.5e9) all give grids far beyond any block.
  const Case cases[] = {
      {"no inputs", true, 3, 3, 2, 2, 2, 0, 8, 0},
      {"17 inputs", true, 3, 3, 2, 2, 2, 0, 8, 17},
      {"no outputs", false, 3, 3, 2, 0, 0, 0, 9, 0},
      {"17 outputs", false, 3, 3, 2, 0, 0, 0, 9, 17},
      {"255 outputs", true, 3, 3, 2, 2, 2, 0, 9, 255},
      {"one input entry", true, 3, 3, 2, 2, 2, 0, 49, 1},
      {"no output entries", true, 3, 3, 2, 2, 2, 0, 51, 0},
      {"lut16 one byte short", true, 3, 4, 17, 256, 256, -1, -1, 0},
      {"lut8 one byte short", false, 3, 4, 33, 0, 0, -1, -1, 0},
      {"lut16 head only", true, 3, 3, 9, 2, 2, -1000000, -1, 0},
      {"lut8 shorter than its head", false, 1, 1, 2, 0, 0, -1000000, -1, 0},
      {"257 points on 15 inputs", true, 1, 1, 2, 2, 2, 0, 10, 1},  // patched below
      {"256 points on 16 inputs", false, 1, 1, 2, 0, 0, 0, 10, 0},
      {"grid larger than 4 GiB", true, 1, 1, 2, 2, 2, 0, 10, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = lutfixture::block(c.sixteen, c.nIn, c.nOut, c.g, c.n, c.m);
    if (c.sizeChange < 0)
      b.resize(size_t(std::max<long>(long(b.size()) + c.sizeChange, c.sixteen ? 52 : 40)));
    if (c.patchAt >= 0) b[size_t(c.patchAt)] = c.patch;
    if (std::strstr(c.name, "15 inputs")) b[8] = 15;
    if (std::strstr(c.name, "16 inputs")) b[8] = 16;
    if (std::strstr(c.name, "4 GiB")) b[8] = 4;  // 255^4 * 2 bytes
    clearLog();
    auto tag = fromFactory(b);
    auto* lut = dynamic_cast<csICCmftTag*>(tag.get());
    ASSERT_NE(lut, nullptr);
    EXPECT_FALSE(lut->isValid());
    EXPECT_EQ(countEntries("bad lut tag", LOG_ERROR), 1u);
    EXPECT_EQ(lut->numInputChannels(), 0u);
    EXPECT_EQ(lut->numOutputChannels(), 0u);
    EXPECT_EQ(lut->gridData(), nullptr);
    EXPECT_EQ(lut->size(), b.size());  // the bytes stay for writing back
    EXPECT_EQ(std::memcmp(lut->data(), b.data(), b.size()), 0);
    // Entry operations on a refused tag touch nothing.
    uint16_t idx[16] = {0}, out[16] = {7, 7};
    lut->getInputEntries(idx, out);
    lut->getGridPoint(idx, out);
    lut->setGridPoint(idx, out);
    EXPECT_EQ(out[0], 7);

    clearLog();
    // Creating an interpolator re-checks the tag, returns null and logs the same error once more.
    EXPECT_EQ(csICCmftInterpolator::create(tag.get()), nullptr);
    EXPECT_EQ(countEntries("bad lut tag", LOG_ERROR), 1u);
    // An interpolator built directly on a refused tag stays invalid, and convert returns -1
    // without touching the result buffer.
    csICCmft2Interpolator direct(lut);
    EXPECT_FALSE(direct.isValid());
    uint16_t pix[16] = {1, 2, 3}, res[16] = {9, 9, 9};
    EXPECT_EQ(direct.convert(pix, res, 1), -1);
    EXPECT_EQ(res[0], 9);
    if (auto* t2 = dynamic_cast<csICCmft2Tag*>(lut)) {
      t2->toNativeOrder();  // nothing to convert
      EXPECT_FALSE(t2->nativeOrder());
    }
  }
  clearLog();
}

TEST(LutTag, ExactSizeAndLargerBlocksAreAccepted) {
  for (long extra : {0L, 3L}) {
    // lut16 with 4 inputs, 3 outputs, grid 9, 256 and 2 entries; a block 3 bytes longer than the
    // header needs is still accepted without a log entry.
    std::vector<uint8_t> b = lutfixture::block(true, 4, 3, 9, 256, 2);
    b.resize(b.size() + size_t(extra), 0);
    clearLog();
    csICCmft2Tag tag(A2B0, uint32_t(b.size()), b.data());
    EXPECT_TRUE(tag.isValid());
    EXPECT_EQ(logCount(), 0u);
  }
}

}  // namespace

namespace {

// Random headers over random blocks, some exactly the size the header asks
// for, some cut short: every tag either refuses or evaluates inside its block
// (run under the sanitizers to see the difference).
TEST(LutTag, RandomHeadersNeverReadOutsideTheBlock) {
  // A fixed seed makes every run draw the same 600 headers.
  std::mt19937 rng(2024);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  unsigned accepted = 0, refused = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool sixteen = trial % 2 == 1;
    const unsigned nIn = unsigned(pick(0, 6)), nOut = unsigned(pick(0, 5));
    const unsigned gridByte = unsigned(pick(0, 7));
    const unsigned n = unsigned(pick(0, 5)), m = unsigned(pick(0, 5));
    // Applies the same extended grid rule as the tag, so grid byte 0 or 1 becomes 256 or 257
    // points.
    const unsigned g = gridByte < 2 ? gridByte + 256 : gridByte;
    const uint64_t gridBytes = uint64_t(nOut) * lutfixture::gridCount(nIn, g) * (sixteen ? 2 : 1);
    // Skips headers whose grid would exceed 1 MiB, which keeps the random blocks small.
    if (gridBytes > (1u << 20)) continue;
    // The size the header asks for is the head, plus the tables, plus the grid. For example, lut16
    // with 2 inputs, 1 output, n=4, m=5 and grid 3 needs 52 + 2*(8+5) = 78 bytes plus 9*2 = 18,
    // for 96 in all.
    const uint64_t exact =
        (sixteen ? 52 + 2 * (n * nIn + m * nOut) : 48 + 256 * (nIn + nOut)) + gridBytes;
    // In about one trial in four the block gets a random length from 0 up to the exact size, so it
    // is usually cut short.
    const uint64_t size = pick(0, 3) == 0 ? uint64_t(pick(0, int(exact))) : exact;
    // At least 4 bytes are kept so that the type signature always fits.
    std::vector<uint8_t> b(size_t(std::max<uint64_t>(size, 4)));
    for (auto& x : b) x = uint8_t(pick(0, 255));
    writeSig(b.data(), makeSig(sixteen ? "mft2" : "mft1"));
    // Below 52 bytes the header fields keep their random bytes.
    if (b.size() >= 52) {
      b[8] = uint8_t(nIn), b[9] = uint8_t(nOut), b[10] = uint8_t(gridByte);
      if (sixteen) writeU16(b.data() + 48, int(n)), writeU16(b.data() + 50, int(m));
    }
    clearLog();
    std::unique_ptr<csICCTag> tag(tagFactory(A2B0, uint32_t(b.size()), b.data()));
    auto* lut = dynamic_cast<csICCmftTag*>(tag.get());
    ASSERT_NE(lut, nullptr);
    std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(lut));
    // An interpolator must exist exactly when the tag reports itself valid.
    EXPECT_EQ(interp != nullptr, lut->isValid());
    if (!interp) {
      ++refused;
      continue;
    }
    ++accepted;
    // Each buffer holds 8 pixels of up to 16 channels, enough for any channel count drawn here.
    std::vector<uint16_t> in(16 * 8), out(16 * 8);
    std::vector<double> din(16 * 8), dout(16 * 8);
    for (size_t i = 0; i < in.size(); ++i) din[i] = in[i] = uint16_t(pick(0, 65535));
    din[0] = -1e9;  // far outside: extrapolates, stays inside the grid
    EXPECT_EQ(interp->convert(in.data(), out.data(), 8), 0);
    EXPECT_EQ(interp->convert(din.data(), dout.data(), 8), 0);
    if (auto* t2 = dynamic_cast<csICCmft2Tag*>(lut)) {
      // Whatever happened to the tables, converting back must leave every byte after the 52-byte
      // head as it was given.
      t2->prepareForWrite();
      EXPECT_EQ(std::memcmp(t2->data() + 52, b.data() + 52, b.size() - 52), 0);
    }
  }
  std::printf("[ measured ] random lut headers: %u accepted, %u refused\n", accepted, refused);
  // Both outcomes must occur often enough for the run to exercise both the refusal and the
  // evaluation paths.
  EXPECT_GT(accepted, 50u);
  EXPECT_GT(refused, 50u);
  clearLog();
}

}  // namespace

// A table that copies an evaluated lut16 tag stores it in file byte order, and
// a lut tag given a new block re-derives its layout from that block.
TEST(MftTagOwnership, CopiesAndNewBlocksKeepTheTablesConsistent) {
  // Here a missing profile fails the test rather than skipping it.
  const std::string path = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  ASSERT_FALSE(path.empty());
  testsupport::Bytes bytes = testsupport::readFile(path);
  csICCProfile profile;
  ASSERT_EQ(profile.setProfile(bytes.data(), bytes.size()), 0);
  auto* a2b = dynamic_cast<csICCmft2Tag*>(profile.tagTable().findTag(makeSig("A2B0")));
  ASSERT_NE(a2b, nullptr);
  const std::vector<uint8_t> fileBytes(a2b->data(), a2b->data() + a2b->size());
  // The tag is switched to host order before it is copied, so the copy below must convert back to
  // file order.
  a2b->toNativeOrder();
  uint16_t coords[4] = {1, 2, 3, 4}, before[3], after[3];
  a2b->getGridPoint(coords, before);

  csICCTagTable other;
  // addTag stores a copy; its bytes must equal the file bytes, and its grid point must match the
  // value read in host order.
  ASSERT_EQ(other.addTag(a2b), 0);
  const csICCTag* copy = other.findTag(makeSig("A2B0"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(0, std::memcmp(copy->data(), fileBytes.data(), fileBytes.size()));
  static_cast<const csICCmft2Tag*>(copy)->getGridPoint(coords, after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));

  // A new (smaller, truncated) block: refused, never read through old pointers.
  a2b->setData(60, fileBytes.data());
  EXPECT_FALSE(a2b->isValid());
  a2b->setData(uint32_t(fileBytes.size()), fileBytes.data());
  EXPECT_TRUE(a2b->isValid());
  EXPECT_FALSE(a2b->nativeOrder());
  a2b->getGridPoint(coords, after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
}
