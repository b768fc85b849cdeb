// The mluc and para tags of the version 4 profiles that Debian packages
// install (colord-data, libgs-common), read by our tag classes from the raw
// tag bytes and compared with what Little CMS makes of the same tags.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <dirent.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCTag.h"
#include "csICCmlucTag.h"
#include "csICCparaTag.h"

namespace {

// Every profile file under `dir`, subfolders included.
void collectProfiles(const std::string& dir, std::vector<std::string>* paths) {
  // Reads the folder with opendir and returns quietly if it cannot be opened. Each entry that
  // testsupport::fileExists does not report is treated as a folder and searched in turn, and one
  // that opendir refuses adds nothing.
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Without this skip the walk would descend into the same folder and its parent again and
    // again.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (testsupport::fileExists(path)) {
      // Matching is exact and case-sensitive, so files ending in ".ICC" or ".ICM" are left out.
      // The length test keeps a bare ".icc" from counting.
      if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".icc") == 0 ||
                              name.compare(name.size() - 4, 4, ".icm") == 0))
        paths->push_back(path);
    } else {
      collectProfiles(path, paths);
    }
  }
  closedir(d);
}

// Writes the Little CMS signature out with the engine's writeU32 and reads it back with readSig.
// The result is what readSig would give for those four bytes in a tag block.
icSig toSig(cmsTagSignature sig) {
  uint8_t b[4];
  writeU32(b, static_cast<uint32_t>(sig));
  return readSig(b);
}

// The high byte comes first: 0x656E gives "en". Both mluc lookups in Little CMS take the code in
// this two-character form.
std::string codeText(uint16_t code) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// These counters run across all profiles and feed the closing summary. worstPara is the largest
// code-value difference seen in any para tag.
struct Totals {
  int profiles = 0, mlucTags = 0, records = 0, paraTags = 0, worstPara = 0;
};

void compareMluc(const csICCmlucTag& tag, cmsMLU* mlu, Totals* totals) {
  ASSERT_NE(mlu, nullptr);
  for (uint32_t i = 0; i < tag.numberOfRecords(); ++i) {
    const uint16_t language = tag.languageCode(i), country = tag.countryCode(i);
    // Duplicate language and country pairs are skipped. Only the record indexOf returns is
    // compared, and a later duplicate gets an earlier index back.
    if (tag.indexOf(language, country) != i) continue;  // Little CMS answers the first one
    const std::string lang = codeText(language), cntry = codeText(country);
    SCOPED_TRACE(lang + "_" + cntry);
    const uint8_t* units = tag.nameData(i);
    ASSERT_NE(units, nullptr);
    // nameLength is in bytes at two bytes per UTF-16 unit, so 24 bytes give 12 units.
    const uint32_t count = tag.nameLength(i) / 2;

    // The extra element holds the terminating zero Little CMS writes. The size passed to
    // cmsMLUgetWide is in bytes, not elements.
    std::vector<wchar_t> wide(count + 1);
    cmsMLUgetWide(mlu, lang.c_str(), cntry.c_str(), wide.data(),
                  static_cast<cmsUInt32Number>(wide.size() * sizeof(wchar_t)));
    std::string ours, theirs;
    bool ascii = true;
    for (uint32_t k = 0; k < count; ++k) {
      const uint16_t unit = readU16(units + 2 * k);
      // The comparison comes before the zero test, so a zero unit inside our name must also be
      // zero on Little CMS's side.
      ASSERT_EQ(static_cast<uint32_t>(wide[k]), unit) << "unit " << k;
      if (unit == 0) break;
      ascii = ascii && unit < 0x80;
      ours += static_cast<char>(unit);
    }
    // The ASCII string is compared only when every unit up to the first zero was below 0x80, so
    // each char in ours is the unit itself.
    if (ascii) {
      std::vector<char> buf(count + 1);
      cmsMLUgetASCII(mlu, lang.c_str(), cntry.c_str(), buf.data(),
                     static_cast<cmsUInt32Number>(buf.size()));
      // Taking buf.data() as a C string stops at the first zero, as ours does.
      theirs = buf.data();
      EXPECT_EQ(ours, theirs);
    }
    ++totals->records;
  }
}

