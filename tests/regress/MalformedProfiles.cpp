#include "MalformedProfiles.h"

#include <cstring>

#include <utility>
#include "LutBlocks.h"

namespace regress {

namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

void putText(Bytes& b, size_t at, const std::string& s) {
  if (b.size() < at + s.size()) b.resize(at + s.size());
  std::memcpy(b.data() + at, s.data(), s.size());
}

void append16(Bytes& b, uint32_t v) { put16(b, b.size(), v); }
void append32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }
void appendText(Bytes& b, const std::string& s) { putText(b, b.size(), s); }

// Type signature and the 4 reserved bytes.
Bytes typed(const std::string& type) {
  Bytes b;
  appendText(b, type);
  append32(b, 0);
  return b;
}

Bytes descBlock(const std::string& text) {
  Bytes b = typed("desc");
  append32(b, uint32_t(text.size() + 1));
  appendText(b, text);
  b.push_back(0);
  append32(b, 0);  // Unicode language
  append32(b, 0);  // Unicode count
  append16(b, 0);  // ScriptCode code
  b.push_back(0);  // ScriptCode count
  b.resize(b.size() + 67, 0);
  return b;
}

Bytes textBlock(const std::string& text) {
  Bytes b = typed("text");
  appendText(b, text);
  b.push_back(0);
  return b;
}

Bytes xyzBlock(uint32_t x, uint32_t y, uint32_t z) {
  Bytes b = typed("XYZ ");
  append32(b, x);
  append32(b, y);
  append32(b, z);
  return b;
}

Bytes curvBlock(uint32_t count, const std::vector<uint16_t>& entries) {
  Bytes b = typed("curv");
  append32(b, count);
  for (uint16_t e : entries) append16(b, e);
  return b;
}

Bytes paraBlock(uint16_t type, const std::vector<uint32_t>& params) {
  Bytes b = typed("para");
  append16(b, type);
  append16(b, 0);
  for (uint32_t p : params) append32(b, p);
  return b;
}

constexpr uint32_t kOne = 0x10000;  // 1.0 as s15Fixed16

// A lut tag with an identity matrix, linear input and output tables of n and
// m entries, and a grid of g points per input whose entry for output k at
// grid point number p is value(p, k). Counts are written as given (bytes),
// and the block holds exactly what the counts need.
Bytes lutBlock(bool lut16, unsigned nIn, unsigned nOut, unsigned gByte, unsigned n, unsigned m,
               uint16_t (*value)(uint64_t point, unsigned out, unsigned nIn)) {
  Bytes b = typed(lut16 ? "mft2" : "mft1");
  b.push_back(uint8_t(nIn));
  b.push_back(uint8_t(nOut));
  b.push_back(uint8_t(gByte));
  b.push_back(0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) append32(b, r == c ? kOne : 0);
  if (lut16) {
    append16(b, n);
    append16(b, m);
  } else {
    n = m = 256;
  }
  auto table = [&](unsigned entries) {
    for (unsigned i = 0; i < entries; ++i) {
      const uint32_t v = entries > 1 ? uint32_t(uint64_t(i) * 65535 / (entries - 1)) : 0;
      if (lut16)
        append16(b, v);
      else
        b.push_back(uint8_t(v >> 8));
    }
  };
  for (unsigned c = 0; c < nIn; ++c) table(n);
  const unsigned g = gByte < 2 ? gByte + 256 : gByte;
  uint64_t points = 1;
  for (unsigned d = 0; d < nIn; ++d) points *= g;
  for (uint64_t p = 0; p < points; ++p)
    for (unsigned k = 0; k < nOut; ++k) {
      const uint16_t v = value(p, k, nIn);
      if (lut16)
        append16(b, v);
      else
        b.push_back(uint8_t(v >> 8));
    }
  for (unsigned k = 0; k < nOut; ++k) table(m);
  return b;
}

// Number of set coordinates of a grid point on a 2-point grid.
unsigned inkBits(uint64_t point) {
  unsigned n = 0;
  for (; point; point >>= 1) n += unsigned(point & 1);
  return n;
}

// Device to Lab (legacy 16-bit Lab): lighter with less ink, neutral.
uint16_t a2bValue(uint64_t point, unsigned out, unsigned nIn) {
  if (out != 0) return 0x8000;
  return uint16_t(0xFF00 - inkBits(point) * 0xFF00 / (nIn + 1));
}

