/*
 * Builds an inventory of a profile's tag directory once the engine has accepted the bytes. Each
 * directory entry is read from the raw bytes, and its type is mapped to a kind. The block is built
 * again through tagFactory so that what its class logs can be attached to that entry. The tag is
 * then checked for refusal by its class and decoded into text, XYZ, curve, LUT or sequence
 * records, each capped in count and length. A LogCapture collects the engine's log, and take()
 * drains it after each step so that every warning lands on the tag that caused it. Last,
 * findSharing groups entries whose blocks are one block or byte-equal copies, within a byte
 * budget.
 */
#include "TagInventory.h"

#include "LogCapture.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCTag.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmftTag.h"
#include "csICCmlucTag.h"
#include "csICCparaTag.h"
#include "csICCpseqTag.h"
#include "csICCtextTag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Big-endian 16-bit units to UTF-16, zero units left out (they pad, they do
// not end a string), at most `cap` units.
void appendUnits(std::u16string& out, const uint8_t* units, uint64_t count, size_t cap,
                 bool* truncated) {
  // A null pointer appends nothing, whatever the count.
  if (!units) return;
  for (uint64_t i = 0; i < count; ++i) {
    const uint16_t u = readU16(units + 2 * i);
    // Worked case: the units 0x0041, 0x0000, 0x0042 give "AB".
    if (u == 0) continue;
    // The cap is checked only before a nonzero unit, so zero units after the cap is reached do not
    // mark the text truncated.
    if (out.size() >= cap) {
      *truncated = true;
      return;
    }
    out.push_back(char16_t(u));
  }
}

// Characters up to the first NUL (or `length` of them), at most `cap`.
void assignBytes(std::string& out, const char* chars, size_t length, size_t cap, bool* truncated) {
  if (!chars) return;
  // strnlen stops at the first NUL or at length: "Hi\0xx" with length 5 gives n = 2.
  const size_t n = strnlen(chars, length);
  // Only visible characters beyond the cap count as truncation.
  if (n > cap) *truncated = true;
  out.assign(chars, std::min(n, cap));
}

// The high byte comes first: 0x656E gives "en".
std::string twoChars(uint16_t code) { return std::string{char(code >> 8), char(code & 0xFF)}; }

TagText descText(const csICCdescTag& d, size_t cap) {
  TagText t;
  // A tag with no data yields an empty TagText, not truncated.
  if (!d.data()) return t;
  const char* ascii = d.asciiText();
  assignBytes(t.latin1, ascii, d.asciiCount(), cap, &t.truncated);
  // hasUnicode follows the count even if the units pointer is null.
  t.hasUnicode = d.unicodeCount() > 0;
  t.unicodeLanguage = d.unicodeLanguage();
  appendUnits(t.unicode, d.unicodeText(), d.unicodeCount(), cap, &t.truncated);
  t.scriptCode = d.scriptCodeCode();
  const uint8_t* script = d.scriptCodeText();
  // The script code bytes are copied raw, with no cap and no stop at NUL.
  if (script) t.scriptBytes.assign(reinterpret_cast<const char*>(script), d.scriptCodeCount());
  return t;
}

// The text of an mluc tag as the window shows it: its en/US record, else its
// first.
TagText mlucText(const csICCmlucTag& m, size_t cap) {
  TagText t;
  if (m.numberOfRecords() == 0) return t;
  // Falls back to record 0; the zero-record case has already returned, so index 0 exists.
  uint32_t index = m.indexOf(csICCmlucTag::code("en"), csICCmlucTag::code("US"));
  if (index == csICCmlucTag::INDEX_NOTFOUND) index = 0;
  t.hasUnicode = true;
  // nameLength is in bytes, halved to 16-bit units; an odd trailing byte is dropped.
  appendUnits(t.unicode, m.nameData(index), m.nameLength(index) / 2, cap, &t.truncated);
  return t;
}

