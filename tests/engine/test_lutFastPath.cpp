// The fast 16-bit lookup-table paths against their reference forms: the grid
// kernels against interpolateGridReference (lut8 through the double simplex
// per pixel, lut16 through the plain integer simplex), the fused pipeline
// against convertReference (every step as its own pass), and the converter
// against the reference chain of re-encoding passes around convertReference.
// Every comparison is exact: not one code value may differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LutFixtures.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCTagTable.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCmftInterpolator.h"

namespace {

const uint16_t EDGES[] = {0, 1, 32767, 32768, 65534, 65535};

// Every combination of the edge values over nIn channels (up to six; beyond,
// 6^6 combinations drawn at random), then `randomCount` random pixels (all
// 65536 values instead for one channel).
std::vector<uint16_t> testInputs(unsigned nIn, size_t randomCount, std::mt19937& rng) {
  std::vector<uint16_t> v;
  if (nIn <= 6) {
    std::vector<unsigned> idx(nIn, 0);
    for (;;) {
      for (unsigned c = 0; c < nIn; ++c) v.push_back(EDGES[idx[c]]);
      unsigned c = 0;
      while (c < nIn && ++idx[c] == 6) idx[c++] = 0;
      if (c == nIn) break;
    }
  } else {
    std::uniform_int_distribution<int> edge(0, 5);
    for (size_t i = 0; i < 46656 * size_t(nIn); ++i) v.push_back(EDGES[edge(rng)]);
  }
  if (nIn == 1) {
    for (uint32_t x = 0; x < 65536; ++x) v.push_back(uint16_t(x));
  } else {
    std::uniform_int_distribution<int> any(0, 65535);
    for (size_t i = 0; i < randomCount * nIn; ++i) v.push_back(uint16_t(any(rng)));
  }
  return v;
}

enum class Curves { Identity, Random };

struct Variant {
  bool sixteen;
  unsigned n, m;  // lut16 table entries (lut8 always 256)
  Curves curves;
  bool matrix;
};

std::string describe(const Variant& v, unsigned nIn, unsigned nOut, unsigned gridByte) {
  std::ostringstream s;
  s << (v.sixteen ? "lut16" : "lut8") << " " << nIn << "->" << nOut << " grid byte " << gridByte
    << " n " << v.n << " m " << v.m
    << (v.curves == Curves::Random ? " random curves" : " identity curves")
    << (v.matrix ? " matrix" : "");
  return s.str();
}

// A table of the given shape with a random grid, random or identity curves
// and an identity or a random matrix (diagonal 0.5..1.5, off-diagonal
// -0.4..0.4, so that some sums clamp).
std::vector<uint8_t> randomBlock(const Variant& v, unsigned nIn, unsigned nOut, unsigned gridByte,
                                 std::mt19937& rng) {
  std::vector<uint8_t> b = lutfixture::block(v.sixteen, nIn, nOut, gridByte, v.n, v.m);
  const unsigned g = gridByte < 2 ? gridByte + 256 : gridByte;
  const size_t bpe = v.sixteen ? 2 : 1;
  const size_t head = v.sixteen ? 52 : 48;
  const size_t n = v.sixteen ? v.n : 256;
  const size_t gridStart = head + nIn * n * bpe;
  const size_t gridEnd = gridStart + nOut * lutfixture::gridCount(nIn, g) * bpe;
  const size_t from = v.curves == Curves::Random ? head : gridStart;
  const size_t to = v.curves == Curves::Random ? b.size() : gridEnd;
  for (size_t i = from; i < to; ++i) b[i] = uint8_t(rng() >> 24);
  if (v.matrix) {
    std::uniform_int_distribution<int32_t> diag(32768, 98304), off(-26214, 26214);
    for (int i = 0; i < 9; ++i)
      writeS15Fixed16Raw(b.data() + 12 + 4 * i, i % 4 == 0 ? diag(rng) : off(rng));
  }
  return b;
}

std::unique_ptr<csICCmftTag> makeTag(const std::vector<uint8_t>& b) {
  if (readSig(b.data()) == makeSig("mft2"))
    return std::unique_ptr<csICCmftTag>(
        new csICCmft2Tag(makeSig("A2B0"), uint32_t(b.size()), b.data()));
  return std::unique_ptr<csICCmftTag>(
      new csICCmft1Tag(makeSig("A2B0"), uint32_t(b.size()), b.data()));
}

// Index of the first difference, or -1.
long firstDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  if (a.size() != b.size()) return 0;
  const auto m = std::mismatch(a.begin(), a.end(), b.begin());
  return m.first == a.end() ? -1 : long(m.first - a.begin());
}

