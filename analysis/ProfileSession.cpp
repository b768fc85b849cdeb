/*
 * Opens a profile from a file or from memory, runs the acceptance checks in a fixed order, and
 * prepares the gray, map and tvi converters. The converters are built into a fresh Held that
 * replaces held_ only when every preparation has succeeded. Later intent changes go through
 * prepare(), which remembers the IntentChoice each converter was last prepared for. It skips the
 * work when the new choice is the same, and it clears that record before trying, so a failed
 * preparation makes the next call prepare again. preparations_ counts every preparation that is
 * attempted.
 */
#include "ProfileSession.h"

#include <cstdio>
#include <initializer_list>

#include "LabConverter.h"
#include "VectorState.h"

namespace {

bool isOutputClass(icSig cls) { return cls == makeSig("prtr") || cls == makeSig("mntr"); }

bool isConnectionSpace(icSig pcs) { return pcs == makeSig("Lab ") || pcs == makeSig("XYZ "); }

bool hasAll(const csICCTagTable& tags, std::initializer_list<icSig> signatures) {
  for (icSig sig : signatures)
    if (!tags.hasTag(sig)) return false;
  return true;
}

// A way from device values to the connection space, as the converter looks
// for one: an A2B table, or the tone-curve forms without tables.
bool hasProofingTransform(const csICCProfile& profile) {
  const csICCTagTable& tags = profile.tagTable();
  // The A2B tables are judged by the presence of their tags alone; without any of them, the
  // tone-curve forms found by toneCurves() also count as a way to the connection space.
  return tags.hasTag(makeSig("A2B0")) || tags.hasTag(makeSig("A2B1")) ||
         tags.hasTag(makeSig("A2B2")) ||
         ProfileSession::toneCurves(profile) != ProfileSession::ToneCurves::None;
}

// An Outcome with only the failure set; a null text leaves signatureText empty.
ProfileSession::Outcome failed(ProfileSession::Failure failure, const char* text = nullptr) {
  ProfileSession::Outcome outcome;
  outcome.failure = failure;
  if (text) outcome.signatureText = text;
  return outcome;
}

}  // namespace

ProfileSession::ToneCurves ProfileSession::toneCurves(const csICCProfile& profile) {
  const csICCProfileHeader& header = profile.header();
  const csICCTagTable& tags = profile.tagTable();
  // The matrix form needs an RGB device on XYZ and all six tags. If any tag is missing it falls
  // through to the gray check, which needs a GRAY device and so yields None.
  if (header.colorSpace() == makeSig("RGB ") && header.pcs() == makeSig("XYZ ") &&
      hasAll(tags, {makeSig("rXYZ"), makeSig("gXYZ"), makeSig("bXYZ"), makeSig("rTRC"),
                    makeSig("gTRC"), makeSig("bTRC")}))
    return ToneCurves::Matrix;
  // Unlike the matrix form, a gray curve is accepted on either connection space.
  if (header.colorSpace() == makeSig("GRAY") && isConnectionSpace(header.pcs()) &&
      tags.hasTag(makeSig("kTRC")))
    return ToneCurves::Gray;
  return ToneCurves::None;
}

bool ProfileSession::hasSeparationTransform(const csICCProfile& profile) {
  const csICCTagTable& tags = profile.tagTable();
  return tags.hasTag(makeSig("B2A0")) || tags.hasTag(makeSig("B2A1")) ||
         tags.hasTag(makeSig("B2A2")) || toneCurves(profile) != ToneCurves::None;
}

ProfileSession::IntentChoice ProfileSession::intentForIndex(int index) {
  IntentChoice choice;
  // Worked cases: index 3 keeps intent 1 and sets absolute white; index 2 gives intent 2 on
  // relative white; -1 or 7 keep the defaults, intent 1 on relative white.
  if (index == 3) {
    choice.whiteMode = csICCProfileConverter::ABSOLUTE;
  } else if (index >= 0 && index <= 2) {
    choice.intent = index;
  }
  return choice;
}

int ProfileSession::prepareForIndex(csICCProfileConverter* converter, int index) {
  if (!converter) return -1;
  const IntentChoice choice = intentForIndex(index);
  // Both settings are applied before prepare(), so the preparation runs on what the index selects.
  converter->setWhiteMode(choice.whiteMode);
  converter->setIntent(choice.intent);
  return converter->prepare();
}

