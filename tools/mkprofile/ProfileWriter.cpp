#include "ProfileWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ProfileTables.h"
#include "csICCCodec.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCXYZTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCmlucTag.h"
#include "csICCtextTag.h"

namespace mkprofile {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Entries of the input and output tables: 256 for both lut types.
constexpr uint32_t kCurveEntries = 256;
// Entries of a gray profile's kTRC curve.
constexpr int kGrayCurveEntries = 4096;

// A lut tag of the given shape with identity matrix, identity input and
// output curves and a zero grid, made by the engine from its data block; the
// grid is then filled through the tag's entry setters.
std::unique_ptr<csICCmftTag> newLut(icSig signature, bool lut8, uint32_t nIn, uint32_t nOut,
                                    uint32_t grid) {
  const uint32_t bytes = lut8 ? 1 : 2;
  const uint32_t head = lut8 ? 48 : 52;
  size_t nodes = 1;
  for (uint32_t d = 0; d < nIn; ++d) nodes *= grid;
  const size_t size = head + bytes * (kCurveEntries * (nIn + nOut) + nodes * nOut);
  std::vector<uint8_t> block(size, 0);
  writeSig(&block[0], lut8 ? makeSig("mft1") : makeSig("mft2"));
  block[8] = uint8_t(nIn);
  block[9] = uint8_t(nOut);
  block[10] = uint8_t(grid);
  for (int i = 0; i < 3; ++i) writeS15Fixed16Raw(&block[12 + 16 * i], 0x10000);  // e00, e11, e22
  if (!lut8) {
    writeU16(&block[48], int(kCurveEntries));
    writeU16(&block[50], int(kCurveEntries));
  }
  std::unique_ptr<csICCmftTag> tag;
  if (lut8)
    tag.reset(new csICCmft1Tag(signature, uint32_t(size), block.data()));
  else
    tag.reset(new csICCmft2Tag(signature, uint32_t(size), block.data()));

  uint16_t index[16], value[16];
  for (uint32_t e = 0; e < kCurveEntries; ++e) {
    const uint16_t v = uint16_t(e * 65535 / (kCurveEntries - 1));
    for (uint32_t c = 0; c < 16; ++c) {
      index[c] = uint16_t(e);
      value[c] = v;
    }
    tag->setInputEntries(index, value);
    tag->setOutputEntries(index, value);
  }
  return tag;
}

// Calls fn(node, coords) for every grid node in grid order (last input
// channel fastest).
template <typename Fn>
void forEachNode(uint32_t nIn, uint32_t grid, Fn fn) {
  size_t nodes = 1;
  for (uint32_t d = 0; d < nIn; ++d) nodes *= grid;
  uint16_t coords[4] = {0, 0, 0, 0};
  for (size_t node = 0; node < nodes; ++node) {
    fn(node, coords);
    for (int d = int(nIn) - 1; d >= 0; --d) {
      if (++coords[d] < grid) break;
      coords[d] = 0;
    }
  }
}

icSig tableSig(const char* prefix, int intent) {
  const char s[5] = {prefix[0], prefix[1], prefix[2], char('0' + intent), 0};
  return makeSig(s);
}

void append32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  writeU32(&b[b.size() - 4], v);
}

// A type signature and its 4 reserved bytes.
void appendType(std::vector<uint8_t>& b, icSig type) {
  b.resize(b.size() + 8, 0);
  writeSig(&b[b.size() - 8], type);
}

