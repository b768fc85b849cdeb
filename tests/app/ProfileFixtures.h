#pragma once
// Profile files for the loading and General tab tests, assembled with the
// engine's own profile and tag classes and written to a folder of the test.

#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "TextBlocks.h"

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

using testsupport::mlucBlock;
using testsupport::MlucRecord;
using testsupport::rawDescBlock;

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