void decodeLocalized(const csICCmlucTag& m, TagEntry& e) {
  const uint32_t records = m.numberOfRecords();
  // records keeps the full count even when only MAX_RECORDS are decoded.
  e.records = records;
  for (uint32_t i = 0; i < records && i < TagInventory::MAX_RECORDS; ++i) {
    TagLocalized r;
    r.language = twoChars(m.languageCode(i));
    r.country = twoChars(m.countryCode(i));
    const uint8_t* units = m.nameData(i);
    // A record that claims bytes but whose data the tag cannot give is marked missing; its text
    // stays empty.
    r.missing = !units && m.nameLength(i) > 0;
    appendUnits(r.text, units, m.nameLength(i) / 2, TagInventory::MAX_RECORD_TEXT, &r.truncated);
    e.localized.push_back(std::move(r));
  }
  // The display text uses the larger MAX_TEXT cap, not the per-record one.
  e.text = mlucText(m, TagInventory::MAX_TEXT);
}

void decodeXYZ(const csICCXYZTag& t, TagEntry& e) {
  const uint32_t n = t.numberOfXYZ();
  e.records = n;
  for (uint32_t i = 0; i < n && i < TagInventory::MAX_RECORDS; ++i) {
    float X = 0, Y = 0, Z = 0;
    // Stops at the first value the tag cannot give, keeping the ones read before it.
    if (t.getXYZ(X, Y, Z, i) != 0) break;
    TagXYZ v;
    v.X = X;
    v.Y = Y;
    v.Z = Z;
    // Chromaticity is X and Y over their sum: X 1, Y 1, Z 2 gives a sum of 4, x 0.25 and y 0.25.
    const double sum = v.X + v.Y + v.Z;
    // A zero sum, whether all zeros or cancelling negatives, leaves hasXy false.
    if (sum != 0) {
      v.hasXy = true;
      v.x = v.X / sum;
      v.y = v.Y / sum;
    }
    e.xyz.push_back(v);
  }
}

// Points at which a curve is drawn: its entries when they are few, else
// evenly spaced samples.
uint32_t plotPoints(const TagCurve& c) {
  switch (c.kind) {
    case TagCurve::Kind::Identity:
      // An identity is a straight line, so its two end points suffice.
      return 2;
    case TagCurve::Kind::Table:
      // A table is drawn at its own entries, clamped: 1 entry gives 2 points, and a very long
      // table gives MAX_PLOT_POINTS.
      return uint32_t(std::clamp<uint64_t>(c.entries, 2, TagInventory::MAX_PLOT_POINTS));
    default:
      // Gamma and parametric curves are sampled at 256 points.
      return 256;
  }
}

// A curv or para tag the engine accepted, through its own double evaluation
// on the 16-bit scale.
TagCurve describeCurve(csICCTag* tag) {
  TagCurve c;
  // A tag of any other class returns the default TagCurve, with nothing evaluated.
  auto* curv = dynamic_cast<csICCcurvTag*>(tag);
  auto* para = dynamic_cast<csICCparaTag*>(tag);
  if (curv) {
    c.entries = curv->numEntries();
    // Identity is tested before gamma, so a curve that is both is reported as identity.
    if (curv->isIdentity()) {
      c.kind = TagCurve::Kind::Identity;
    } else if (curv->isGamma()) {
      c.kind = TagCurve::Kind::Gamma;
      c.gamma = curv->gamma();
    } else {
      c.kind = TagCurve::Kind::Table;
    }
  } else if (para) {
    c.kind = TagCurve::Kind::Parametric;
    c.function = para->functionType();
    const double all[7] = {para->gamma(), para->a(), para->b(), para->c(),
                           para->d(),     para->e(), para->f()};
    // Parameters used by function types 0 to 4: g; g,a,b; g,a,b,c; g,a,b,c,d; all seven. Other
    // types get no parameters but are still evaluated.
    static const int used[5] = {1, 3, 4, 5, 7};
    if (c.function >= 0 && c.function <= 4) c.parameters.assign(all, all + used[c.function]);
  } else {
    return c;
  }
  auto evaluate = [&](const std::vector<double>& in, std::vector<double>& out) {
    out.assign(in.size(), 0.0);
    if (in.empty()) return;
    // Inputs are on the 0..65535 scale; a nonzero status empties the output, otherwise results are
    // divided by 65535 to give 0..1.
    const int status = curv ? curv->evaluate(in.data(), out.data(), in.size())
                            : para->evaluate(in.data(), out.data(), uint32_t(in.size()));
    if (status != 0) out.clear();
    for (double& v : out) v /= 65535.0;
  };
  const uint32_t n = plotPoints(c);
  std::vector<double> in(n);
  // n is at least 2, so n-1 is never zero: n = 2 gives 0 and 65535, and n = 256 gives steps of
  // 257.
  for (uint32_t i = 0; i < n; ++i) in[i] = 65535.0 * i / (n - 1);
  evaluate(in, c.plot);
  in.resize(11);
  // Eleven samples at 0%, 10%, …, 100% of the 16-bit scale, from 0 to 65535.
  for (int k = 0; k <= 10; ++k) in[k] = 6553.5 * k;
  evaluate(in, c.samples);
  return c;
}