void comparePara(csICCparaTag& tag, const cmsToneCurve* curve, Totals* totals) {
  ASSERT_NE(curve, nullptr);
  ASSERT_TRUE(tag.isUsable());
  std::vector<uint16_t> in(65536), out(65536);
  for (uint32_t i = 0; i < 65536; ++i) in[i] = static_cast<uint16_t>(i);
  // Every one of the 65536 16-bit inputs goes through our curve in one call, and 0 means it
  // succeeded.
  ASSERT_EQ(tag.evaluate(in.data(), out.data(), 65536), 0);
  int worst = 0;
  for (uint32_t i = 0; i < 65536; ++i) {
    // Code i maps to i / 65535, so 32768 becomes about 0.500008.
    double y = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(i / 65535.0));
    y = y < 0 ? 0 : (y > 1 ? 1 : y);
    // The reference value is clamped to [0,1] and rounded half up, so 0.5 gives floor(32767.5 +
    // 0.5) = 32768. Only the largest absolute difference is kept.
    worst = std::max(worst, std::abs(int(out[i]) - int(std::floor(y * 65535 + 0.5))));
  }
  EXPECT_LE(worst, 1);
  totals->worstPara = std::max(totals->worstPara, worst);
  ++totals->paraTags;
}

TEST(PackagedV4Tags, MlucAndParaTagsReadAsLittleCmsReadsThem) {
  std::vector<std::string> paths;
  collectProfiles("/usr/share/color/icc", &paths);
  if (paths.empty()) GTEST_SKIP() << "no packaged profiles are installed";
  Totals totals;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Files Little CMS cannot open are skipped, as are those with an encoded header version below
    // major version 4.
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile) continue;  // not every file there is a profile Little CMS reads
    if (cmsGetEncodedICCversion(profile) < 0x04000000) {
      cmsCloseProfile(profile);
      continue;
    }
    ++totals.profiles;
    const cmsInt32Number count = cmsGetTagCount(profile);
    for (cmsInt32Number t = 0; t < count; ++t) {
      const cmsTagSignature sig = cmsGetTagSignature(profile, t);
      // A null buffer asks only for the tag's size. The second call must then copy exactly that
      // many bytes.
      const cmsUInt32Number size = cmsReadRawTag(profile, sig, nullptr, 0);
      std::vector<uint8_t> raw(size);
      ASSERT_EQ(cmsReadRawTag(profile, sig, raw.data(), size), size);
      // A block under 4 bytes has no type signature to read.
      if (size < 4) continue;
      const icSig type = readSig(raw.data());
      if (type != makeSig("mluc") && type != makeSig("para")) continue;
      SCOPED_TRACE(SigText(toSig(sig)).text);

      // The log is cleared here so the warning check below sees only what parsing this tag
      // reported.
      clearLog();
      std::unique_ptr<csICCTag> tag(tagFactory(toSig(sig), size, raw.data()));
      ASSERT_NE(tag, nullptr);
      // Any warning from the factory fails the test, and the log text is printed with it.
      EXPECT_FALSE((testsupport::countAtLeast(LOG_WARNING) > 0)) << testsupport::logAsText();
      if (type == makeSig("mluc")) {
        auto* mluc = dynamic_cast<csICCmlucTag*>(tag.get());
        ASSERT_NE(mluc, nullptr);
        // The checking constructor accepts the same bytes.
        csICCmlucTag checked(raw.data(), size);
        EXPECT_GT(checked.size(), 0u);
        // The checking constructor may take fewer bytes than the raw block but never more, and it
        // must accept at least some.
        EXPECT_LE(checked.size(), size);
        // cmsReadTag returns Little CMS's own object for the tag. It is not freed here and is
        // released with cmsCloseProfile.
        compareMluc(*mluc, static_cast<cmsMLU*>(cmsReadTag(profile, sig)), &totals);
        ++totals.mlucTags;
      } else {
        auto* para = dynamic_cast<csICCparaTag*>(tag.get());
        ASSERT_NE(para, nullptr);
        comparePara(*para, static_cast<const cmsToneCurve*>(cmsReadTag(profile, sig)), &totals);
      }
    }
    cmsCloseProfile(profile);
  }
  // The log is cleared again so the next test starts with an empty one.
  clearLog();
  // At least one tag of each type must have been compared. A system with v4 profiles but no mluc
  // or para tags would otherwise pass.
  EXPECT_GT(totals.mlucTags, 0);
  EXPECT_GT(totals.paraTags, 0);
  std::printf(
      "[ lcms2 ] %d v4 profiles: %d mluc tags with %d records agree; %d para tags, "
      "largest forward difference %d code values\n",
      totals.profiles, totals.mlucTags, totals.records, totals.paraTags, totals.worstPara);
}