// A version 4 table (lutAtoB when `aToB`, else lutBtoA) holding the grid of a
// filled lut16 tag whose curves are the identity, with a Lab connection
// space: identity A curves on the device side, and B curves that take the
// full-range Lab encoding to the lut16 grid's legacy one (lutBtoA: a 'curv'
// from 0 to 65280) or back (lutAtoB: 'para' 257/256 x, clamped at 1). The
// elements: B curves at 32, the CLUT, the A curves, on 4-byte boundaries.
std::unique_ptr<csICCTag> version4(const csICCmftTag& lut, bool aToB) {
  const uint32_t nIn = lut.numInputChannels(), nOut = lut.numOutputChannels();
  const uint32_t g = uint32_t(lut.numGridPoints(0));
  const uint32_t nB = aToB ? nOut : nIn, nA = aToB ? nIn : nOut;
  std::vector<uint8_t> b(32, 0);
  writeSig(&b[0], aToB ? makeSig("mAB ") : makeSig("mBA "));
  b[8] = uint8_t(nIn);
  b[9] = uint8_t(nOut);
  writeU32(&b[12], uint32_t(b.size()));
  for (uint32_t c = 0; c < nB; ++c) {
    if (aToB) {  // para type 1: g = 1, a = 257/256, b = 0
      appendType(b, makeSig("para"));
      append32(b, 1u << 16);  // function type 1, reserved
      append32(b, 0x10000);
      append32(b, 0x10100);
      append32(b, 0);
    } else {  // curv of two entries, 0 and 65280
      appendType(b, makeSig("curv"));
      append32(b, 2);
      append32(b, 65280);
    }
  }
  writeU32(&b[24], uint32_t(b.size()));
  const size_t clut = b.size();
  b.resize(clut + 20, 0);
  for (uint32_t d = 0; d < nIn; ++d) b[clut + d] = uint8_t(g);
  b[clut + 16] = 2;
  forEachNode(nIn, g, [&](size_t, const uint16_t* coords) {
    uint16_t v[16];
    lut.getGridPoint(coords, v);
    for (uint32_t k = 0; k < nOut; ++k) {
      b.resize(b.size() + 2);
      writeU16(&b[b.size() - 2], v[k]);
    }
  });
  b.resize((b.size() + 3) & ~size_t(3), 0);
  writeU32(&b[28], uint32_t(b.size()));
  for (uint32_t c = 0; c < nA; ++c) {  // identity 'curv' (no entries)
    appendType(b, makeSig("curv"));
    append32(b, 0);
  }
  return std::unique_ptr<csICCTag>(new csICCmABTag(lut.signature(), uint32_t(b.size()), b.data()));
}

// A description as the profile's version wants it: 'desc' (version 2) or
// 'mluc' (version 4, en-US).
std::unique_ptr<csICCTag> description(icSig signature, const std::string& text, bool v4) {
  if (!v4) return std::unique_ptr<csICCTag>(new csICCdescTag(signature, text.c_str()));
  std::unique_ptr<csICCmlucTag> tag(new csICCmlucTag(signature, 0, nullptr));
  std::vector<uint8_t> utf16;
  for (char c : text) utf16.insert(utf16.end(), {0, uint8_t(c)});
  tag->addRecord(csICCmlucTag::code("en"), csICCmlucTag::code("US"), uint32_t(utf16.size()),
                 utf16.data());
  return std::unique_ptr<csICCTag>(tag.release());
}

class Builder {
 public:
  Builder(const Options& o, BuildReport* report)
      : o_(o), model_(o.space, o.conditions), report_(report) {}

  int build(csICCProfile& profile, std::string& error);

 private:
  bool add(csICCProfile& profile, const csICCTag& tag, std::string& error);
  const B2ATable& b2aTable(int intent);
  std::unique_ptr<csICCTag> finish(csICCmftTag& lut, bool aToB) const;

  const Options& o_;
  PrinterModel model_;
  BuildReport* report_;
  std::unique_ptr<B2ATable> b2a_[3];
};

bool Builder::add(csICCProfile& profile, const csICCTag& tag, std::string& error) {
  if (profile.tagTable().addTag(&tag) == 0) return true;
  char sig[5];
  const icSig s = tag.signature();
  std::memcpy(sig, &s, 4);
  sig[4] = 0;
  error = std::string("could not add tag '") + sig + "'";
  return false;
}

const B2ATable& Builder::b2aTable(int intent) {
  if (!b2a_[intent]) {
    const auto start = Clock::now();
    const Separator sep(model_, intentSettings(o_, intent));
    b2a_[intent].reset(new B2ATable(computeB2A(sep, o_.b2aGrid, o_.lut8, o_.a2bGrid)));
    if (report_) report_->seconds[3 + intent] = since(start);
  }
  return *b2a_[intent];
}

// The filled lut16 or lut8 tag as it goes into the profile: its bytes in file
// order, or, for a version 4 profile, the version 4 table of the same grid.
std::unique_ptr<csICCTag> Builder::finish(csICCmftTag& lut, bool aToB) const {
  lut.prepareForWrite();  // file byte order before the bytes are copied
  if (o_.v4) return version4(lut, aToB);
  return std::unique_ptr<csICCTag>(new csICCTag(lut));
}