// The input (or output) tables of a lut8/lut16, each on at most
// MAX_PLOT_POINTS of its entries.
TagCurveSet mftTables(const csICCmftTag& t, bool input) {
  TagCurveSet set;
  set.name = input ? "input" : "output";
  const uint32_t channels = input ? t.numInputChannels() : t.numOutputChannels();
  const uint32_t entries = input ? t.numInputEntries() : t.numOutputEntries();
  // No channels or fewer than two entries gives an empty set; this also keeps n-1 below from being
  // zero.
  if (channels == 0 || entries < 2) return set;
  const uint32_t n = std::min<uint32_t>(entries, TagInventory::MAX_PLOT_POINTS);
  set.curves.resize(channels);
  for (TagCurve& c : set.curves) {
    c.kind = TagCurve::Kind::Table;
    c.entries = entries;
    c.plot.resize(n);
  }
  uint16_t index[csICCmftTag::MAX_CHANNELS], value[csICCmftTag::MAX_CHANNELS];
  for (uint32_t i = 0; i < n; ++i) {
    // Entry i maps to the nearest table index, round(i·(entries-1)/(n-1)). For 1000 entries on 100
    // points, i = 1 gives (999+49)/99 = 10 and i = 99 gives 999, the last entry.
    const uint16_t at = uint16_t((uint64_t(i) * (entries - 1) + (n - 1) / 2) / (n - 1));
    // Every channel is read at the same index; each channel's value comes back in value[ch].
    std::fill(index, index + channels, at);
    if (input)
      t.getInputEntries(index, value);
    else
      t.getOutputEntries(index, value);
    for (uint32_t ch = 0; ch < channels; ++ch) set.curves[ch].plot[i] = value[ch] / 65535.0;
  }
  return set;
}

// outputs times the grid points of each dimension: grid {17,17,17} with 4 outputs gives 4·4913 =
// 19652.
uint64_t clutValues(const std::vector<int32_t>& grid, uint32_t outputs) {
  uint64_t values = outputs;
  for (int32_t g : grid) {
    // Returns 0 for a grid count of zero or below, or when the next product would pass 64 bits.
    if (g <= 0 || values > UINT64_MAX / uint64_t(g)) return 0;
    values *= uint64_t(g);
  }
  return values;
}

void decodeMft(const csICCmftTag& t, TagEntry& e) {
  TagLut& l = e.lut;
  l.inputs = t.numInputChannels();
  l.outputs = t.numOutputChannels();
  for (uint32_t d = 0; d < l.inputs; ++d) l.gridPoints.push_back(t.numGridPoints(d));
  l.bytesPerEntry = t.bytesPerEntry();
  l.clutValues = clutValues(l.gridPoints, l.outputs);
  l.inputEntries = t.numInputEntries();
  l.outputEntries = t.numOutputEntries();
  // The 3x3 matrix of bytes 12..47, which the tag leaves to the interpolators.
  if (t.data() && t.size() >= 48)
    for (int k = 0; k < 9; ++k) l.matrix.push_back(readS15Fixed16(t.data() + 12 + 4 * k));
  // The input set comes first and the output set second in curves.
  l.curves.push_back(mftTables(t, true));
  l.curves.push_back(mftTables(t, false));
}

