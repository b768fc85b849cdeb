/*
 * Turns one colour, given as device percentages or as Lab, into rows for every table of a profile
 * in both directions, plus a gamut verdict. The constructor prepares every converter once and
 * keeps them; the const lookups only evaluate them. fromDevice and fromLab first settle the pair
 * of inputs: the entered device values with their relative proof, or the entered Lab with its
 * relative separation. toLab then fills the A2B rows, toDevice fills the B2A rows, and judgeGamut
 * fills the gamut fields from separation_, proof_ and gamt_.
 */
#include "ColourLookup.h"

#include <algorithm>
#include <cmath>

#include "CIEDE2000.h"
#include "LabConverter.h"
#include "LogCapture.h"
#include "csICCProfile.h"

namespace {

using Converter = csICCProfileConverter;

// Device units per percent: 100 % is 65535, the converter's full scale.
constexpr double DEVICE_PER_PERCENT = 655.35;  // converter device scale

// Inverse of decodeLab, into the converter's full-range Lab encoding; for example L* 50 becomes
// 32767.5 and a* 0 becomes 32896.
void encodeLab(const double* lab, double* v) {
  v[0] = lab[0] * 65535.0 / 100.0;
  v[1] = (lab[1] + 128.0) * 257.0;
  v[2] = (lab[2] + 128.0) * 257.0;
}

void decodeLab(const double* v, double* lab) {
  lab[0] = v[0] * 100.0 / 65535.0;
  lab[1] = v[1] / 257.0 - 128.0;
  lab[2] = v[2] / 257.0 - 128.0;
}

std::unique_ptr<Converter> prepared(csICCProfile* profile, int dir, int intent, int white) {
  auto c = std::make_unique<LabConverter>(profile, dir, intent, white);
  if (c->prepare() != 0) return nullptr;
  return c;
}

// Builds the four-character tag name from a three-letter prefix and the intent digit, so "B2A"
// with intent 2 looks up "B2A2".
csICCTag* tableTag(csICCProfile* profile, const char* prefix, int intent) {
  const char name[5] = {prefix[0], prefix[1], prefix[2], char('0' + intent), 0};
  return profile->tagTable().findTag(makeSig(name));
}

// What the converter evaluates, named as the tab shows it.
std::string wayName(csICCProfile* profile, const Converter& c, const char* prefix) {
  // Tone curves are checked before tables. A table tag that matches none of the three intents'
  // tags is shown under the bare prefix.
  if (c.usesMatrixTRC()) return "Matrix/TRC";
  if (c.usesGrayTRC()) return "Gray TRC";
  for (int i = 0; i < 3; ++i)
    if (c.tableTag() && c.tableTag() == tableTag(profile, prefix, i))
      return std::string(prefix) + char('0' + i);
  return prefix;
}

// The converter of `intent` in one direction when the profile holds that
// intent's own table and the converter evaluates it (not the intent-0
// fallback); for a profile without tables in that direction, intent 1's
// converter when tone curves stand in for them.
std::unique_ptr<Converter> ownTable(csICCProfile* profile, int dir, int intent) {
  const char* prefix = dir == Converter::A2B ? "A2B" : "B2A";
  // With no table in this direction, only intent 1 is tried, so the matrix or gray curves appear
  // once. With tables present, an intent lacking its own tag is skipped rather than shown as a
  // repeat of the intent-0 fallback.
  bool any = false;
  for (int i = 0; i < 3; ++i) any = any || tableTag(profile, prefix, i);
  csICCTag* tag = tableTag(profile, prefix, intent);
  if (!any && intent != 1) return nullptr;
  if (any && !tag) return nullptr;
  std::unique_ptr<Converter> c = prepared(profile, dir, intent, Converter::RELATIVE);
  if (!c) return nullptr;
  if (!tag) return c->usesMatrixTRC() || c->usesGrayTRC() ? std::move(c) : nullptr;
  // The converter fell back to another tag than this intent's own, so the row would duplicate that
  // table.
  if (c->tableTag() && c->tableTag() != tag) return nullptr;
  return c;
}

void proofLab(Converter& proof, const double* percent, int channels, double* lab) {
  double in[DeviceKind::MAX_CHANNELS] = {}, out[3] = {};
  for (int c = 0; c < channels; ++c) in[c] = percent[c] * DEVICE_PER_PERCENT;
  proof.convert(in, out, 1, 0, 0);
  decodeLab(out, lab);
}

void separate(Converter& separation, const double* lab, int channels, double* percent) {
  double in[3], out[DeviceKind::MAX_CHANNELS] = {};
  encodeLab(lab, in);
  separation.convert(in, out, 1, 0, 0);
  for (int c = 0; c < channels; ++c) percent[c] = out[c] / DEVICE_PER_PERCENT;
}

}  // namespace