// Lab to device: darker input needs more ink; channel k gets a share.
uint16_t b2aValue(uint64_t point, unsigned out, unsigned nIn) {
  const bool light = (point >> (nIn - 1)) & 1;  // L* is the first input
  return uint16_t(light ? 0 : 0xC000 - out * 0x1000);
}

uint16_t rampValue(uint64_t point, unsigned out, unsigned) { return uint16_t(point * 257 + out); }

Bytes mlucBlock(uint32_t records, uint32_t length, uint32_t offset) {
  Bytes b = typed("mluc");
  append32(b, records);
  append32(b, 12);
  appendText(b, "enUS");
  append32(b, length);
  append32(b, offset);
  for (char c : std::string("Regress")) append16(b, uint8_t(c));
  return b;
}

Bytes pseqBlock(uint32_t count) {
  Bytes b = typed("pseq");
  append32(b, count);
  appendText(b, "QVRN");
  appendText(b, "TEST");
  append32(b, 0);
  append32(b, 0);
  append32(b, 0);
  const Bytes maker = descBlock("Maker");
  const Bytes model = descBlock("Model");
  b.insert(b.end(), maker.begin(), maker.end());
  b.insert(b.end(), model.begin(), model.end());
  return b;
}

using TagList = std::vector<std::pair<std::string, Bytes>>;

TagList baseTags() {
  return {
      {"desc", descBlock("Regression CMYK")},
      {"cprt", textBlock("No copyright, test data")},
      {"wtpt", xyzBlock(0xF6D6, kOne, 0xD32D)},
      {"A2B0", lutBlock(true, 4, 3, 2, 2, 2, a2bValue)},
      {"B2A0", lutBlock(true, 3, 4, 2, 2, 2, b2aValue)},
      {"A2B1", lutBlock(false, 4, 3, 2, 0, 0, a2bValue)},
      {"B2A1", lutBlock(false, 3, 4, 2, 0, 0, b2aValue)},
      {"rTRC", curvBlock(3, {0, 30000, 65535})},
      {"gTRC", paraBlock(3, {0x26666, 0xF2A7, 0xD59, 0x13D0, 0xA5B})},
      {"dmdd", mlucBlock(1, 14, 28)},
      {"pseq", pseqBlock(1)},
  };
}

// A profile with the tags in order, blocks on 4-byte boundaries; the size
// field holds the total.
Bytes assemble(const TagList& tags, std::vector<TagPlace>* places = nullptr,
               const std::string& space = "CMYK") {
  Bytes b(128, 0);
  putText(b, 4, "APPL");
  put32(b, 8, 0x02100000);
  putText(b, 12, "prtr");
  putText(b, 16, space);
  putText(b, 20, "Lab ");
  putText(b, 36, "acsp");
  putText(b, 40, "MSFT");
  put32(b, 68, 0xF6D6);
  put32(b, 72, kOne);
  put32(b, 76, 0xD32D);
  putText(b, 80, "Qvrn");
  put32(b, 128, uint32_t(tags.size()));
  size_t end = 132 + 12 * tags.size();
  b.resize(end, 0);
  for (size_t i = 0; i < tags.size(); ++i) {
    const Bytes& d = tags[i].second;
    putText(b, 132 + 12 * i, tags[i].first);
    put32(b, 136 + 12 * i, uint32_t(end));
    put32(b, 140 + 12 * i, uint32_t(d.size()));
    if (places) places->push_back({tags[i].first, uint32_t(end), uint32_t(d.size())});
    b.insert(b.end(), d.begin(), d.end());
    b.resize((b.size() + 3) & ~size_t(3), 0);
    end = b.size();
  }
  put32(b, 0, uint32_t(b.size()));
  return b;
}

// The base tags with one block replaced (or added, when the signature is not
// among them).
Bytes withTag(const std::string& signature, Bytes block) {
  TagList tags = baseTags();
  bool replaced = false;
  for (auto& t : tags)
    if (t.first == signature) {
      t.second = std::move(block);
      replaced = true;
    }
  if (!replaced) tags.emplace_back(signature, std::move(block));
  return assemble(tags);
}

Bytes truncated(Bytes b, size_t length) {
  b.resize(length);
  return b;
}