void decodeMab(const csICCmABTag& t, TagEntry& e) {
  using E = csICCmABTag::Element;
  TagLut& l = e.lut;
  l.version4 = true;
  l.aToB = t.isAToB();
  l.inputs = t.numInputChannels();
  l.outputs = t.numOutputChannels();
  // Grid points, entry size and value count are filled only when the tag has a CLUT.
  if (t.has(E::CLUT)) {
    for (uint32_t d = 0; d < l.inputs; ++d) l.gridPoints.push_back(t.numGridPoints(d));
    l.bytesPerEntry = t.bytesPerEntry();
    l.clutValues = clutValues(l.gridPoints, l.outputs);
  }
  if (t.has(E::MATRIX)) {
    // The twelve values are taken as the tag gives them.
    double m[12];
    t.getMatrix(m);
    l.matrix.assign(m, m + 12);
  }
  // Elements in the order data passes through them: A, CLUT, M, matrix, B for A→B, and the reverse
  // for B→A.
  static const struct {
    E element;
    const char* name;
  } aToB[] = {{E::A_CURVES, "A"},
              {E::CLUT, "CLUT"},
              {E::M_CURVES, "M"},
              {E::MATRIX, "matrix"},
              {E::B_CURVES, "B"}},
    bToA[] = {{E::B_CURVES, "B"},
              {E::MATRIX, "matrix"},
              {E::M_CURVES, "M"},
              {E::CLUT, "CLUT"},
              {E::A_CURVES, "A"}};
  for (const auto& step : l.aToB ? aToB : bToA) {
    if (!t.has(step.element)) continue;
    l.elements.push_back(step.name);
    // CLUT and matrix are listed by name only; their data was recorded above.
    if (step.element == E::CLUT || step.element == E::MATRIX) continue;
    TagCurveSet set;
    set.name = step.name;
    for (uint32_t ch = 0; ch < t.numCurves(step.element); ++ch) {
      // Each curve is an owned tag built for this call and freed once described; a null or other
      // class yields an empty TagCurve.
      std::unique_ptr<csICCTag> curve(t.makeCurve(step.element, ch));
      set.curves.push_back(describeCurve(curve.get()));
    }
    l.curves.push_back(std::move(set));
  }
}

// An embedded description (desc or mluc) of a profile sequence, at `p` with
// `available` bytes: its text and its length, or false with `problem` set.
bool embeddedText(const uint8_t* p, uint32_t available, TagText* text, uint32_t* length,
                  std::string* problem, LogCapture& capture) {
  // With under 4 bytes the type is 0, which matches neither type and takes the problem branch.
  const icSig type = available >= 4 ? readSig(p) : 0;
  if (type == makeSig("desc")) {
    const csICCdescTag d(p, available);
    // A parsed block reports its own size, which becomes the length the caller steps past.
    if (d.size() > 0) {
      *text = descText(d, TagInventory::MAX_RECORD_TEXT);
      *length = d.size();
      return true;
    }
  } else if (type == makeSig("mluc")) {
    const csICCmlucTag m(p, available);
    if (m.size() > 0) {
      *text = mlucText(m, TagInventory::MAX_RECORD_TEXT);
      *length = m.size();
      return true;
    }
  } else {
    *problem = available < 4 ? "the block ends before the description"
                             : "the description is of type '" + std::string(SigText(type).text) +
                                   "', neither desc nor mluc";
    return false;
  }
  *problem = joinEntries(capture.take(LOG_WARNING));
  if (problem->empty()) *problem = "the description does not fit in the tag";
  return false;
}