ColourLookup::ColourLookup(csICCProfile* profile, const DeviceKind& device)
    : channels_(device.channels) {
  // Trying intents the profile has no table for logs the converters'
  // refusals, which explain nothing here.
  LogCapture quiet;
  // Returning here leaves proof_ null, so ready() is false and both lookups fail.
  if (!profile || channels_ < 1 || channels_ > DeviceKind::MAX_CHANNELS) return;
  for (int dir : {int(Converter::A2B), int(Converter::B2A)}) {
    std::vector<Table>& tables = dir == Converter::A2B ? a2b_ : b2a_;
    const char* prefix = dir == Converter::A2B ? "A2B" : "B2A";
    for (int intent = 0; intent < 3; ++intent) {
      std::unique_ptr<Converter> c = ownTable(profile, dir, intent);
      // An A2B table must take channels_ inputs and give 3 outputs; a B2A table the reverse. A
      // mismatched table is left out silently.
      if (!c || c->numInputChannels() != (dir == Converter::A2B ? channels_ : 3) ||
          c->numOutputChannels() != (dir == Converter::A2B ? 3 : channels_))
        continue;
      tables.push_back({intent, false, wayName(profile, *c, prefix), std::move(c)});
    }
  }
  // proof_ is prepared apart from a2b_ and accepts the converter's A2B0 fallback that ownTable
  // refuses. A profile with only A2B0 thus still gets a proofing reference.
  proof_ = prepared(profile, Converter::A2B, 1, Converter::RELATIVE);
  if (proof_ && (proof_->numInputChannels() != channels_ || proof_->numOutputChannels() != 3))
    proof_.reset();
  if (!proof_) return;
  // Appended after the per-intent tables, so the absolute row always comes last in toLab.
  if (auto abs = prepared(profile, Converter::A2B, 1, Converter::ABSOLUTE))
    a2b_.push_back({1, true, wayName(profile, *abs, "A2B"), std::move(abs)});
  // separation_ may stay null. fromLab then carries all-zero device values, and no round trip is
  // judged.
  separation_ = prepared(profile, Converter::B2A, 1, Converter::RELATIVE);
  if (separation_ &&
      (separation_->numInputChannels() != 3 || separation_->numOutputChannels() != channels_))
    separation_.reset();
  if (profile->tagTable().findTag(makeSig("gamt"))) {
    gamt_ = prepared(profile, Converter::B2GAMUT, 0, Converter::RELATIVE);
    if (gamt_ && (gamt_->numInputChannels() != 3 || gamt_->numOutputChannels() != 1)) gamt_.reset();
  }
}

ColourLookup::~ColourLookup() = default;

bool ColourLookup::fromDevice(const double* percent, LookupResult* out) const {
  LogCapture quiet;
  *out = LookupResult();
  if (!ready()) return false;
  double device[DeviceKind::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    if (!std::isfinite(percent[c])) return false;
    // Out-of-range inputs are pinned, so 120 becomes 100 and -5 becomes 0; the clamped values are
    // what the rows show.
    device[c] = std::clamp(percent[c], 0.0, 100.0);
  }
  double lab[3];
  // The relative proof becomes the Lab that the B2A rows and the gamut judgement take.
  proofLab(*proof_, device, channels_, lab);
  toLab(device, out);
  toDevice(lab, out);
  judgeGamut(out);
  return true;
}

bool ColourLookup::fromLab(const double* lab, LookupResult* out) const {
  LogCapture quiet;
  *out = LookupResult();
  if (!ready() || !std::isfinite(lab[0]) || !std::isfinite(lab[1]) || !std::isfinite(lab[2]))
    return false;
  double device[DeviceKind::MAX_CHANNELS] = {};
  if (separation_) separate(*separation_, lab, channels_, device);
  toLab(device, out);
  toDevice(lab, out);
  judgeGamut(out);
  return true;
}

void ColourLookup::toLab(const double* percent, LookupResult* out) const {
  out->channels = channels_;
  std::copy(percent, percent + channels_, out->device);
  double reference[3];
  // Every A2B row's dE is measured against this proof. The row evaluating the same table as proof_
  // therefore shows 0.
  proofLab(*proof_, percent, channels_, reference);
  for (const Table& t : a2b_) {
    LookupRow row;
    row.intent = t.intent;
    row.absolute = t.absolute;
    row.table = t.name;
    std::copy(percent, percent + channels_, row.device);
    proofLab(*t.converter, percent, channels_, row.lab);
    row.dE = ciede2000(row.lab, reference);
    out->toLab.push_back(row);
  }
}

void ColourLookup::toDevice(const double* lab, LookupResult* out) const {
  std::copy(lab, lab + 3, out->lab);
  for (const Table& t : b2a_) {
    LookupRow row;
    row.intent = t.intent;
    row.table = t.name;
    separate(*t.converter, lab, channels_, row.device);
    // Each separation is proofed back through proof_, not through the row's own intent, so every
    // round trip shares one reference.
    proofLab(*proof_, row.device, channels_, row.lab);
    row.dE = ciede2000(lab, row.lab);
    out->toDevice.push_back(row);
  }
}

void ColourLookup::judgeGamut(LookupResult* out) const {
  if (separation_) {
    double device[DeviceKind::MAX_CHANNELS] = {}, back[3];
    separate(*separation_, out->lab, channels_, device);
    proofLab(*proof_, device, channels_, back);
    out->roundTripDE = ciede2000(out->lab, back);
    out->gamutBy = LookupResult::GamutBy::RoundTrip;
    out->gamut =
        out->roundTripDE > ROUND_TRIP_LIMIT ? LookupResult::Gamut::Out : LookupResult::Gamut::In;
  }
  // When both are present, the gamt verdict replaces the round-trip verdict, while roundTripDE is
  // kept.
  if (gamt_) {
    double in[3], flag = 0;
    encodeLab(out->lab, in);
    gamt_->convert(in, &flag, 1, 0, 0);
    // Scaled to 0..1; GAMT_ZERO lets half a 16-bit code still count as in gamut.
    out->gamtValue = flag / 65535.0;
    out->gamutBy = LookupResult::GamutBy::GamtTag;
    out->gamut = out->gamtValue > ColourLookup::GAMT_ZERO ? LookupResult::Gamut::Out
                                                          : LookupResult::Gamut::In;
  }
}