// Version 4 tables (lutAtoBType, lutBtoAType) under the base profile's
// table signatures: two well-formed ones (every element; curves, CLUT and
// curves) that the converter evaluates, then each way their offsets, counts
// and sizes can be wrong.
void appendVersion4TableCases(std::vector<Case>& cases) {
  namespace ts = testsupport;
  const Expectation loads{true, ""};
  const Expectation badLut{true, "bad lut tag"};
  ts::MabSpec five;  // CMYK -> Lab: A, CLUT, M, matrix, B
  five.aToB = true;
  five.nIn = 4;
  five.nOut = 3;
  five.a = {ts::paraBlock(0, {1.2}), ts::curvBlock(0, {0, 40000, 65535}), ts::curvBlock(0),
            ts::curvBlock(1.8)};
  five.grid = {3, 2, 2, 3};
  for (unsigned p = 0; p < 36; ++p)
    five.clut.insert(five.clut.end(), {uint16_t(65535 - p * 1800), 32896, 32896});
  five.m = {ts::paraBlock(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
            ts::paraBlock(1, {1.2, 1.05, -0.05}), ts::curvBlock(0)};
  five.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.01, 0, 0};
  five.b = {ts::curvBlock(0), ts::paraBlock(2, {1.1, 1.1, -0.08, -0.02}), ts::curvBlock(0)};
  const Bytes a2b = ts::mabBlock(five);
  ts::MabSpec plain;  // Lab -> CMYK: B, CLUT (1-byte), A
  plain.aToB = false;
  plain.nIn = 3;
  plain.nOut = 4;
  plain.b = {ts::curvBlock(0), ts::curvBlock(0), ts::curvBlock(0)};
  plain.grid = {2, 3, 2};
  plain.precision = 1;
  for (unsigned p = 0; p < 12; ++p)
    plain.clut.insert(plain.clut.end(), {uint16_t(p * 5000), 0, uint16_t(60000 - p * 5000), 0});
  plain.a = {ts::curvBlock(0), ts::curvBlock(2.2), ts::curvBlock(0),
             ts::paraBlock(4, {1.3, 0.85, 0.15768, 1.1223, 0.2, -0.01, 0.0})};
  const Bytes b2a = ts::mabBlock(plain);
  cases.push_back({"mab-five-stages", withTag("A2B2", a2b), loads});
  cases.push_back({"mba-curves-clut-curves", withTag("B2A2", b2a), loads});

  const uint32_t clut = ts::getU32(a2b.data() + 24), mAt = ts::getU32(a2b.data() + 20);
  const uint32_t bAt = ts::getU32(a2b.data() + 12);
  auto damaged = [&](const std::string& name, Bytes block) {
    cases.push_back({name, withTag("A2B2", std::move(block)), badLut});
  };
  damaged("mab-truncated-in-the-clut", Bytes(a2b.begin(), a2b.begin() + clut + 40));
  damaged("mab-truncated-head", Bytes(a2b.begin(), a2b.begin() + 20));
  // The last curve (a 14-byte gamma curve, padded to 16) one byte short.
  damaged("mab-truncated-last-curve", Bytes(a2b.begin(), a2b.end() - 3));
  for (const uint32_t at : {12u, 16u, 20u, 24u, 28u}) {
    Bytes b = a2b;
    put32(b, at, uint32_t(b.size()) + 4);
    damaged("mab-offset-past-block-" + std::to_string(at), b);
  }
  {
    Bytes b = a2b;
    put32(b, 28, 0xFFFFFFFC);
    damaged("mab-offset-wraps", b);
    for (const uint8_t g : {0, 1}) {
      b = a2b;
      b[clut + 2] = g;
      damaged("mab-grid-" + std::to_string(g), b);
    }
    for (const uint8_t precision : {0, 3, 255}) {
      b = a2b;
      b[clut + 16] = precision;
      damaged("mab-precision-" + std::to_string(precision), b);
    }
    b = a2b;
    put32(b, 20, bAt + 12);  // M curves from the second B curve on
    damaged("mab-curves-overlap", b);
    b = a2b;
    put32(b, 16, mAt);  // the matrix over the M curves
    damaged("mab-matrix-over-curves", b);
    b = a2b;
    put32(b, mAt + 8, 0x0000FFFF);  // a 'para' with function type 65535
    damaged("mab-para-type-65535", b);
    b = a2b;
    b[8] = 0;
    damaged("mab-no-inputs", b);
    b = a2b;
    b[9] = 17;
    damaged("mab-17-outputs", b);
  }
  {
    // Three inputs, one output, no CLUT (as in two packaged named-colour
    // profiles); and a grid whose point count overflows 64 bits unchecked.
    ts::MabSpec noClut = plain;
    noClut.nOut = 1;
    noClut.grid.clear();
    noClut.clut.clear();
    noClut.a.clear();
    cases.push_back(
        {"mba-three-to-one-without-clut", withTag("B2A2", ts::mabBlock(noClut)), badLut});
    ts::MabSpec huge = plain;
    huge.nIn = 16;
    huge.b.assign(16, ts::curvBlock(0));
    huge.grid.assign(16, 255);
    huge.clut.assign(4, 0);
    cases.push_back({"mba-grid-255-to-the-16th", withTag("B2A2", ts::mabBlock(huge)), badLut});
  }
}

}  // namespace