// The descriptions of a pseq tag, walked once from the start (each one's
// length follows from its embedded blocks), up to MAX_RECORDS of them.
void decodeSequence(const csICCpseqTag& t, TagEntry& e, LogCapture& capture) {
  const uint32_t count = t.count();
  e.records = count;
  const uint8_t* data = t.data();
  const uint32_t size = t.size();
  // Records begin after the type signature, the reserved bytes and the count.
  uint64_t at = 12;
  for (uint32_t k = 0; k < count && k < TagInventory::MAX_RECORDS; ++k) {
    TagSequenceEntry s;
    // Each record starts with 20 fixed bytes: manufacturer, model, 8 bytes of attributes, and
    // technology.
    if (at + 20 > size) {
      s.problem = "the description reaches past the end of the tag";
      e.sequence.push_back(std::move(s));
      break;
    }
    s.manufacturer = readSig(data + at);
    s.model = readSig(data + at + 4);
    s.attributes = readU64(data + at + 8);
    s.technology = readSig(data + at + 16);
    at += 20;
    bool ok = true;
    // The manufacturer description and then the model description follow the fixed part, each
    // starting where the previous one ended.
    for (TagText* text : {&s.manufacturerText, &s.modelText}) {
      uint32_t length = 0;
      // at < size guarantees at least one byte before size - at is taken.
      ok = at < size &&
           embeddedText(data + at, uint32_t(size - at), text, &length, &s.problem, capture);
      if (!ok) {
        if (s.problem.empty()) s.problem = "the description reaches past the end of the tag";
        break;
      }
      at += length;
    }
    e.sequence.push_back(std::move(s));
    // After a failed description the next record's position is unknown, so the walk ends; the
    // failing record is kept with its problem.
    if (!ok) break;
  }
}

// psid: a count, (offset, size) pairs from offset 12, records of a 16-byte
// profile ID and an mluc block. The engine keeps the bytes; read here, each
// record bounded by the tag.
void decodeSequenceIds(const csICCTag& t, TagEntry& e, LogCapture& capture) {
  const uint8_t* data = t.data();
  const uint32_t size = t.size();
  // Under 12 bytes there is no count; nothing is listed and records stays 0.
  if (!data || size < 12) return;
  const uint32_t count = readU32(data + 8);
  e.records = count;
  for (uint32_t k = 0; k < count && k < TagInventory::MAX_RECORDS; ++k) {
    TagSequenceId r;
    // The k-th (offset, size) pair, computed in 64 bits.
    const uint64_t pair = 12 + 8 * uint64_t(k);
    if (pair + 8 > size) {
      r.problem = "its position lies past the end of the tag";
      e.sequenceIds.push_back(std::move(r));
      break;
    }
    const uint32_t offset = readU32(data + pair), length = readU32(data + pair + 4);
    // The sum is taken in 64 bits so it cannot wrap. A record must lie in the tag and hold a
    // 16-byte profile ID plus at least 16 bytes after it.
    if (uint64_t(offset) + length > size || length < 16 + 16) {
      char text[120];
      // snprintf cuts the message to the 120-byte buffer.
      std::snprintf(text, sizeof text,
                    "offset %u, size %u: outside the tag (%u bytes) or too short", offset, length,
                    size);
      r.problem = text;
    } else {
      std::memcpy(r.profileId, data + offset, 16);
      // The mluc block is read from the bytes right after the ID, length - 16 of them.
      const csICCmlucTag m(data + offset + 16, length - 16);
      if (m.size() > 0) {
        r.text = mlucText(m, TagInventory::MAX_RECORD_TEXT);
      } else {
        r.problem = joinEntries(capture.take(LOG_WARNING));
        if (r.problem.empty()) r.problem = "no mluc block after the profile ID";
      }
    }
    e.sequenceIds.push_back(std::move(r));
  }
}