int Builder::build(csICCProfile& profile, std::string& error) {
  const int channels = model_.channels();
  const bool rgb = o_.space == DeviceSpace::RGB;
  const bool gray = o_.space == DeviceSpace::GRAY;
  csICCProfileHeader& h = profile.header();
  if (o_.v4) h.setVersion(4, 3, 0);
  h.setDeviceClass(o_.display ? makeSig("mntr") : makeSig("prtr"));
  h.setColorSpace(o_.space == DeviceSpace::CMYK  ? makeSig("CMYK")
                  : o_.space == DeviceSpace::CMY ? makeSig("CMY ")
                  : gray                         ? makeSig("GRAY")
                                                 : makeSig("RGB "));
  h.setPcs(o_.xyzPcs ? makeSig("XYZ ") : makeSig("Lab "));
  h.setRenderingIntent(0);

  if (!add(profile, *description(makeSig("desc"), o_.description, o_.v4), error)) return -1;
  if (o_.v4) {
    if (!add(profile, *description(makeSig("cprt"), o_.copyright, true), error)) return -1;
  } else if (!add(profile, csICCtextTag(makeSig("cprt"), o_.copyright.c_str()), error)) {
    return -1;
  }
  const XYZ paper = model_.paperXYZ();
  if (!add(profile,
           csICCXYZTag(makeSig("wtpt"), float(paper.X / 100.0), float(paper.Y / 100.0),
                       float(paper.Z / 100.0), 1),
           error))
    return -1;
  if (gray) {
    const std::vector<uint16_t> curve = grayCurve(model_, kGrayCurveEntries, o_.xyzPcs);
    std::vector<uint8_t> block(12 + 2 * curve.size(), 0);
    writeSig(&block[0], makeSig("curv"));
    writeU32(&block[8], uint32_t(curve.size()));
    for (size_t i = 0; i < curve.size(); ++i) writeU16(&block[12 + 2 * i], curve[i]);
    if (!add(profile, csICCTag(makeSig("kTRC"), uint32_t(block.size()), block.data()), error))
      return -1;
  }

  // Device -> PCS. A2B tables of intents with the same PCS mapping hold the
  // same numbers; they are computed once per mapping (gray: one mapping).
  std::unique_ptr<csICCTag> a2b[3];
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.a2b[intent].write || o_.a2b[intent].copyOf >= 0) continue;
    const auto start = Clock::now();
    std::vector<Lab> lab;
    if (o_.linear) {
      lab = computeLinearA2B(o_.linearOrigin, o_.linearStep, channels, o_.a2bGrid);
    } else if (gray) {
      lab = grayA2B(model_, o_.a2bGrid);
    } else {
      const Separator sep(model_, intentSettings(o_, intent));
      lab = computeA2B(sep, o_.a2bGrid);
    }
    std::unique_ptr<csICCmftTag> lut =
        newLut(tableSig("A2B", intent), o_.lut8, channels, 3, o_.a2bGrid);
    forEachNode(channels, o_.a2bGrid, [&](size_t node, const uint16_t* coords) {
      uint16_t v[3];
      encodeLab(lab[node], o_.lut8, v);
      lut->setGridPoint(coords, v);
    });
    a2b[intent] = finish(*lut, true);
    if (report_) report_->seconds[intent] = since(start);
  }
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.a2b[intent].write) continue;
    const int source = o_.a2b[intent].copyOf >= 0 ? o_.a2b[intent].copyOf : intent;
    std::unique_ptr<csICCTag> copy(
        tagFactory(tableSig("A2B", intent), a2b[source]->size(), a2b[source]->data()));
    if (!copy || !add(profile, *copy, error)) return -1;
  }

  // PCS -> device.
  std::unique_ptr<csICCTag> b2a[3];
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.b2a[intent].write || o_.b2a[intent].copyOf >= 0) continue;
    std::unique_ptr<csICCmftTag> lut =
        newLut(tableSig("B2A", intent), o_.lut8, 3, channels, o_.b2aGrid);
    double most = 0;
    if (gray) {
      const auto start = Clock::now();
      const std::vector<double> device = grayB2A(model_, o_.b2aGrid, o_.lut8);
      const double top = o_.lut8 ? 255 : 65535;
      forEachNode(3, o_.b2aGrid, [&](size_t node, const uint16_t* coords) {
        const double code = std::floor(std::clamp(device[node], 0.0, 1.0) * top + 0.5);
        const uint16_t v = uint16_t(o_.lut8 ? code * 257 : code);
        lut->setGridPoint(coords, &v);
        most = std::max(most, 100.0 - code / top * 100.0);
      });
      if (report_) report_->seconds[3 + intent] = since(start);
    } else {
      const B2ATable& t = b2aTable(intent);
      const double limit = o_.inkLimit[intent] / 100.0;
      forEachNode(3, o_.b2aGrid, [&](size_t node, const uint16_t* coords) {
        uint16_t v[4];
        encodeDevice(&t.device[node * channels], channels, rgb, limit, o_.lut8, v);
        lut->setGridPoint(coords, v);
        double sum = 0;
        for (int c = 0; c < channels; ++c) sum += rgb ? 65535 - v[c] : v[c];
        most = std::max(most, sum / 655.35);
      });
    }
    b2a[intent] = finish(*lut, false);
    if (report_) report_->maxInk[intent] = most;
  }
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.b2a[intent].write) continue;
    const int source = o_.b2a[intent].copyOf >= 0 ? o_.b2a[intent].copyOf : intent;
    std::unique_ptr<csICCTag> copy(
        tagFactory(tableSig("B2A", intent), b2a[source]->size(), b2a[source]->data()));
    if (!copy || !add(profile, *copy, error)) return -1;
  }

  // Gamut: what the relative colorimetric separation cannot reach.
  if (o_.gamt) {
    const auto start = Clock::now();
    const std::vector<double> gamut = computeGamut(b2aTable(1));
    std::unique_ptr<csICCmftTag> tag = newLut(makeSig("gamt"), o_.lut8, 3, 1, o_.b2aGrid);
    size_t outside = 0;
    forEachNode(3, o_.b2aGrid, [&](size_t node, const uint16_t* coords) {
      const double top = o_.lut8 ? 255 : 65535;
      double code = std::floor(gamut[node] * top + 0.5);
      if (gamut[node] > 0 && code < 1) code = 1;  // out of gamut is never 0
      const uint16_t v = uint16_t(o_.lut8 ? code * 257 : code);
      tag->setGridPoint(coords, &v);
      if (gamut[node] > 0) ++outside;
    });
    if (!add(profile, *finish(*tag, false), error)) return -1;
    if (report_) {
      report_->seconds[6] = since(start);
      report_->outOfGamut = double(outside) / double(gamut.size());
    }
  }

  // Private texts: model and manufacturer as descriptions, the rest as text.
  struct Text {
    bool given;
    icSig sig;
    const std::string* text;
    bool desc;
  } texts[] = {{o_.hasModel, makeSig("dmdd"), &o_.model, true},
               {o_.hasManufacturer, makeSig("dmnd"), &o_.manufacturer, true},
               {o_.hasMedium, makeSig("Dmed"), &o_.medium, false},
               {o_.hasInk, makeSig("Dink"), &o_.ink, false},
               {o_.hasNotes, makeSig("Dnot"), &o_.notes, false}};
  for (const Text& t : texts) {
    if (!t.given) continue;
    const bool ok = t.desc ? add(profile, *description(t.sig, *t.text, o_.v4), error)
                           : add(profile, csICCtextTag(t.sig, t.text->c_str()), error);
    if (!ok) return -1;
  }
  return 0;
}

}  // namespace

int buildProfile(const Options& options, csICCProfile& profile, std::string& error,
                 BuildReport* report) {
  Builder builder(options, report);
  return builder.build(profile, error);
}

int writeProfile(const Options& options, std::string& error, BuildReport* report) {
  csICCProfile profile;
  if (buildProfile(options, profile, error, report) != 0) return -1;
  if (report) report->valid = profile.isValid();
  FILE* f = std::fopen(options.output.c_str(), "wb");
  if (!f) {
    error = "cannot open '" + options.output + "' for writing";
    return -1;
  }
  const bool written = profile.write(f) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(options.output.c_str());
    error = "writing '" + options.output + "' failed";
    return -1;
  }
  return 0;
}

}  // namespace mkprofile
