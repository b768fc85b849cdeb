// Gray press profiles and version 4 profiles written by gamutry-mkprofile:
// the dot gain a gray press was made with comes back from its tone curve and
// from its tables, Little CMS reads both the way our engine does, and a
// version 4 profile gives the colours of the lut16 profile of the same model.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LcmsOracle.h"
#include "LogProbe.h"
#include "Options.h"
#include "ProfileWriter.h"
#include "csICCLog.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCmABTag.h"
#include "csICCmlucTag.h"

using namespace mkprofile;
using testsupport::compareWithLcms;
using testsupport::Comparison;
using testsupport::LcmsProfile;
using testsupport::Pcs;
using testsupport::reportComparison;

namespace {

// A profile built in memory as the tool writes it, and its bytes.
struct Built {
  Options options;
  std::vector<uint8_t> bytes;
  csICCProfile profile;
};

std::unique_ptr<Built> build(std::vector<std::string> args) {
  std::unique_ptr<Built> b(new Built);
  args.insert(args.end(), {"-o", "unused.icc"});
  std::string error;
  EXPECT_EQ(parseOptions(args, b->options, error), ParseResult::Run) << error;
  csICCProfile made;
  EXPECT_EQ(buildProfile(b->options, made, error), 0) << error;
  uint8_t* block = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(made.writeToMemory(&block, &size), 0);
  b->bytes.assign(block, block + size);
  std::free(block);
  clearLog();
  EXPECT_EQ(b->profile.setProfile(b->bytes.data(), b->bytes.size()), 0) << testsupport::logAsText();
  EXPECT_EQ(testsupport::countAtLeast(LOG_WARNING), 0u) << testsupport::logAsText();
  return b;
}

// Luminance (relative to the paper, whose Y is 1) of device values through
// the converter's A2B, ri 1.
std::vector<double> luminance(csICCProfile& p, const std::vector<uint16_t>& device) {
  csICCProfileConverter a2b(&p, 0, 1, 0);
  EXPECT_EQ(a2b.prepare(), 0) << testsupport::logAsText();
  std::vector<uint16_t> in = device;
  std::vector<double> pcs(device.size() * 3), y;
  std::vector<uint16_t> out(device.size() * 3);
  a2b.convert(in.data(), out.data(), unsigned(device.size()), 0, 0);
  for (size_t i = 0; i < device.size(); ++i) {
    if (*a2b.outputSpace() == makeSig("XYZ ")) {
      y.push_back(out[3 * i + 1] / 32768.0);
    } else {
      const double lab[3] = {out[3 * i] / 655.35, out[3 * i + 1] / 257.0 - 128,
                             out[3 * i + 2] / 257.0 - 128};
      double xyz[3];
      labToXYZ(lab, xyz, 1);
      y.push_back(xyz[1] / 100.0);
    }
  }
  return y;
}

// Tone value increase at 50 % ink from the profile's colorimetry (Murray-
// Davies on Y between paper and solid): the dot gain it was made with.
// Device value 1 is the paper, so 50 % ink is device 0.5.
double dotGainAtHalf(csICCProfile& p) {
  const std::vector<double> y = luminance(p, {65535, 32768, 0});
  const double ink = 1.0 - 32768.0 / 65535.0;
  return (y[0] - y[1]) / (y[0] - y[2]) - ink;
}

TEST(MkprofileGray, ToneCurveHoldsTheDotGain) {
  for (const char* pcs : {"lab", "xyz"}) {
    for (double gain : {18.0, 7.5, -4.0}) {
      SCOPED_TRACE(std::string(pcs) + " dot gain " + std::to_string(gain));
      std::unique_ptr<Built> b =
          build({"--space", "gray", "--pcs", pcs, "--dot-gain", std::to_string(gain)});
      csICCProfile& p = b->profile;
      EXPECT_TRUE(p.isValid());
      EXPECT_EQ(p.header().colorSpace(), makeSig("GRAY"));
      EXPECT_EQ(p.header().deviceClass(), makeSig("prtr"));
      EXPECT_TRUE(p.tagTable().hasTag(makeSig("kTRC")));
      EXPECT_FALSE(p.tagTable().hasTag(makeSig("A2B0")));
      EXPECT_FALSE(p.tagTable().hasTag(makeSig("gamt")));
      csICCProfileConverter conv(&p, 0, 1, 0);
      ASSERT_EQ(conv.prepare(), 0);
      EXPECT_TRUE(conv.usesGrayTRC());
      EXPECT_NEAR(dotGainAtHalf(p), gain / 100, 0.0005);
      // Paper is white, the solid as dark as the black ink.
      const std::vector<double> y = luminance(p, {65535, 0});
      EXPECT_NEAR(y[0], 1.0, 1e-4);
      EXPECT_NEAR(y[1],
                  mkprofile::labToXYZ(b->options.conditions.ink[3]).Y /
                      mkprofile::labToXYZ(b->options.conditions.paper).Y,
                  0.01);

      LcmsProfile lcms(cmsOpenProfileFromMem(b->bytes.data(), cmsUInt32Number(b->bytes.size())));
      ASSERT_NE(lcms.h, nullptr);
      std::vector<uint16_t> ramp, neutral;
      for (uint32_t v = 0; v <= 65535; v += 257) ramp.push_back(uint16_t(v));
      const bool lab = std::string(pcs) == "lab";
      for (uint32_t v = 0; v <= 65535; v += 257) {
        if (lab)
          neutral.insert(neutral.end(), {uint16_t(v), 32896, 32896});
        else
          neutral.insert(neutral.end(), {uint16_t(v * 31595 / 65535), uint16_t(v / 2),
                                         uint16_t(v * 27030 / 65535)});
      }
      const Pcs side = lab ? Pcs::Lab4 : Pcs::XYZ;
      reportComparison(std::string("gray press ") + pcs + " A2B",
                       compareWithLcms(p, lcms.h, 0, 1, side, ramp), 2);
      // Through the inverted curve, as for every tone-curve profile.
      reportComparison(std::string("gray press ") + pcs + " B2A",
                       compareWithLcms(p, lcms.h, 1, 1, side, neutral), 32);
    }
  }
}

// The tables of a gray press (lut16, lut8, version 4) hold what its curve
// holds: the same dot gain through A2B, and B2A returns device values.
TEST(MkprofileGray, TablesHoldWhatTheCurveHolds) {
  for (const char* lut : {"16", "8", "v4"}) {
    SCOPED_TRACE(std::string("--lut ") + lut);
    std::unique_ptr<Built> b =
        build({"--space", "gray", "--dot-gain", "15", "--a2b", "0,1,2", "--b2a", "0,1,2", "--lut",
               lut, "--a2b-grid", "65", "--b2a-grid", "33"});
    csICCProfile& p = b->profile;
    EXPECT_TRUE(p.isValid());
    csICCProfileConverter a2b(&p, 0, 1, 0), b2a(&p, 1, 1, 0);
    ASSERT_EQ(a2b.prepare(), 0);
    ASSERT_EQ(b2a.prepare(), 0);
    EXPECT_FALSE(a2b.usesGrayTRC());
    EXPECT_EQ(a2b.numInputChannels(), 1);
    EXPECT_EQ(b2a.numOutputChannels(), 1);
    EXPECT_NEAR(dotGainAtHalf(p), 0.15, std::string(lut) == "8" ? 0.01 : 0.002);
    int worst = 0;
    for (uint32_t v = 2048; v <= 65535; v += 2048) {
      uint16_t device = uint16_t(v), lab[3], back;
      a2b.convert(&device, lab, 1, 0, 0);
      b2a.convert(lab, &back, 1, 0, 0);
      worst = std::max(worst, std::abs(int(back) - int(v)));
    }
    EXPECT_LE(worst, std::string(lut) == "8" ? 700 : 150) << "device -> Lab -> device";
  }
}

// A version 4 profile of a model gives the lut16 profile's colours: its
// tables are the lut16 grids behind curves that re-encode the connection
// space, both ways.
TEST(MkprofileVersion4, SameColoursAsTheLut16Profile) {
  const std::vector<std::string> shape = {"--a2b-grid", "9",     "--b2a-grid", "9",       "--a2b",
                                          "0,1=0",      "--b2a", "1",          "--model", "Press"};
  std::vector<std::string> v4args = shape;
  v4args.insert(v4args.end(), {"--lut", "v4"});
  std::unique_ptr<Built> v2 = build(shape), v4 = build(v4args);
  csICCProfile& p = v4->profile;
  EXPECT_EQ(p.isValid(), v2->profile.isValid());  // not all tables written: both lack some
  EXPECT_EQ(p.header().majorVersion(), 4);
  auto sigOf = [](const char* s) { return readSig(reinterpret_cast<const uint8_t*>(s)); };
  for (const char* sig : {"A2B0", "A2B1", "B2A1", "gamt"}) {
    const auto* t = dynamic_cast<const csICCmABTag*>(p.tagTable().findTag(sigOf(sig)));
    ASSERT_NE(t, nullptr) << sig;
    EXPECT_TRUE(t->isValid()) << sig;
    EXPECT_EQ(t->isAToB(), sig[0] == 'A') << sig;
    EXPECT_EQ(t->bytesPerEntry(), 2u);
  }
  for (const char* sig : {"desc", "cprt", "dmdd"}) {
    const csICCTag* t = p.tagTable().findTag(sigOf(sig));
    ASSERT_NE(t, nullptr) << sig;
    EXPECT_NE(dynamic_cast<const csICCmlucTag*>(t), nullptr) << sig;
  }

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> any(0, 65535);
  for (int dir : {0, 1}) {
    SCOPED_TRACE(dir == 0 ? "A2B" : "B2A");
    csICCProfileConverter a(&v2->profile, dir, 1, 0), b(&p, dir, 1, 0);
    ASSERT_EQ(a.prepare(), 0);
    ASSERT_EQ(b.prepare(), 0);
    const unsigned nIn = unsigned(a.numInputChannels()), nOut = unsigned(a.numOutputChannels());
    std::vector<uint16_t> in(2000 * nIn);
    for (auto& v : in) v = uint16_t(any(rng));
    std::vector<uint16_t> ia = in, ib = in, oa(2000 * nOut), ob(2000 * nOut);
    a.convert(ia.data(), oa.data(), 2000, 0, 0);
    b.convert(ib.data(), ob.data(), 2000, 0, 0);
    int worst = 0;
    for (size_t i = 0; i < oa.size(); ++i) worst = std::max(worst, std::abs(oa[i] - ob[i]));
    // The two re-encodings round once each way (and a 9-point B2A grid is
    // steep: one code of input can be a few of output).
    EXPECT_LE(worst, dir == 0 ? 1 : 24);
    std::printf("[ version 4 against lut16 ] %s largest difference %d\n", dir ? "B2A" : "A2B",
                worst);
  }
  LcmsProfile lcms(cmsOpenProfileFromMem(v4->bytes.data(), cmsUInt32Number(v4->bytes.size())));
  ASSERT_NE(lcms.h, nullptr);
  std::vector<uint16_t> slice;
  for (uint32_t m = 0; m <= 65535; m += 8191)
    for (uint32_t y = 0; y <= 65535; y += 8191)
      for (uint32_t k = 0; k <= 65535; k += 8191)
        slice.insert(slice.end(), {0, uint16_t(m), uint16_t(y), uint16_t(k)});
  reportComparison("mkprofile version 4 CMYK A2B, C = 0",
                   compareWithLcms(p, lcms.h, 0, 1, Pcs::Lab4, slice), 2);
}

}  // namespace