// Only these four classes can report a refusal; a tag of any other class is never refused here.
bool refusedByItsClass(const csICCTag* tag) {
  if (auto* c = dynamic_cast<const csICCcurvTag*>(tag)) return !c->isValid();
  if (auto* p = dynamic_cast<const csICCparaTag*>(tag)) return !p->isUsable();
  if (auto* m = dynamic_cast<const csICCmftTag*>(tag)) return !m->isValid();
  if (auto* m = dynamic_cast<const csICCmABTag*>(tag)) return !m->isValid();
  return false;
}

TagEntry::Kind kindOf(icSig type) {
  using K = TagEntry::Kind;
  static const struct {
    const char* type;
    K kind;
  } kinds[] = {{"text", K::Text}, {"desc", K::Description}, {"mluc", K::Localized},
               {"XYZ ", K::XYZ},  {"curv", K::Curve},       {"para", K::Curve},
               {"mft1", K::Lut},  {"mft2", K::Lut},         {"mAB ", K::Lut},
               {"mBA ", K::Lut},  {"pseq", K::Sequence},    {"psid", K::SequenceIds}};
  // Each four-character name is read as a signature and compared; a type not in the table is
  // Undecoded.
  for (const auto& k : kinds)
    if (readSig(reinterpret_cast<const uint8_t*>(k.type)) == type) return k.kind;
  return K::Undecoded;
}

void decode(csICCTag* tag, TagEntry& e, LogCapture& capture) {
  using K = TagEntry::Kind;
  switch (e.kind) {
    case K::Text:
      if (auto* t = dynamic_cast<csICCtextTag*>(tag)) {
        assignBytes(e.text.latin1, t->text(), t->textLength(), TagInventory::MAX_TEXT,
                    &e.text.truncated);
      }
      break;
    case K::Description:
      if (auto* d = dynamic_cast<csICCdescTag*>(tag)) e.text = descText(*d, TagInventory::MAX_TEXT);
      break;
    case K::Localized:
      if (auto* m = dynamic_cast<csICCmlucTag*>(tag)) decodeLocalized(*m, e);
      break;
    case K::XYZ:
      if (auto* x = dynamic_cast<csICCXYZTag*>(tag)) decodeXYZ(*x, e);
      break;
    case K::Curve:
      // describeCurve checks the tag's class itself.
      e.curve = describeCurve(tag);
      break;
    case K::Lut:
      if (auto* m = dynamic_cast<csICCmftTag*>(tag)) decodeMft(*m, e);
      if (auto* m = dynamic_cast<csICCmABTag*>(tag)) decodeMab(*m, e);
      break;
    case K::Sequence:
      if (auto* s = dynamic_cast<csICCpseqTag*>(tag)) decodeSequence(*s, e, capture);
      break;
    case K::SequenceIds:
      // psid is decoded from the tag's bytes, whatever its class.
      decodeSequenceIds(*tag, e, capture);
      break;
    case K::Undecoded:
      break;
  }
}

// 64-bit FNV-1a. It only groups candidate copies; findSharing confirms every match with memcmp.
uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

TagInventory::TagInventory() = default;
TagInventory::~TagInventory() = default;
TagInventory::TagInventory(TagInventory&&) noexcept = default;
TagInventory& TagInventory::operator=(TagInventory&&) noexcept = default;

bool TagInventory::readFile(const std::string& path) {
  *this = TagInventory();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    failure_ = "the file cannot be opened";
    return false;
  }
  std::vector<uint8_t> bytes;
  long length = -1;
  // The size comes from seeking to the end; a failed seek leaves -1.
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  bool readAll = false;
  // An empty file, an unknown size or one over MAX_FILE_SIZE is not read into memory.
  if (length > 0 && length <= csICCProfile::MAX_FILE_SIZE) {
    bytes.resize(size_t(length));
    std::rewind(file);
    readAll = std::fread(bytes.data(), bytes.size(), 1, file) == 1;
  }
  if (!readAll) {
    // Let the engine say what is wrong with the file, in its words.
    LogCapture capture;
    csICCProfile refused;
    // The engine's warnings become the failure text, with a generic text when it logged nothing.
    if (refused.setProfile(file) != 0) failure_ = joinEntries(capture.take(LOG_WARNING));
    if (failure_.empty()) failure_ = "the file cannot be read";
    std::fclose(file);
    return false;
  }
  std::fclose(file);
  return read(bytes.data(), bytes.size());
}

