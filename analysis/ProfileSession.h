#ifndef GAMUTRY_PROFILESESSION_H
#define GAMUTRY_PROFILESESSION_H

// One profile as the program works with it: opened from a file or from
// memory, checked against what the program can analyse, its device kind
// resolved, and the three converters of the analysis tabs prepared on it:
//
//   gray  B2A, the gray separation tab's intent box
//   map   B2A, the gamut mapping tab's intent box
//   tvi   A2B, relative colorimetric on relative white (tone value increase,
//         and the way back of the gamut mapping)
//
// A profile is accepted when it is an output ('prtr') or display ('mntr')
// class profile of a CMYK, CMY, RGB or gray device, with Lab or XYZ as
// connection space and a way from device values to it: one of A2B0, A2B1,
// A2B2, or without them the colorant matrix and tone curves of an RGB device
// on XYZ (rXYZ, gXYZ, bXYZ, rTRC, gTRC, bTRC) or a gray device's kTRC. The
// checks run in that order and the first failure is the one reported. An
// accepted profile must then prepare its converters (gray, map, tvi,
// stopping at the first failure); the B2A ones take the profile's B2A
// tables, or invert the matrix and curves (or the gray curve) where it has
// none.
//
// A proofing-only profile (A2B tables, but no B2A table and no matrix and
// curves or gray curve to invert) is accepted too: it has no way from the
// connection space back to the device, so its session holds no gray and no
// map converter (both null, hasSeparation() false); only the tvi converter
// is prepared. Whatever needs a separation (the gray separation, the gamut
// mapping slice, the accuracy sweep) has nothing to show for it.
//
// The converters speak Lab on their connection-space side whatever the
// profile's is (LabConverter): an XYZ connection space is translated on D50,
// so every analysis runs on Lab.
//
// Opening is all or nothing: a profile refused at any step, preparation
// included, leaves the session holding exactly what it held before.
//
// The texts of the failures belong to the callers (the window and the report
// word them alike). The engine's diagnostic log is left as it is: after a
// failure whose outcome says logExplains(), the caller dumps and clears it.
// No Qt.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DeviceKind.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

class ProfileSession {
 public:
  enum class Failure {
    None,
    OpenFailed,        // the file cannot be opened
    ReadFailed,        // the engine refused the bytes (the log says why)
    NotOutputClass,    // device class other than prtr / mntr
    UnsupportedSpace,  // device space other than CMYK / CMY / RGB / GRAY
    UnsupportedPcs,    // connection space neither Lab nor XYZ (a malformed file)
    NoA2BTables,       // no A2B table, and no matrix and curves (or gray curve) instead
    PrepareFailed      // a converter refused the profile (the log says why)
  };

  struct Outcome {
    Failure failure = Failure::None;
    // What a message names: the device class's four characters
    // (NotOutputClass), the colour space's name with its trailing blanks
    // (UnsupportedSpace) or the connection space's name (UnsupportedPcs);
    // empty otherwise. Bytes of the file, to be read as Latin-1.
    std::string signatureText;

    bool accepted() const { return failure == Failure::None; }
    // The engine's log explains the failure (read and prepare failures).
    bool logExplains() const {
      return failure == Failure::ReadFailed || failure == Failure::PrepareFailed;
    }
  };

  // What an intent box index selects. The boxes list 0 perceptual, 1 relative
  // colorimetric, 2 saturation; index 3 stands for absolute colorimetric
  // (intent 1 on absolute white). Any other index, such as the -1 of an
  // empty box, is taken as 1: relative colorimetric, the boxes' default.
  struct IntentChoice {
    int intent = 1;
    int whiteMode = csICCProfileConverter::RELATIVE;
    bool operator==(const IntentChoice& o) const {
      return intent == o.intent && whiteMode == o.whiteMode;
    }
  };
  static IntentChoice intentForIndex(int index);

  // How the converters go between device values and the connection space
  // where the profile has no table for a direction: the colorant matrix and
  // tone curves of an RGB device on XYZ (rXYZ, gXYZ, bXYZ, rTRC, gTRC, bTRC),
  // or a gray device's kTRC, inverted for B2A. What the tags say, as the
  // converters look for them; whether they can be evaluated is for the
  // converters' preparation to find out.
  enum class ToneCurves { None, Matrix, Gray };
  static ToneCurves toneCurves(const csICCProfile& profile);

  // Configures a B2A converter for an intent box index and prepares it;
  // prepare()'s result, -1 for a null converter. Every preparation of the
  // gray and map converters goes through here.
  static int prepareForIndex(csICCProfileConverter* converter, int index);

  ProfileSession();
  ~ProfileSession();
  ProfileSession(const ProfileSession&) = delete;
  ProfileSession& operator=(const ProfileSession&) = delete;

  // Opens the file (`path` as the C library takes it: UTF-8 bytes on this
  // platform, mode "rb"), reads it whole, checks it and prepares the
  // converters with the given intent box indices.
  Outcome openFile(const std::string& path, int grayIndex, int mapIndex);
  // The same on `size` bytes in memory (copied; the caller keeps them).
  Outcome openMemory(const uint8_t* data, size_t size, int grayIndex, int mapIndex);

  bool holdsProfile() const { return held_ != nullptr; }
  // All null while the session holds no profile; gray and map are null too
  // for a proofing-only profile.
  csICCProfile* profile() const { return held_ ? held_->profile.get() : nullptr; }
  const DeviceKind* device() const { return held_ ? held_->device : nullptr; }
  csICCProfileConverter* grayConverter() const { return held_ ? held_->gray.get() : nullptr; }
  csICCProfileConverter* mapConverter() const { return held_ ? held_->map.get() : nullptr; }
  csICCProfileConverter* tviConverter() const { return held_ ? held_->tvi.get() : nullptr; }
  // The held profile has a way back to the device (B2A tables, or tone
  // curves to invert): false without a profile and for a proofing-only one.
  bool hasSeparation() const { return held_ && held_->gray; }

  // The profile's tags give a way from the connection space to the device,
  // as the B2A converters look for one: a B2A table, or tone curves to invert.
  static bool hasSeparationTransform(const csICCProfile& profile);

  // Point the gray or map converter at an intent box index. The converter is
  // prepared only when it is not already prepared for what the index
  // selects, so the intent slots that run right after a load prepare nothing
  // again. 0 when nothing needed doing or the preparation succeeded;
  // prepare()'s result when it failed (the converter is then left in the
  // state prepare() leaves, and the next call prepares again); -1 without a
  // profile or without the converter (proofing-only).
  int setGrayIntent(int index);
  int setMapIntent(int index);

  // Converter preparations run so far (each accepted load runs three, a
  // proofing-only one one).
  unsigned preparations() const { return preparations_; }

 private:
  // A profile with its converters. The profile is declared first: the
  // converters refer to it and are destroyed before it.
  struct Held {
    std::unique_ptr<csICCProfile> profile;
    const DeviceKind* device = nullptr;
    std::unique_ptr<csICCProfileConverter> gray, map, tvi;
    // What gray and map are prepared for; empty after a failed preparation.
    std::optional<IntentChoice> grayChoice, mapChoice;
  };

  Outcome accept(std::unique_ptr<csICCProfile> profile, int grayIndex, int mapIndex);
  int prepare(csICCProfileConverter& converter, std::optional<IntentChoice>& prepared, int index);

  std::unique_ptr<Held> held_;
  unsigned preparations_ = 0;
};

#endif