std::string pixelText(const std::vector<uint16_t>& in, size_t pixel, size_t stride, unsigned n) {
  std::ostringstream s;
  s << "pixel " << pixel << " in (";
  for (unsigned c = 0; c < n; ++c) s << (c ? ", " : "") << in[pixel * stride + c];
  s << ")";
  return s.str();
}

// Buffers laid out with the given strides, padding filled with a marker that
// both paths must leave alone.
std::vector<uint16_t> strided(const std::vector<uint16_t>& packed, unsigned channels,
                              size_t stride) {
  const size_t count = packed.size() / channels;
  std::vector<uint16_t> v(count * stride, 0xA5A5);
  for (size_t p = 0; p < count; ++p)
    for (unsigned c = 0; c < channels; ++c) v[p * stride + c] = packed[p * channels + c];
  return v;
}

// All comparisons for one interpolator over the given packed inputs.
void expectFastEqualsReference(csICCmftInterpolator& interp, const std::vector<uint16_t>& packed,
                               const std::string& what) {
  const unsigned nIn = interp.numInputChannels(), nOut = interp.numOutputChannels();
  const size_t count = packed.size() / nIn;

  // Grid step alone.
  {
    std::vector<uint16_t> fast(count * nOut, 0xA5A5), ref(count * nOut, 0xA5A5);
    interp.interpolateGrid(packed.data(), fast.data(), count);
    interp.interpolateGridReference(packed.data(), ref.data(), count);
    const long d = firstDifference(fast, ref);
    ASSERT_EQ(d, -1) << what << ": grid step, output " << d % nOut << " of "
                     << pixelText(packed, size_t(d) / nOut, nIn, nIn) << ": fast " << fast[d]
                     << ", reference " << ref[d];
  }
  // Grid step on one packed buffer for both sides: pixel by pixel, each
  // output may overwrite inputs still to come, and the fast path must read
  // them in the same order as the reference.
  {
    std::vector<uint16_t> fast(count * std::max(nIn, nOut), 0xA5A5);
    std::copy(packed.begin(), packed.end(), fast.begin());
    std::vector<uint16_t> ref = fast;
    interp.interpolateGrid(fast.data(), fast.data(), count);
    interp.interpolateGridReference(ref.data(), ref.data(), count);
    const long d = firstDifference(fast, ref);
    ASSERT_EQ(d, -1) << what << ": grid step on one packed buffer, element " << d;
  }

  // The other layouts on every 8th pixel: strides, aliasing and re-encodings
  // do not change the per-pixel arithmetic.
  std::vector<uint16_t> sample;
  for (size_t p = 0; p < count; p += 8)
    sample.insert(sample.end(), &packed[p * nIn], &packed[p * nIn] + nIn);

  // Whole pipeline, packed (all pixels) and with padded strides.
  for (size_t pad : {0, 1, 3}) {
    const std::vector<uint16_t>& src = pad ? sample : packed;
    const size_t count = src.size() / nIn;
    const size_t is = nIn + pad, os = nOut + (pad ? pad - 1 : 0);
    std::vector<uint16_t> inFast = strided(src, nIn, is), inRef = inFast;
    std::vector<uint16_t> fast(count * os, 0xA5A5), ref(count * os, 0xA5A5);
    ASSERT_EQ(interp.convert(inFast.data(), fast.data(), count, pad ? is : 0, pad ? os : 0), 0);
    ASSERT_EQ(interp.convertReference(inRef.data(), ref.data(), count, pad ? is : 0, pad ? os : 0),
              0);
    const long d = firstDifference(fast, ref);
    ASSERT_EQ(d, -1) << what << ": pipeline, strides " << is << "/" << os << ", element " << d % os
                     << " of " << pixelText(src, size_t(d) / os, nIn, nIn) << ": fast " << fast[d]
                     << ", reference " << ref[d];
  }
  // In place: one buffer for both sides, stride wide enough for either.
  {
    const size_t count = sample.size() / nIn;
    const size_t s = std::max(nIn, nOut);
    std::vector<uint16_t> fast = strided(sample, nIn, s), ref = fast;
    interp.convert(fast.data(), fast.data(), count, s, s);
    interp.convertReference(ref.data(), ref.data(), count, s, s);
    for (size_t p = 0; p < count; ++p)
      for (unsigned k = 0; k < nOut; ++k)
        ASSERT_EQ(fast[p * s + k], ref[p * s + k])
            << what << ": in place, output " << k << " of " << pixelText(sample, p, nIn, nIn);
  }
  // With the Lab re-encodings folded in, against separate passes.
  if (nIn >= 3 && nOut >= 3) {
    const size_t count = sample.size() / nIn;
    for (int recode = 1; recode < 4; ++recode) {
      const bool v4ToV2In = recode & 1, v2ToV4Out = recode & 2;
      std::vector<uint16_t> inFast = sample, inRef = sample;
      std::vector<uint16_t> fast(count * nOut), ref(count * nOut);
      interp.convert16(inFast.data(), fast.data(), count, nIn, nOut, v4ToV2In, v2ToV4Out);
      if (v4ToV2In) lab16v4ToV2(inRef.data(), inRef.data(), int(count), int(nIn), int(nIn));
      interp.convertReference(inRef.data(), ref.data(), count);
      if (v2ToV4Out) lab16v2ToV4(ref.data(), ref.data(), int(count), int(nOut), int(nOut));
      const long d = firstDifference(fast, ref);
      ASSERT_EQ(d, -1) << what << ": re-encoding " << recode << ", output " << d % nOut << " of "
                       << pixelText(sample, size_t(d) / nOut, nIn, nIn) << ": fast " << fast[d]
                       << ", reference " << ref[d];
    }
  }
}