ProfileSession::ProfileSession() = default;
ProfileSession::~ProfileSession() = default;

ProfileSession::Outcome ProfileSession::openFile(const std::string& path, int grayIndex,
                                                 int mapIndex) {
  resetVectorState();  // parametric curves build their tables as they are read
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return failed(Failure::OpenFailed);
  auto profile = std::make_unique<csICCProfile>();
  const int status = profile->setProfile(file);
  // The file is closed whatever setProfile returned, before any early return.
  std::fclose(file);
  if (status != 0) return failed(Failure::ReadFailed);
  return accept(std::move(profile), grayIndex, mapIndex);
}

ProfileSession::Outcome ProfileSession::openMemory(const uint8_t* data, size_t size, int grayIndex,
                                                   int mapIndex) {
  resetVectorState();
  auto profile = std::make_unique<csICCProfile>();
  // There is no file step here, so a memory open never reports OpenFailed.
  if (profile->setProfile(data, size) != 0) return failed(Failure::ReadFailed);
  return accept(std::move(profile), grayIndex, mapIndex);
}

ProfileSession::Outcome ProfileSession::accept(std::unique_ptr<csICCProfile> profile, int grayIndex,
                                               int mapIndex) {
  const csICCProfileHeader& header = profile->header();
  // Class, then device space, then connection space, then a proofing transform; the first check
  // that fails is the one reported.
  if (!isOutputClass(header.deviceClass()))
    return failed(Failure::NotOutputClass, SigText(header.deviceClass()).text);
  const DeviceKind* device = DeviceKind::forSpace(header.colorSpace());
  if (!device) return failed(Failure::UnsupportedSpace, header.colorSpaceName());
  if (!isConnectionSpace(header.pcs())) return failed(Failure::UnsupportedPcs, header.pcsName());
  if (!hasProofingTransform(*profile)) return failed(Failure::NoA2BTables);

  // Everything is built into this local Held; each early return below destroys it, leaving held_
  // as it was.
  auto held = std::make_unique<Held>();
  held->profile = std::move(profile);
  held->device = device;
  csICCProfile* p = held->profile.get();
  using C = csICCProfileConverter;
  // Gray, map, tone value, stopping at the first refusal; `held` then goes
  // with everything in it, and the session keeps what it had. A
  // proofing-only profile gets the tone value converter alone.
  if (hasSeparationTransform(*p)) {
    // Both B2A converters start on intent 1 and relative white; prepare() then sets what their
    // indices select.
    held->gray = std::make_unique<LabConverter>(p, C::B2A, 1, C::RELATIVE);
    held->map = std::make_unique<LabConverter>(p, C::B2A, 1, C::RELATIVE);
    if (prepare(*held->gray, held->grayChoice, grayIndex) != 0 ||
        prepare(*held->map, held->mapChoice, mapIndex) != 0)
      return failed(Failure::PrepareFailed);
  }
  held->tvi = std::make_unique<LabConverter>(p, C::A2B, 1, C::RELATIVE);
  // Counted before the call, so a tvi preparation that fails still counts.
  ++preparations_;
  if (held->tvi->prepare() != 0) return failed(Failure::PrepareFailed);

  // Reached only after every preparation has succeeded.
  held_ = std::move(held);
  return Outcome();
}

int ProfileSession::prepare(csICCProfileConverter& converter, std::optional<IntentChoice>& prepared,
                            int index) {
  const IntentChoice choice = intentForIndex(index);
  // Different indices can select the same choice: switching from index 5 to index 1 gives intent 1
  // on relative white both times, so nothing is prepared again.
  if (prepared && *prepared == choice) return 0;
  // The record is cleared before preparing, so a failure leaves it empty and the next request
  // cannot be skipped.
  prepared.reset();
  resetVectorState();
  ++preparations_;
  const int result = prepareForIndex(&converter, index);
  if (result == 0) prepared = choice;
  return result;
}

int ProfileSession::setGrayIntent(int index) {
  // -1 when no profile is held, or when a proofing-only profile has no gray converter.
  return held_ && held_->gray ? prepare(*held_->gray, held_->grayChoice, index) : -1;
}

int ProfileSession::setMapIntent(int index) {
  return held_ && held_->map ? prepare(*held_->map, held_->mapChoice, index) : -1;
}
