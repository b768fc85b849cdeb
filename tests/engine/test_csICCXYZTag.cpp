/*
 * Checks the XYZ tag class against blocks built in memory and against tags read from packaged ICC
 * profiles. The tests cover index checks on every getter and setter, fixed-point encoding by the
 * setters, the constructors that repeat one triple, and agreement with Little CMS. Each test reads
 * log entries through the shared log helpers; SetUp clears the log first, so a test counts only
 * the entries its own calls make.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCXYZTag.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An "XYZ " block of `size` bytes whose triples are (i + 0.25, i + 0.5, i + 0.75).
Bytes xyzBlock(size_t size) {
  // Filler bytes are 0xEE, so the tail after the last whole triple is not zero.
  Bytes b(size, 0xEE);
  const uint8_t head[8] = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0};
  // At most the 8-byte header is copied; a 4-byte block gets only the type field, and an empty one
  // gets nothing.
  if (size) std::memcpy(b.data(), head, std::min<size_t>(8, size));
  // Only whole 12-byte triples after the header are written, so a 26-byte block holds one triple
  // (8 + 12 = 20 fits, 32 does not) and 6 filler bytes.
  for (size_t i = 0; 8 + 12 * i + 12 <= size; ++i)
    writeXYZNumber(b.data() + 8 + 12 * i, i + 0.25f, i + 0.5f, i + 0.75f);
  return b;
}

class XYZTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
};

// The index passed equals the triple count, which is the first index out of range; with zero
// triples even index 0 is refused.
TEST_F(XYZTag, EveryAccessorChecksTheIndexAgainstTheBlock) {
  using Access = std::function<double(csICCXYZTag&, uint32_t)>;
  // Each entry pairs one accessor with the value it returns on refusal and its log text.
  struct Accessor {
    const char* name;
    Access call;
    double failure;    // result when refused
    const char* text;  // log text, %u %u = index and count
  } accessors[] = {
      {"getXYZ",
       [](csICCXYZTag& t, uint32_t i) {
         float x, y, z;
         return t.getXYZ(x, y, z, i);
       },
       -1, "tried to get XYZ number %u of %u"},
      {"getXYZ record",
       [](csICCXYZTag& t, uint32_t i) {
         csVector3 v;
         return t.getXYZ(v, i);
       },
       -1, "tried to get XYZ number %u of %u"},
      {"getXYZRaw",
       [](csICCXYZTag& t, uint32_t i) {
         int32_t x, y, z;
         return t.getXYZRaw(x, y, z, i);
       },
       -1, "tried to get XYZ number %u of %u"},
      {"getX", [](csICCXYZTag& t, uint32_t i) { return t.getX(i); }, 0,
       "tried to get X of XYZ number %u of %u"},
      {"getY", [](csICCXYZTag& t, uint32_t i) { return t.getY(i); }, 0,
       "tried to get Y of XYZ number %u of %u"},
      {"getZRaw", [](csICCXYZTag& t, uint32_t i) { return t.getZRaw(i); }, 0,
       "tried to get Z of XYZ number %u of %u"},
      {"setXYZ", [](csICCXYZTag& t, uint32_t i) { return t.setXYZ(1, 2, 3, i); }, -1,
       "tried to set XYZ number %u of %u"},
      {"setXYZ record",
       [](csICCXYZTag& t, uint32_t i) {
         return t.setXYZ(csVector3{1, 2, 3}, i);
       },
       -1, "tried to set XYZ number %u of %u"},
      {"setXYZRaw", [](csICCXYZTag& t, uint32_t i) { return t.setXYZRaw(1, 2, 3, i); }, -1,
       "tried to set XYZ number %u of %u"},
      {"setY", [](csICCXYZTag& t, uint32_t i) { return t.setY(1, i); }, -1,
       "tried to set Y of XYZ number %u of %u"},
      {"setZRaw", [](csICCXYZTag& t, uint32_t i) { return t.setZRaw(1, i); }, -1,
       "tried to set Z of XYZ number %u of %u"},
  };
  // Expected triples are (bytes - 8) / 12 rounded down: 19 and 8 bytes hold none, 26 holds one.
  struct Size {
    size_t bytes;
    uint32_t triples;
  } sizes[] = {{20, 1}, {32, 2}, {26, 1}, {19, 0}, {8, 0}, {4, 0}, {0, 0}};

  for (const Size& s : sizes) {
    SCOPED_TRACE("block of " + std::to_string(s.bytes) + " bytes");
    const Bytes block = xyzBlock(s.bytes);
    // Blocks shorter than the 4-byte type field are not handed to the factory; they go to the
    // constructor with no data.
    std::unique_ptr<csICCTag> tag(
        s.bytes >= 4 ? tagFactory(makeSig("wtpt"), uint32_t(block.size()), block.data())
                     : new csICCXYZTag(makeSig("wtpt"), 0, nullptr));
    auto* xyz = dynamic_cast<csICCXYZTag*>(tag.get());
    ASSERT_NE(xyz, nullptr);
    EXPECT_EQ(xyz->numberOfXYZ(), s.triples);
    for (uint32_t i = 0; i < s.triples; ++i) {
      float x, y, z;
      ASSERT_EQ(xyz->getXYZ(x, y, z, i), 0);
      EXPECT_EQ(x, i + 0.25f);
      EXPECT_EQ(y, i + 0.5f);
      EXPECT_EQ(z, i + 0.75f);
    }
    // Snapshot taken so that refused setters can be shown to leave every byte as it was.
    const Bytes before(xyz->data(), xyz->data() + xyz->size());
    for (const Accessor& a : accessors) {
      SCOPED_TRACE(a.name);
      clearLog();
      // Every accessor must write exactly one error entry with the shared title.
      EXPECT_EQ(a.call(*xyz, s.triples), a.failure);
      ASSERT_EQ(logCount(), 1u);
      EXPECT_EQ(logLevel(0), LOG_ERROR);
      EXPECT_STREQ(logTitle(0), "index out of bounds");
      char text[80];
      // Both format arguments are the count, because the index tried is the count itself.
      std::snprintf(text, sizeof text, a.text, s.triples, s.triples);
      EXPECT_STREQ(logText(0), text);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), xyz->data())) << "block untouched";
    EXPECT_EQ(xyz->size(), block.size());
  }
}

TEST_F(XYZTag, SettersEncodeInPlace) {
  const Bytes block = xyzBlock(32);
  csICCXYZTag xyz(makeSig("rXYZ"), uint32_t(block.size()), block.data());
  ASSERT_EQ(xyz.setX(0.9642f, 0), 0);
  // 0.9642 × 65536 is about 63189.8, rounded to 63190 = 0xF6D6, stored big-endian in the last four
  // bytes of X; truncation would have given 0xF6D5.
  const uint8_t d50x[4] = {0x00, 0x00, 0xF6, 0xD6};
  EXPECT_EQ(std::memcmp(xyz.data() + 8, d50x, 4), 0);
  EXPECT_EQ(xyz.getX(0), 0.964202880859375f);
  EXPECT_EQ(xyz.getXRaw(0), 0xF6D6);

  // -65536 is -1.0 in 16.16 fixed point, read back through getY below.
  ASSERT_EQ(xyz.setXYZRaw(int32_t(0x80000000u), -65536, 0x7FFFFFFF, 1), 0);
  int32_t x, y, z;
  ASSERT_EQ(xyz.getXYZRaw(x, y, z, 1), 0);
  EXPECT_EQ(x, int32_t(0x80000001u)) << "the most negative pattern reads back one higher";
  EXPECT_EQ(y, -65536);
  EXPECT_EQ(xyz.getY(1), -1.0f);
  EXPECT_EQ(z, 0x7FFFFFFF);

  // 40000 and -40000 lie beyond the 16.16 range, so they clamp to the largest value and to the
  // symmetric minimum 0x80000001.
  ASSERT_EQ(xyz.setXYZ(csVector3{40000.0f, -40000.0f, 0.5f}, 1), 0);
  EXPECT_EQ(xyz.getXRaw(1), 0x7FFFFFFF) << "saturated";
  EXPECT_EQ(xyz.getYRaw(1), int32_t(0x80000001u));
  EXPECT_EQ(xyz.getZ(1), 0.5f);
  EXPECT_EQ(xyz.getZ(0), 0.75f) << "the other triple is left alone";
  EXPECT_EQ(xyz.size(), 32u);
}

TEST_F(XYZTag, ConstructorsRepeatOneTriple) {
  // The raw triple is what the float triple encodes to, so all three constructors must give
  // identical bytes.
  const int32_t raw[3] = {0xF6D6, 0x10000, 0xD32D};
  csICCXYZTag fromFloats(makeSig("wtpt"), 0.9642f, 1.0f, 0.8249f, 3);
  csICCXYZTag fromRecord(makeSig("wtpt"), csVector3{0.9642f, 1.0f, 0.8249f}, 3);
  csICCXYZTag fromRaw(makeSig("wtpt"), raw, 3);
  for (const csICCXYZTag* t : {&fromFloats, &fromRecord, &fromRaw}) {
    // 8-byte header plus three 12-byte triples makes 44.
    ASSERT_EQ(t->size(), 44u);
    EXPECT_EQ(std::memcmp(t->data(), "XYZ \0\0\0\0", 8), 0);
    EXPECT_EQ(t->numberOfXYZ(), 3u);
    EXPECT_EQ(t->signature(), makeSig("wtpt"));
    for (uint32_t i = 0; i < 3; ++i) {
      int32_t x, y, z;
      ASSERT_EQ(t->getXYZRaw(x, y, z, i), 0);
      EXPECT_EQ(x, raw[0]);
      EXPECT_EQ(y, raw[1]);
      EXPECT_EQ(z, raw[2]);
    }
  }
  EXPECT_EQ(logCount(), 0u);

  csICCXYZTag none(makeSig("bkpt"), 0.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(none.size(), 8u);
  EXPECT_EQ(none.numberOfXYZ(), 0u);

  // A null raw pointer with a nonzero count yields an empty tag and one fatal entry.
  csICCXYZTag nullRaw(makeSig("bkpt"), static_cast<const int32_t*>(nullptr), 1);
  EXPECT_EQ(nullRaw.size(), 0u);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_FATAL);

  // A count whose block would not fit 32 bits is refused, not wrapped.
  clearLog();
  // 0x20000000 triples would need 0x20000000 × 12 + 8 bytes, more than 32 bits hold.
  csICCXYZTag huge(makeSig("bkpt"), 1.0f, 1.0f, 1.0f, 0x20000000u);
  EXPECT_EQ(huge.size(), 0u);
  EXPECT_EQ(huge.numberOfXYZ(), 0u);
  EXPECT_EQ(logCount(), 1u);
}

// Little CMS 2 decodes the same white points and colorants.
TEST_F(XYZTag, AgreesWithLittleCmsOnPackagedProfiles) {
  const char* profiles[] = {
      "sRGB.icc",
      "ghostscript/srgb.icc",
      "ghostscript/a98.icc",
      "ghostscript/rommrgb.icc",
      "ghostscript/esrgb.icc",
      "ghostscript/default_cmyk.icc",
      "colord/sRGB.icc",
      "colord/AdobeRGB1998.icc",
      "colord/ProPhotoRGB.icc",
      "colord/Rec709.icc",
      "LStar-RGB.icc",
      "Gray.icc",
  };
  // Tags that are absent, or not of type "XYZ ", are skipped below.
  const cmsTagSignature sigs[] = {cmsSigMediaWhitePointTag, cmsSigMediaBlackPointTag,
                                  cmsSigRedColorantTag,     cmsSigGreenColorantTag,
                                  cmsSigBlueColorantTag,    cmsSigLuminanceTag};
  int compared = 0;
  double worst = 0;
  for (const char* name : profiles) {
    const std::string path = testsupport::systemProfile(name);
    // A profile that is not installed is skipped.
    if (path.empty()) continue;
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(h, nullptr) << path;
    for (cmsTagSignature sig : sigs) {
      if (!cmsIsTag(h, sig)) continue;
      // With a null buffer the call returns the tag's size, used to size the buffer for the second
      // call.
      const cmsUInt32Number size = cmsReadRawTag(h, sig, nullptr, 0);
      Bytes raw(size);
      ASSERT_EQ(cmsReadRawTag(h, sig, raw.data(), size), size);
      if (size < 4 || std::memcmp(raw.data(), "XYZ ", 4) != 0) continue;
      SCOPED_TRACE(std::string(name) + " tag " + std::to_string(sig));
      const cmsCIEXYZ* lcms = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, sig));
      ASSERT_NE(lcms, nullptr);
      // Every tag is passed with the "wtpt" signature; the factory must still return the XYZ class
      // for an "XYZ " block.
      std::unique_ptr<csICCTag> tag(tagFactory(makeSig("wtpt"), size, raw.data()));
      auto* ours = dynamic_cast<csICCXYZTag*>(tag.get());
      ASSERT_NE(ours, nullptr);
      ASSERT_GE(ours->numberOfXYZ(), 1u);
      csVector3 v;
      int32_t x, y, z;
      ASSERT_EQ(ours->getXYZ(v, 0), 0);
      ASSERT_EQ(ours->getXYZRaw(x, y, z, 0), 0);
      // Raw values are exact; floats are the raw values rounded to 24 bits.
      EXPECT_EQ(x, std::lround(lcms->X * 65536));
      EXPECT_EQ(y, std::lround(lcms->Y * 65536));
      EXPECT_EQ(z, std::lround(lcms->Z * 65536));
      // Each float component must lie within 1e-6 of the Little CMS value; the largest gap is
      // printed at the end.
      for (double d : {v.x - lcms->X, v.y - lcms->Y, v.z - lcms->Z}) {
        worst = std::max(worst, std::fabs(d));
        EXPECT_LE(std::fabs(d), 1e-6);
      }
      ++compared;
    }
    cmsCloseProfile(h);
  }
  // Skipped rather than passed when no installed profile supplied a tag.
  if (compared == 0) GTEST_SKIP() << "no packaged profiles installed";
  RecordProperty("compared", compared);
  std::printf("compared %d XYZ tags, largest float difference %.3g\n", compared, worst);
}

}  // namespace