struct Shape {
  unsigned nIn, nOut, gridByte;
};

// Every input count 1..8, the dedicated 3- and 4-input kernels with several
// output counts, grid sizes from 2 points to the extended 256 and 257.
const Shape SHAPES[] = {
    {1, 1, 2},  {1, 3, 17},  {1, 4, 255}, {1, 2, 0}, {1, 3, 1},  {2, 3, 2},  {2, 4, 17},
    {2, 1, 33}, {2, 3, 255}, {3, 3, 2},   {3, 4, 9}, {3, 3, 17}, {3, 4, 33}, {3, 1, 33},
    {3, 7, 17}, {3, 3, 52},  {3, 4, 65},  {4, 3, 2}, {4, 3, 9},  {4, 4, 17}, {4, 1, 9},
    {4, 6, 5},  {4, 3, 33},  {5, 3, 2},   {5, 4, 7}, {6, 3, 2},  {6, 2, 4},  {7, 3, 2},
    {7, 4, 3},  {8, 3, 2},   {8, 1, 3},
};

const Variant VARIANTS[] = {
    {false, 256, 256, Curves::Identity, false}, {false, 256, 256, Curves::Random, false},
    {false, 256, 256, Curves::Random, true},    {true, 2, 2, Curves::Identity, false},
    {true, 256, 4096, Curves::Random, false},   {true, 4096, 2, Curves::Random, true},
    {true, 3, 1024, Curves::Random, false},
};

TEST(LutFastPath, SyntheticTablesGiveTheReferenceValues) {
  std::mt19937 rng(20261212);
  for (const Shape& sh : SHAPES) {
    // The largest grids take many random pixels to reach their cells often.
    const std::vector<uint16_t> in = testInputs(sh.nIn, sh.nIn >= 5 ? 5003 : 20003, rng);
    for (const Variant& v : VARIANTS) {
      if (v.matrix && sh.nIn < 3) continue;
      const std::string what = describe(v, sh.nIn, sh.nOut, sh.gridByte);
      std::unique_ptr<csICCmftTag> tag = makeTag(randomBlock(v, sh.nIn, sh.nOut, sh.gridByte, rng));
      ASSERT_TRUE(tag->isValid()) << what;
      std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag.get()));
      ASSERT_NE(interp, nullptr) << what;
      expectFastEqualsReference(*interp, in, what);
      if (HasFatalFailure()) return;
    }
  }
  clearLog();
}

// Grids whose entries sit at the extremes (all 0, all 255 or 65535, and
// alternating) put the lut8 rounding next to its limits.
TEST(LutFastPath, ExtremeGridsGiveTheReferenceValues) {
  std::mt19937 rng(7);
  for (bool sixteen : {false, true}) {
    for (unsigned nIn : {3u, 4u}) {
      for (int pattern = 0; pattern < 3; ++pattern) {
        std::vector<uint8_t> b = lutfixture::block(sixteen, nIn, 4, 17);
        const size_t head = sixteen ? 52 : 48, bpe = sixteen ? 2 : 1;
        const size_t gridStart = head + nIn * 256 * bpe;
        const size_t gridBytes = 4 * lutfixture::gridCount(nIn, 17) * bpe;
        for (size_t i = 0; i < gridBytes; ++i)
          b[gridStart + i] = pattern == 0 ? 0 : pattern == 1 ? 255 : ((i / bpe) % 3 ? 255 : 0);
        std::unique_ptr<csICCmftTag> tag = makeTag(b);
        std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag.get()));
        ASSERT_NE(interp, nullptr);
        expectFastEqualsReference(
            *interp, testInputs(nIn, 50001, rng),
            std::string(sixteen ? "lut16" : "lut8") + " pattern " + std::to_string(pattern));
        if (HasFatalFailure()) return;
      }
    }
  }
}

