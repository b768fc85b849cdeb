#ifndef GAMUTRY_TESTS_TAGSAMPLES_H
#define GAMUTRY_TESTS_TAGSAMPLES_H

// A profile with a tag of every type the tag list decodes, for the tag
// inventory, the Tags tab and gamutry-report --tags: an RGB display (class
// mntr, Lab connection space) with tables of all four kinds, matrix/TRC tags
// with a parametric, a gamma and a table curve, texts of each kind, a profile
// sequence and its identifiers, and a type kept as bytes (sf32).

#include <cmath>
#include <string>
#include <vector>

#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "TextBlocks.h"
#include "csICCpsidTag.h"

namespace testsupport {

// sRGB's parametric curve (type 3).
inline const std::vector<double>& srgbParameters() {
  static const std::vector<double> p{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return p;
}

inline Bytes sf32Block(const std::vector<double>& values) {
  Bytes b(8 + 4 * values.size(), 0);
  putText(b, 0, "sf32");
  for (size_t i = 0; i < values.size(); ++i)
    putU32(b, 8 + 4 * i, uint32_t(int32_t(std::lround(values[i] * 65536))));
  return b;
}

// A pseq block of two descriptions: the first names its profiles with desc
// blocks, the second with mluc blocks.
inline Bytes pseqBlock() {
  Bytes b(12, 0);
  putText(b, 0, "pseq");
  putU32(b, 8, 2);
  auto fixed = [&b](const char* maker, const char* model, uint32_t attributes, const char* tech) {
    const size_t at = b.size();
    b.resize(at + 20, 0);
    putText(b, at, maker);
    putText(b, at + 4, model);
    putU32(b, at + 12, attributes);
    putText(b, at + 16, tech);
  };
  auto append = [&b](const Bytes& block) { b.insert(b.end(), block.begin(), block.end()); };
  fixed("QVRN", "DSP1", 1, "CRT ");
  append(rawDescBlock(9, "Quorvane", {}, 0, 0, {}));
  append(rawDescBlock(12, "Display one", {}, 0, 0, {}));
  fixed("ACME", "PRN2", 0, "offs");
  append(mlucBlock({{"en", "US", u"Acme"}}));
  append(mlucBlock({{"en", "US", u"Press two"}, {"de", "DE", u"Druckmaschine zwei"}}));
  return b;
}

inline Bytes psidBlock() {
  csICCpsidTag tag;
  tag.setDescriptions("First profile", "Second profile");
  return Bytes(tag.data(), tag.data() + tag.size());
}

// A 'curv' block claiming 100 entries in 20 bytes: refused by its class.
inline Bytes truncatedCurvBlock() {
  Bytes b(20, 0);
  putText(b, 0, "curv");
  putU32(b, 8, 100);
  return b;
}

// The tags, in directory order; `damaged` adds a refused curve as kTRC.
inline std::vector<TagSpec> everyKindOfTag(bool damaged = false) {
  auto smooth = [](const std::vector<double>& x, unsigned o) {
    return 0.1 + 0.8 * x[o] * (0.9 + 0.1 * x[(o + 1) % 3]);
  };
  const Bytes a2b = lutBlock(true, 3, 3, 9, smooth);
  const Bytes b2a = lutBlock(true, 3, 3, 9, smooth);
  std::vector<uint16_t> table;
  for (int i = 0; i < 16; ++i)
    table.push_back(uint16_t(std::lround(65535 * std::pow(i / 15.0, 1.8))));
  std::vector<TagSpec> tags{
      {"desc", rawDescBlock(15, "Sample display", {'S', 'a', 'm', 'p', 'l', 'e', ' ', 0x2713}, 0, 6,
                            {'S', 'a', 'm', 'p', 'l', 'e'})},
      {"cprt", mlucBlock({{"en", "US", u"No copyright, use freely"},
                          {"de", "DE", u"Kein Urheberrecht, frei verwendbar"},
                          {"fr", "FR", u"Pas de droit d\u2019auteur, libre d\u2019utilisation"},
                          {"el", "GR",
                           u"\u03A7\u03C9\u03C1\u03AF\u03C2 "
                           u"\u03C0\u03BD\u03B5\u03C5\u03BC\u03B1\u03C4\u03B9\u03BA\u03AC "
                           u"\u03B4\u03B9\u03BA\u03B1\u03B9\u03CE\u03BC\u03B1\u03C4\u03B1"}})},
      {"wtpt", xyzBlock(0.9642, 1.0, 0.8249)},
      {"rXYZ", xyzBlock(0.4361, 0.2225, 0.0139)},
      {"gXYZ", xyzBlock(0.3851, 0.7169, 0.0971)},
      {"bXYZ", xyzBlock(0.1431, 0.0606, 0.7141)},
      {"rTRC", paraBlock(3, srgbParameters())},
      {"gTRC", curvBlock(2.2)},
      {"bTRC", curvBlock(0, table)},
      {"A2B0", a2b},
      {"A2B1", mabFromLut16(a2b, true)},
      {"B2A0", lutBlock(false, 3, 3, 9, smooth)},
      {"B2A1", mabFromLut16(b2a, false)},
      {"chad",
       sf32Block({1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519})},
      {"pseq", pseqBlock()},
      {"psid", psidBlock()},
      {"Dnot", {}},
  };
  Bytes notes(8, 0);
  putText(notes, 0, "text");
  const std::string text = "Made for the tag list tests";
  notes.insert(notes.end(), text.begin(), text.end());
  notes.push_back(0);
  tags.back().data = notes;
  if (damaged) tags.push_back({"kTRC", truncatedCurvBlock()});
  return tags;
}

inline Bytes everyKindProfile(bool damaged = false) {
  return makeProfile(everyKindOfTag(damaged), "mntr", "RGB ", "Lab ");
}

}  // namespace testsupport

#endif