// The same profiles through the engine's own loader: the tag table holds our
// classes for these types, the curves are usable, and a written profile
// carries every such tag's bytes unchanged.
TEST(PackagedV4Tags, ProfilesLoadAndWriteBackTheirMlucAndParaTags) {
  std::vector<std::string> paths;
  collectProfiles("/usr/share/color/icc", &paths);
  if (paths.empty()) GTEST_SKIP() << "no packaged profiles are installed";
  int checked = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    clearLog();
    csICCProfile profile;
    // setProfile returns 0 on success. The file is closed straight after, and later checks use
    // only the profile object.
    const int loaded = profile.setProfile(file);
    std::fclose(file);
    if (loaded != 0) continue;  // other readers' business
    bool relevant = false;
    const csICCTagTable& table = profile.tagTable();
    for (int i = 0; i < table.numberOfTags(); ++i) {
      const csICCTag* tag = table.tagAt(i);
      // A tag under 4 bytes has no type signature, so it is skipped.
      if (tag->size() < 4) continue;
      if (tag->typeSignature() == makeSig("para")) {
        const auto* para = dynamic_cast<const csICCparaTag*>(tag);
        ASSERT_NE(para, nullptr);
        EXPECT_TRUE(para->isUsable());
        relevant = true;
      } else if (tag->typeSignature() == makeSig("mluc")) {
        ASSERT_NE(dynamic_cast<const csICCmlucTag*>(tag), nullptr);
        relevant = true;
      }
    }
    // Profiles with neither type are not written back.
    if (!relevant) continue;
    EXPECT_EQ(testsupport::countAtLeastBesidesKnownDefects(LOG_WARNING), 0u)
        << testsupport::logAsText();

    uint8_t* written = nullptr;
    uint32_t size = 0;
    // writeToMemory allocates the buffer, which is released with std::free once the copy has been
    // parsed.
    ASSERT_EQ(profile.writeToMemory(&written, &size), 0);
    csICCProfile again;
    ASSERT_EQ(again.setProfile(written, size), 0);
    std::free(written);
    // Tags are matched by index, so the written profile must keep the tag order. Every tag is
    // compared, not only mluc and para.
    for (int i = 0; i < table.numberOfTags(); ++i) {
      const csICCTag* tag = table.tagAt(i);
      const csICCTag* copy = again.tagTable().tagAt(i);
      ASSERT_NE(copy, nullptr);
      ASSERT_EQ(copy->size(), tag->size());
      EXPECT_EQ(std::memcmp(copy->data(), tag->data(), tag->size()), 0);
    }
    ++checked;
  }
  clearLog();
  // More than 20 profiles must have passed. A system with only a few relevant profiles fails here
  // rather than being skipped.
  EXPECT_GT(checked, 20);
}

}  // namespace