struct RealProfile {
  std::string path;
  std::unique_ptr<csICCProfile> profile;
};

RealProfile loadProfile(const std::string& path) {
  RealProfile r{path, nullptr};
  if (path.empty()) return r;
  testsupport::Bytes bytes = testsupport::readFile(path);
  r.profile.reset(new csICCProfile);
  if (bytes.empty() || r.profile->setProfile(bytes.data(), bytes.size()) != 0) r.profile.reset();
  return r;
}

std::vector<std::string> realProfilePaths() {
  std::vector<std::string> paths;
  const std::string gs = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  if (!gs.empty()) paths.push_back(gs);
  const std::string argyll = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (testsupport::fileExists(argyll)) paths.push_back(argyll);
  return paths;
}

// Every lookup table of the Ghostscript CMYK profile (lut16 A2B, lut8 B2A)
// and of the ArgyllCMS profile (lut16 both ways, and its gamut table).
TEST(LutFastPath, RealTablesGiveTheReferenceValues) {
  const std::vector<std::string> paths = realProfilePaths();
  if (paths.empty()) GTEST_SKIP() << "no real profile available";
  std::mt19937 rng(99);
  unsigned tables = 0;
  for (const std::string& path : paths) {
    RealProfile rp = loadProfile(path);
    ASSERT_NE(rp.profile, nullptr) << path;
    for (icSig sig : {makeSig("A2B0"), makeSig("A2B1"), makeSig("A2B2"), makeSig("B2A0"),
                      makeSig("B2A1"), makeSig("B2A2"), makeSig("gamt")}) {
      const std::string name = SigText(sig).text;
      csICCmftTag* tag = dynamic_cast<csICCmftTag*>(rp.profile->tagTable().findTag(sig));
      if (!tag) continue;
      std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag));
      ASSERT_NE(interp, nullptr) << path << " " << name;
      expectFastEqualsReference(*interp, testInputs(tag->numInputChannels(), 200005, rng),
                                path + " " + name);
      if (HasFatalFailure()) return;
      ++tables;
    }
  }
  EXPECT_GE(tables, paths.size() * 6);
}

// The converter: its 16-bit convert against the reference chain (re-encoding
// passes around convertReference) for both directions and three intents.
TEST(LutFastPath, ConverterGivesTheReferenceChainValues) {
  const std::vector<std::string> paths = realProfilePaths();
  if (paths.empty()) GTEST_SKIP() << "no real profile available";
  std::mt19937 rng(4242);
  for (const std::string& path : paths) {
    RealProfile rp = loadProfile(path);
    ASSERT_NE(rp.profile, nullptr) << path;
    for (int dir : {0, 1}) {
      for (int ri : {0, 1, 2}) {
        csICCProfileConverter conv(rp.profile.get(), dir, ri, 0);
        ASSERT_EQ(conv.prepare(), 0) << path;
        ASSERT_NE(conv.interpolator(), nullptr);
        const unsigned nIn = unsigned(conv.numInputChannels()),
                       nOut = unsigned(conv.numOutputChannels());
        const std::vector<uint16_t> in = testInputs(nIn, 200005, rng);
        const size_t count = in.size() / nIn;
        std::vector<uint16_t> inFast = in, inRef = in, fast(count * nOut), ref(count * nOut);
        ASSERT_EQ(conv.convert(inFast.data(), fast.data(), unsigned(count), 0, 0), 0);
        if (conv.lab16In()) lab16v4ToV2(inRef.data(), inRef.data(), int(count), int(nIn), int(nIn));
        conv.interpolator()->convertReference(inRef.data(), ref.data(), count);
        if (conv.lab16Out()) lab16v2ToV4(ref.data(), ref.data(), int(count), int(nOut), int(nOut));
        const long d = firstDifference(fast, ref);
        ASSERT_EQ(d, -1) << path << " dir " << dir << " intent " << ri << ", output " << d % nOut
                         << " of " << pixelText(in, size_t(d) / nOut, nIn, nIn) << ": fast "
                         << fast[d] << ", reference " << ref[d];
      }
    }
  }
}

}  // namespace
