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
#include "csICCmft1Tag.h"
#include "csICCmft2Tag.h"
#include "csICCtextTag.h"

namespace mkprofile {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Entries of the input and output tables: 256 for both lut types.
constexpr uint32_t kCurveEntries = 256;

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

class Builder {
 public:
  Builder(const Options& o, BuildReport* report)
      : o_(o), model_(o.space, o.conditions), report_(report) {}

  int build(csICCProfile& profile, std::string& error);

 private:
  bool add(csICCProfile& profile, const csICCTag& tag, std::string& error);
  const B2ATable& b2aTable(int intent);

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

int Builder::build(csICCProfile& profile, std::string& error) {
  const int channels = model_.channels();
  const bool rgb = o_.space == DeviceSpace::RGB;
  csICCProfileHeader& h = profile.header();
  h.setDeviceClass(o_.display ? makeSig("mntr") : makeSig("prtr"));
  h.setColorSpace(o_.space == DeviceSpace::CMYK  ? makeSig("CMYK")
                  : o_.space == DeviceSpace::CMY ? makeSig("CMY ")
                                                 : makeSig("RGB "));
  h.setPcs(makeSig("Lab "));
  h.setRenderingIntent(0);

  if (!add(profile, csICCdescTag(makeSig("desc"), o_.description.c_str()), error)) return -1;
  if (!add(profile, csICCtextTag(makeSig("cprt"), o_.copyright.c_str()), error)) return -1;
  const XYZ paper = model_.paperXYZ();
  if (!add(profile,
           csICCXYZTag(makeSig("wtpt"), float(paper.X / 100.0), float(paper.Y / 100.0),
                       float(paper.Z / 100.0), 1),
           error))
    return -1;

  // Device -> PCS. A2B tables of intents with the same PCS mapping hold the
  // same numbers; they are computed once per mapping.
  std::unique_ptr<csICCmftTag> a2b[3];
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.a2b[intent].write || o_.a2b[intent].copyOf >= 0) continue;
    const auto start = Clock::now();
    const Separator sep(model_, intentSettings(o_, intent));
    const std::vector<Lab> lab =
        o_.linear ? computeLinearA2B(o_.linearOrigin, o_.linearStep, channels, o_.a2bGrid)
                  : computeA2B(sep, o_.a2bGrid);
    a2b[intent] = newLut(tableSig("A2B", intent), o_.lut8, channels, 3, o_.a2bGrid);
    forEachNode(channels, o_.a2bGrid, [&](size_t node, const uint16_t* coords) {
      uint16_t v[3];
      encodeLab(lab[node], o_.lut8, v);
      a2b[intent]->setGridPoint(coords, v);
    });
    if (report_) report_->seconds[intent] = since(start);
  }
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.a2b[intent].write) continue;
    const int source = o_.a2b[intent].copyOf >= 0 ? o_.a2b[intent].copyOf : intent;
    a2b[source]->prepareForWrite();  // file byte order before the bytes are copied
    csICCTag copy(*a2b[source]);
    copy.setSignature(tableSig("A2B", intent));
    if (!add(profile, copy, error)) return -1;
  }

  // PCS -> device.
  std::unique_ptr<csICCmftTag> b2a[3];
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.b2a[intent].write || o_.b2a[intent].copyOf >= 0) continue;
    const B2ATable& t = b2aTable(intent);
    const double limit = o_.inkLimit[intent] / 100.0;
    b2a[intent] = newLut(tableSig("B2A", intent), o_.lut8, 3, channels, o_.b2aGrid);
    double most = 0;
    forEachNode(3, o_.b2aGrid, [&](size_t node, const uint16_t* coords) {
      uint16_t v[4];
      encodeDevice(&t.device[node * channels], channels, rgb, limit, o_.lut8, v);
      b2a[intent]->setGridPoint(coords, v);
      double sum = 0;
      for (int c = 0; c < channels; ++c) sum += rgb ? 65535 - v[c] : v[c];
      most = std::max(most, sum / 655.35);
    });
    if (report_) report_->maxInk[intent] = most;
  }
  for (int intent = 0; intent < 3; ++intent) {
    if (!o_.b2a[intent].write) continue;
    const int source = o_.b2a[intent].copyOf >= 0 ? o_.b2a[intent].copyOf : intent;
    b2a[source]->prepareForWrite();
    csICCTag copy(*b2a[source]);
    copy.setSignature(tableSig("B2A", intent));
    if (!add(profile, copy, error)) return -1;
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
    tag->prepareForWrite();
    if (!add(profile, *tag, error)) return -1;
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
    const bool ok = t.desc ? add(profile, csICCdescTag(t.sig, t.text->c_str()), error)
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
