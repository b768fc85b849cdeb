#pragma once
// Profile files for the loading and General tab tests, assembled with the
// engine's own profile and tag classes and written to a folder of the test.

#include "LutBlocks.h"
#include "ProfileBytes.h"

#include "csICCProfile.h"
#include "csICCTag.h"
#include "csICCdescTag.h"
#include "csICCtextTag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

using testsupport::Bytes;

// A smooth device -> Lab table of nIn inputs (lut16, g grid points); `seed`
// shifts its values so that two tables built with different seeds differ.
inline Bytes a2bBlock(unsigned nIn, unsigned g = 5, double seed = 0.0, bool lut16 = true) {
  return testsupport::lutBlock(lut16, nIn, 3, g,
                               [nIn, seed](const std::vector<double>& x, unsigned o) {
                                 double ink = 0;
                                 for (unsigned i = 0; i < nIn; ++i) ink += x[i];
                                 ink /= nIn;
                                 if (o == 0) return 1.0 - 0.9 * ink - seed * 0.01;
                                 return 0.5 + 0.2 * (x[o % nIn] - x[(o + 1) % nIn]) + seed * 0.001;
                               });
}

// A Lab -> device table of nOut outputs (lut8 or lut16, g grid points).
inline Bytes b2aBlock(unsigned nOut, unsigned g = 5, double seed = 0.0, bool lut16 = true) {
  return testsupport::lutBlock(lut16, 3, nOut, g, [seed](const std::vector<double>& x, unsigned o) {
    return std::min(1.0, (1.0 - x[0]) * (0.8 + 0.05 * o) + seed * 0.01);
  });
}

struct Tag {
  std::string signature;
  Bytes data;
};

// A whole profile image: header of the given class, device space and PCS, the
// tags in order. Built with csICCProfile::addTag and writeToMemory.
inline QByteArray profileImage(const std::vector<Tag>& tags, const char (&cls)[5] = "prtr",
                               const char (&space)[5] = "CMYK", const char (&pcs)[5] = "Lab ") {
  csICCProfile profile;
  profile.header().setDeviceClass(makeSig(cls));
  profile.header().setColorSpace(makeSig(space));
  profile.header().setPcs(makeSig(pcs));
  for (const Tag& t : tags) {
    std::unique_ptr<csICCTag> tag(
        tagFactory(readSig(reinterpret_cast<const uint8_t*>(t.signature.data())),
                   uint32_t(t.data.size()), t.data.data()));
    if (!tag || profile.tagTable().addTag(tag.get()) != 0) return QByteArray();
  }
  uint8_t* block = nullptr;
  uint32_t size = 0;
  if (profile.writeToMemory(&block, &size) != 0) return QByteArray();
  QByteArray bytes(reinterpret_cast<const char*>(block), int(size));
  std::free(block);
  return bytes;
}

inline Bytes descBlock(const char* text) {
  csICCdescTag tag(text);
  return Bytes(tag.data(), tag.data() + tag.size());
}

inline Bytes textBlock(const char* text) {
  csICCtextTag tag(text);
  return Bytes(tag.data(), tag.data() + tag.size());
}

// A desc block laid out by hand: the ASCII part (count n, `ascii` padded with
// zeros to n bytes), the Unicode units and the ScriptCode part.
inline Bytes rawDescBlock(uint32_t asciiCount, const std::string& ascii,
                          const std::vector<uint16_t>& unicode, uint16_t scriptCode,
                          uint8_t scriptCount, const Bytes& scriptBytes) {
  const size_t n = asciiCount, m = unicode.size();
  Bytes b(90 + n + 2 * m, 0);
  testsupport::putText(b, 0, "desc");
  testsupport::putU32(b, 8, uint32_t(n));
  for (size_t i = 0; i < ascii.size() && i < n; ++i) b[12 + i] = uint8_t(ascii[i]);
  testsupport::putU32(b, 16 + n, uint32_t(m));
  for (size_t i = 0; i < m; ++i) testsupport::putU16(b, 20 + n + 2 * i, unicode[i]);
  testsupport::putU16(b, 20 + n + 2 * m, scriptCode);
  b[22 + n + 2 * m] = scriptCount;
  for (size_t i = 0; i < scriptBytes.size() && i < 67; ++i) b[23 + n + 2 * m + i] = scriptBytes[i];
  return b;
}

// An mluc block with one record per (language, country, text) entry.
struct MlucRecord {
  std::string language, country;
  std::u16string text;
};
inline Bytes mlucBlock(const std::vector<MlucRecord>& records) {
  const size_t r = records.size();
  Bytes b(16 + 12 * r, 0);
  testsupport::putText(b, 0, "mluc");
  testsupport::putU32(b, 8, uint32_t(r));
  testsupport::putU32(b, 12, 12);
  for (size_t i = 0; i < r; ++i) {
    const size_t at = b.size();
    for (char16_t u : records[i].text) {
      b.resize(b.size() + 2);
      testsupport::putU16(b, b.size() - 2, uint16_t(u));
    }
    testsupport::putText(b, 16 + 12 * i, records[i].language + records[i].country);
    testsupport::putU32(b, 20 + 12 * i, uint32_t(2 * records[i].text.size()));
    testsupport::putU32(b, 24 + 12 * i, uint32_t(at));
  }
  return b;
}

// A usable CMYK printer profile: A2B0..2 and B2A0..2 (one table shared by all
// intents in each direction), desc and the given extra tags.
inline std::vector<Tag> cmykTags(const char* name = "Fixture CMYK") {
  const Bytes a2b = a2bBlock(4), b2a = b2aBlock(4);
  return {{"desc", descBlock(name)},
          {"A2B0", a2b},
          {"A2B1", a2b},
          {"A2B2", a2b},
          {"B2A0", b2a},
          {"B2A1", b2a},
          {"B2A2", b2a}};
}

inline QString writeFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
  return path;
}

}  // namespace fixtures