bool TagInventory::read(const uint8_t* data, size_t length) {
  *this = TagInventory();
  LogCapture capture;
  auto profile = std::make_unique<csICCProfile>();
  // Null data is refused without calling the engine.
  if (!data || profile->setProfile(data, length) != 0) {
    // Here only error-level entries word the failure.
    failure_ = joinEntries(capture.take(LOG_ERROR));
    if (failure_.empty()) failure_ = "the engine refuses the profile";
    return false;
  }
  // Discards what was logged while the profile was accepted, so none of it is charged to the first
  // tag.
  capture.take();

  // The engine accepted the directory: it lies inside the data, and so does
  // every block it lists. The checks below only keep this code safe on its
  // own.
  const csICCTagTable& table = profile->tagTable();
  // The raw directory count from byte 128, or 0 when the data is too short to hold it.
  directoryCount_ = length >= 132 ? readU32(data + 128) : 0;
  const size_t listed =
      std::min<uint64_t>({directoryCount_, MAX_TAGS, uint64_t(std::max(table.numberOfTags(), 0))});
  entries_.reserve(listed);
  for (size_t i = 0; i < listed; ++i) {
    const size_t at = 132 + 12 * i;
    // The first entry that does not fit ends the walk.
    if (at + 12 > length) break;
    TagEntry e;
    e.signature = readSig(data + at);
    e.offset = readU32(data + at + 4);
    e.size = readU32(data + at + 8);
    // size > length - offset avoids the overflow that offset + size could cause; the first such
    // entry ends the walk.
    if (e.offset >= length || e.size > length - e.offset) break;
    const uint8_t* block = data + e.offset;
    // A block under 4 bytes gets type 0, and so kind Undecoded.
    e.type = e.size >= 4 ? readSig(block) : 0;
    e.kind = kindOf(e.type);
    // The engine's tag at the same index; it may be null, and then nothing is decoded.
    csICCTag* tag = table.tagAt(int(i));
    e.tag = tag;

    // What the tag's class logs when it is built from the block, the way
    // the tag table built it.
    std::unique_ptr<csICCTag> again(tagFactory(e.signature, e.size, block));
    const std::vector<LogEntry> logged = capture.take(LOG_WARNING);
    std::vector<LogEntry> errors;
    // Error-level entries are held apart; the rest become warnings as "title: text".
    for (const LogEntry& l : logged) {
      if (l.level >= LOG_ERROR)
        errors.push_back(l);
      else
        e.warnings.push_back(l.title + ": " + l.text);
    }
    // A refused tag's reason is its error entries, or everything logged when there were none, and
    // it is not decoded.
    e.refused = tag && refusedByItsClass(tag);
    if (e.refused) {
      e.reason = joinEntries(errors.empty() ? logged : errors);
      if (e.reason.empty()) e.reason = "refused by its tag class";
      e.kind = TagEntry::Kind::Undecoded;
    } else {
      // For a tag its class accepts, errors are kept as warnings.
      for (const LogEntry& l : errors) e.warnings.push_back(l.title + ": " + l.text);
      if (tag) decode(tag, e, capture);
      // Whatever the decoding logged is attached to this entry too.
      for (const LogEntry& l : capture.take(LOG_WARNING))
        e.warnings.push_back(l.title + ": " + l.text);
    }
    entries_.push_back(std::move(e));
  }
  findSharing(data);
  // The profile is kept after the walk, since the e.tag pointers refer to its tags.
  profile_ = std::move(profile);
  return true;
}

std::vector<int> TagInventory::find(icSig signature) const {
  std::vector<int> found;
  // Linear search in directory order; a signature listed twice gives several indices.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].signature == signature) found.push_back(int(i));
  return found;
}