Bytes baseProfile(std::vector<TagPlace>* places) { return assemble(baseTags(), places); }

std::vector<Case> malformedCases() {
  const Expectation loads{true, ""};
  const Expectation badProfile{false, "bad profile"};
  const Expectation badTable{false, "bad tagtable"};
  const Expectation badLut{true, "bad lut tag"};
  const Expectation corrupt{true, "corrupt tag data"};

  std::vector<TagPlace> places;
  const Bytes base = baseProfile(&places);
  std::vector<Case> cases;
  cases.push_back({"base", base, loads});

  // Cut short: before the header ends, before the tag count ends, and one
  // byte short of the end of each tag's block.
  for (size_t length : {0, 3, 127, 131})
    cases.push_back({"truncated-" + std::to_string(length), truncated(base, length), badProfile});
  for (const TagPlace& p : places)
    cases.push_back(
        {"truncated-in-" + p.signature, truncated(base, p.offset + p.size - 1), badTable});

  // Size field against the real length: the real length wins.
  {
    Bytes b = base;
    put32(b, 0, uint32_t(b.size() + 4096));
    cases.push_back({"size-field-larger", b, {true, "wrong size in profile"}});
    put32(b, 0, 200);
    cases.push_back({"size-field-smaller", b, {true, "wrong size in profile"}});
    put32(b, 0, 0xFFFFFFFF);
    cases.push_back({"size-field-max", b, {true, "wrong size in profile"}});
  }

  // Directory damage.
  {
    Bytes b = base;
    put32(b, 128, 0xFFFFFFFF);
    cases.push_back({"tag-count-max", b, badTable});
    put32(b, 128, uint32_t((b.size() - 132) / 12 + 1));
    cases.push_back({"tag-count-past-end", b, badTable});
  }
  {
    Bytes b = base;
    put32(b, 136, 0xFFFFFFF0);
    put32(b, 140, 0x20);
    cases.push_back({"offset-wraps", b, badTable});
    b = base;
    put32(b, 136, uint32_t(b.size()));
    put32(b, 140, 0);
    cases.push_back({"offset-at-end", b, badTable});
    b = base;
    put32(b, 140, 0xFFFFFFFF);
    cases.push_back({"size-max", b, badTable});
  }
  {
    // A2B1 starts in the middle of A2B0's block; cprt covers desc and itself.
    Bytes b = base;
    const TagPlace& a2b0 = places[3];
    put32(b, 136 + 12 * 5, a2b0.offset + 8);
    put32(b, 140 + 12 * 5, a2b0.size - 8);
    put32(b, 136 + 12 * 1, places[0].offset + 4);
    put32(b, 140 + 12 * 1, places[1].offset + places[1].size - places[0].offset - 4);
    cases.push_back({"overlapping-tags", b, loads});
    // desc inside the directory and the header.
    b = base;
    put32(b, 136, 0);
    put32(b, 140, 200);
    cases.push_back({"tag-over-header", b, loads});
  }
  {
    // The directory lists B2A0 twice and every entry of A2B0 points at one
    // block; the zero-size entry has no type.
    Bytes b = base;
    std::memcpy(b.data() + 132 + 12 * 6, b.data() + 132 + 12 * 4, 12);
    cases.push_back({"duplicate-tags", b, loads});
    b = base;
    put32(b, 140 + 12 * 2, 0);
    cases.push_back({"zero-size-tag", b, loads});
    b = base;
    put32(b, 140 + 12 * 2, 3);
    cases.push_back({"three-byte-tag", b, loads});
  }
  {
    Bytes b = base;
    putText(b, 36, "psca");
    cases.push_back({"no-acsp", b, {false, "bad profile"}});
  }

  // Curves.
  cases.push_back({"curv-count-max", withTag("rTRC", curvBlock(0xFFFFFFFF, {0, 1})), corrupt});
  cases.push_back({"curv-count-65536", withTag("rTRC", curvBlock(65536, {0, 1})), corrupt});
  cases.push_back({"curv-truncated", withTag("rTRC", curvBlock(3, {0, 30000})), corrupt});
  cases.push_back({"curv-gamma-missing", withTag("rTRC", curvBlock(1, {})), corrupt});
  cases.push_back({"curv-gamma-zero", withTag("rTRC", curvBlock(1, {0})), {true, "bad gamma"}});
  cases.push_back({"curv-falling", withTag("rTRC", curvBlock(2, {65535, 0})), loads});

  // Parametric curves: unsupported type, forbidden parameters, extremes of
  // the s15Fixed16 range.
  const Expectation badPara{true, "bad parameters"};
  cases.push_back({"para-type-5",
                   withTag("gTRC", paraBlock(5, {kOne, kOne, 0, 0, 0, 0, 0})),
                   {true, "unsupported function type"}});
  cases.push_back({"para-type-max",
                   withTag("gTRC", paraBlock(0xFFFF, {kOne})),
                   {true, "unsupported function type"}});
  cases.push_back({"para-g-zero", withTag("gTRC", paraBlock(0, {0})), badPara});
  cases.push_back({"para-g-negative", withTag("gTRC", paraBlock(0, {0xFFFF0000})), badPara});
  cases.push_back({"para-a-zero", withTag("gTRC", paraBlock(1, {kOne, 0, 0})), badPara});
  cases.push_back({"para-type-4-short",
                   withTag("gTRC", paraBlock(4, {kOne, kOne, 0})),
                   {true, "corrupt tag data"}});
  cases.push_back({"para-no-type", withTag("gTRC", typed("para")), {true, "corrupt tag data"}});
  cases.push_back({"para-extremes",
                   withTag("gTRC", paraBlock(4, {0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0x80000000,
                                                 0x00000001, 0x7FFFFFFF, 0x80000000})),
                   loads});
  cases.push_back(
      {"para-tiny-g", withTag("gTRC", paraBlock(3, {0x00000001, kOne, 0, kOne, 0x8000})), loads});
  cases.push_back({"para-discontinuous",
                   withTag("gTRC", paraBlock(3, {kOne, kOne, 0x8000, 0x100, 0x8000})), badPara});

  // Lookup tables.
  {
    Bytes b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b[10] = 0;  // 256 points per input: the block is far too short
    cases.push_back({"lut16-grid-0", withTag("B2A0", b), badLut});
    b[10] = 1;  // 257
    cases.push_back({"lut16-grid-1", withTag("B2A0", b), badLut});
    b[10] = 255;
    cases.push_back({"lut16-grid-255", withTag("B2A0", b), badLut});
  }
  cases.push_back({"lut8-grid-255-one-input",
                   withTag("lut8", lutBlock(false, 1, 3, 255, 0, 0, rampValue)), loads});
  cases.push_back({"lut16-grid-255-one-input",
                   withTag("lut6", lutBlock(true, 1, 3, 255, 4, 4, rampValue)), loads});
  {
    Bytes b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b[8] = 0;
    cases.push_back({"lut16-no-inputs", withTag("B2A0", b), badLut});
    b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b[9] = 0;
    cases.push_back({"lut16-no-outputs", withTag("B2A0", b), badLut});
    b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b[8] = 16;
    cases.push_back({"lut16-16-inputs-short", withTag("B2A0", b), badLut});
    b[8] = 17;
    cases.push_back({"lut16-17-inputs", withTag("B2A0", b), badLut});
    b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b[9] = 17;
    cases.push_back({"lut16-17-outputs", withTag("B2A0", b), badLut});
  }
  cases.push_back(
      {"lut16-16-outputs", withTag("B2A0", lutBlock(true, 3, 16, 2, 2, 2, b2aValue)), loads});
  cases.push_back(
      {"lut16-16-inputs", withTag("A2B0", lutBlock(true, 16, 3, 2, 2, 2, a2bValue)), loads});
  {
    // 255^8 grid points do not fit in 32 bits (nor does 255^5 x 2 bytes).
    Bytes b = lutBlock(true, 1, 4, 2, 2, 2, rampValue);
    b[8] = 8;
    b[10] = 255;
    cases.push_back({"lut16-grid-overflow", withTag("B2A0", b), badLut});
    b[0] = 'm', b[3] = '1';
    b[8] = 15;
    cases.push_back({"lut8-grid-overflow", withTag("B2A0", b), badLut});
  }
  {
    Bytes b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b.pop_back();
    cases.push_back({"lut16-one-byte-short", withTag("B2A0", b), badLut});
    b = lutBlock(false, 3, 4, 2, 0, 0, b2aValue);
    b.pop_back();
    cases.push_back({"lut8-one-byte-short", withTag("B2A1", b), badLut});
    b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    put16(b, 48, 1);
    cases.push_back({"lut16-one-input-entry", withTag("B2A0", b), badLut});
    put16(b, 48, 0xFFFF);
    cases.push_back({"lut16-input-entries-max", withTag("B2A0", b), badLut});
    b = lutBlock(true, 3, 4, 2, 2, 2, b2aValue);
    b.resize(51);
    cases.push_back({"lut16-head-only", withTag("B2A0", b), badLut});
  }
  // A CMYK profile whose separation tables give three channels, and whose
  // proofing table takes three.
  cases.push_back(
      {"cmyk-b2a-three-outputs", withTag("B2A0", lutBlock(true, 3, 3, 2, 2, 2, b2aValue)), loads});
  cases.push_back(
      {"cmyk-a2b-three-inputs", withTag("A2B0", lutBlock(true, 3, 3, 2, 2, 2, a2bValue)), loads});
  cases.push_back(
      {"cmyk-b2a-four-inputs", withTag("B2A1", lutBlock(false, 4, 4, 2, 0, 0, b2aValue)), loads});

  // Text and localized descriptions whose counts reach past their block.
  {
    Bytes d = descBlock("Regression CMYK");
    put32(d, 8, 0xFFFFFFF0);
    cases.push_back({"desc-ascii-count-max", withTag("desc", d), loads});
    d = descBlock("Regression CMYK");
    put32(d, 8 + 4 + 16 + 4, 0x7FFFFFFF);
    cases.push_back({"desc-unicode-count-max", withTag("desc", d), loads});
    d = descBlock("Regression CMYK");
    d[8 + 4 + 16 + 8 + 2] = 200;
    cases.push_back({"desc-scriptcode-count-200", withTag("desc", d), loads});
    d.resize(20);
    cases.push_back({"desc-truncated", withTag("desc", d), loads});
    Bytes t = textBlock("no terminating zero");
    t.pop_back();
    cases.push_back({"text-unterminated", withTag("cprt", t), loads});
  }
  cases.push_back({"mluc-records-max", withTag("dmdd", mlucBlock(0xFFFFFFFF, 14, 28)), loads});
  cases.push_back({"mluc-string-past-block", withTag("dmdd", mlucBlock(1, 0xFFFFFFF0, 28)), loads});
  cases.push_back({"mluc-offset-past-block", withTag("dmdd", mlucBlock(1, 14, 0xFFFFFFF0)), loads});
  {
    Bytes m = mlucBlock(1, 14, 28);
    put32(m, 12, 0xFFFFFFFF);  // record size
    cases.push_back({"mluc-record-size-max", withTag("dmdd", m), loads});
  }
  cases.push_back({"pseq-count-max", withTag("pseq", pseqBlock(0xFFFFFFFF)), loads});
  {
    Bytes p = pseqBlock(2);
    cases.push_back({"pseq-count-past-block", withTag("pseq", p), loads});
    put32(p, 12 + 20 + 8, 0xFFFFFFF0);  // ASCII count of the first embedded desc
    cases.push_back({"pseq-embedded-desc-count-max", withTag("pseq", p), loads});
    p = pseqBlock(1);
    std::memcpy(p.data() + 32, "mluc", 4);
    cases.push_back({"pseq-embedded-mluc-broken", withTag("pseq", p), loads});
  }
  appendVersion4TableCases(cases);
  return cases;
}

}  // namespace regress