void TagInventory::findSharing(const uint8_t* data) {
  // Distinct blocks (offset, size), each with the entries that point at it;
  // empty blocks share nothing.
  using Block = std::pair<uint32_t, uint32_t>;
  std::map<Block, std::vector<int>> blocks;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].size > 0) blocks[{entries_[i].offset, entries_[i].size}].push_back(int(i));

  // Copies: blocks of one size at different offsets, hashed then compared,
  // within the byte budget. Each block gets the first block equal to it.
  std::map<Block, Block> copyOf;
  std::map<uint32_t, std::vector<Block>> bySize;
  // Only blocks of the same size can be copies, so blocks are grouped by size.
  for (const auto& b : blocks) bySize[b.first.second].push_back(b.first);
  uint64_t budget = MAX_COMPARED_BYTES;
  for (const auto& group : bySize) {
    const std::vector<Block>& same = group.second;
    // A size with a single block has no copies.
    if (same.size() < 2) continue;
    const uint32_t size = group.first;
    std::vector<std::pair<uint64_t, Block>> hashed;
    for (const Block& b : same) {
      // Hashing a block costs its size from the budget. When the budget runs out, the rest of this
      // group is left unhashed and bytesCompared_ turns false. Later groups of smaller blocks may
      // still fit.
      if (budget < size) {
        bytesCompared_ = false;
        break;
      }
      budget -= size;
      hashed.push_back({fnv1a(data + b.first, size), b});
    }
    // The stable sort keeps equal hashes in map order, which for one size is ascending offset, so
    // "earlier" means a lower offset.
    std::stable_sort(hashed.begin(), hashed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < hashed.size(); ++i) {
      // Walks back over the earlier blocks with the same hash; j-- > 0 also ends the loop when i
      // is 0.
      for (size_t j = i; j-- > 0 && hashed[j].first == hashed[i].first;) {
        const Block& earlier = hashed[j].second;
        // Matches only blocks that are their own original, so no chains form. With equal blocks at
        // offsets 100, 200 and 300, block 200 maps to 100; block 300 skips 200 and maps to 100.
        if (copyOf.count(earlier) && copyOf[earlier] != earlier) continue;
        if (budget < size) {
          bytesCompared_ = false;
          break;
        }
        budget -= size;
        // Equal hashes are not taken as equal bytes; the blocks are compared.
        if (std::memcmp(data + earlier.first, data + hashed[i].second.first, size) == 0) {
          copyOf[hashed[i].second] = earlier;
          break;
        }
      }
      // A block that matched nothing is its own original.
      if (!copyOf.count(hashed[i].second)) copyOf[hashed[i].second] = hashed[i].second;
    }
  }
  auto original = [&copyOf](const Block& b) {
    auto it = copyOf.find(b);
    // Blocks that were never hashed (of a unique size, or past the budget) are their own original.
    return it == copyOf.end() ? b : it->second;
  };

  // Entries whose blocks are one block, or copies of one, share their data.
  std::map<Block, std::vector<int>> byOriginal;
  for (const auto& b : blocks) {
    // Collects every entry whose block is, or copies, the same original.
    std::vector<int>& group = byOriginal[original(b.first)];
    group.insert(group.end(), b.second.begin(), b.second.end());
  }
  for (const auto& group : byOriginal) {
    for (int i : group.second) {
      TagEntry& e = entries_[size_t(i)];
      for (int j : group.second) {
        if (j == i) continue;
        const TagEntry& other = entries_[size_t(j)];
        // The flag is true when the other entry points at the same offset, the same block, rather
        // than a copy. With A and B at 100 and a copy C at 300, A gets {B, true} and {C, false}.
        e.sharedWith.push_back({j, other.offset == e.offset});
      }
      // Sorted by index, so each list reads in directory order; an entry whose block nothing
      // shares gets an empty list.
      std::sort(
          e.sharedWith.begin(), e.sharedWith.end(),
          [](const TagEntry::Share& a, const TagEntry::Share& b) { return a.index < b.index; });
    }
  }
}
