#ifndef GAMUTRY_COLOURLOOKUP_H
#define GAMUTRY_COLOURLOOKUP_H

// One colour through every table of a profile, both ways: the Lookup tab.
// No Qt.
//
// A colour is given as device values (percent of full scale per channel,
// 0..100, as the converter's 0..65535) or as CIELAB. Both directions are
// then shown for it:
//
//   device -> Lab   through each A2B table the profile holds (A2B0, A2B1,
//                   A2B2; a profile without A2B tables through its colorant
//                   matrix and tone curves or its gray curve, as intent 1),
//                   and through intent 1 on absolute white (the paper's
//                   colour as measured). Each result's CIEDE2000 from the
//                   relative colorimetric one.
//   Lab -> device   through each B2A table the profile holds (as the
//                   Accuracy tab takes them: an intent's own table, or the
//                   inverted matrix and curves or gray curve as intent 1),
//                   each result proofed back through A2B1 (relative) and
//                   its CIEDE2000 from the Lab looked up: the round trip.
//
// The device values that go through the A2B tables are the entered ones,
// or the relative colorimetric separation of the entered Lab; the Lab that
// goes through the B2A tables is the entered one, or the relative
// colorimetric proof of the entered device values.
//
// Gamut: through the profile's 'gamt' table where it has one that the
// converter evaluates (0 in gamut, anything more out, as the table's nodes
// say: between in-gamut nodes the table interpolates to 0, while a colour
// between an in-gamut and an out-of-gamut node already comes back from the
// round trip by more than about 1.5 ΔE00 on the generated press), otherwise by the relative
// colorimetric round trip: out of gamut where its CIEDE2000 exceeds ROUND_TRIP_LIMIT.
//
// Every converter speaks Lab (LabConverter), whatever the connection space.
// Values are neither rounded nor clamped (the converters' double path).
// The engine's log is left as it was: what preparing or converting logs is
// dropped.
// The relative colorimetric reference (the A2B rows' ΔE, the proof back,
// the Lab or device values carried over) is intent 1 as the converter
// takes it: A2B1, or A2B0 where the profile has no A2B1.

#include <memory>
#include <string>
#include <vector>

#include "DeviceKind.h"

class csICCProfile;
class csICCProfileConverter;

struct LookupRow {
  int intent = 1;         // 0 perceptual, 1 relative colorimetric, 2 saturation
  bool absolute = false;  // intent 1 on absolute white
  // The tag evaluated ("A2B1", "B2A0", ...), or "Matrix/TRC" / "Gray TRC"
  // where tone curves stand in for a table.
  std::string table;
  double device[DeviceKind::MAX_CHANNELS] = {};  // percent
  double lab[3] = {};                            // A2B: the result; B2A: the proof back
  // A2B: CIEDE2000 from the relative colorimetric row's Lab.
  // B2A: CIEDE2000 of the round trip (the Lab looked up to the proof back).
  double dE = 0.0;
};

struct LookupResult {
  enum class Gamut { Unknown, In, Out };
  enum class GamutBy { None, GamtTag, RoundTrip };

  int channels = 0;
  double device[DeviceKind::MAX_CHANNELS] = {};  // percent: what the A2B rows take
  double lab[3] = {};                            // what the B2A rows take
  std::vector<LookupRow> toLab;                  // in intent order, absolute last
  std::vector<LookupRow> toDevice;               // in intent order
  Gamut gamut = Gamut::Unknown;
  GamutBy gamutBy = GamutBy::None;
  double gamtValue = 0.0;  // the gamt table's output, 0..1 (GamtTag)
  // The relative colorimetric round trip (B2A1 then A2B1), whenever the
  // profile has a separation for intent 1, whichever judged the gamut.
  double roundTripDE = 0.0;
};

class ColourLookup {
 public:
  // CIEDE2000 of the round trip above which a colour counts as out of gamut
  // when the profile has no gamt table.
  static constexpr double ROUND_TRIP_LIMIT = 1.0;
  // The gamt output (0..1) that still counts as 0: half a 16-bit code.
  static constexpr double GAMT_ZERO = 0.5 / 65535.0;

  // Prepares the converters on `profile` (borrowed; it must outlive this).
  // Tables that fail to prepare are left out; ready() tells whether the
  // proofing table (A2B1, or A2B0 as the converter falls back) prepared.
  ColourLookup(csICCProfile* profile, const DeviceKind& device);
  ~ColourLookup();
  ColourLookup(const ColourLookup&) = delete;
  ColourLookup& operator=(const ColourLookup&) = delete;

  bool ready() const { return proof_ != nullptr; }
  int channels() const { return channels_; }
  bool hasGamtTable() const { return gamt_ != nullptr; }

  // From device values (percent, channels() of them; clamped to 0..100) or
  // from L*, a*, b*. False, with *out emptied, when not ready() or a value
  // is not finite.
  bool fromDevice(const double* percent, LookupResult* out) const;
  bool fromLab(const double* lab, LookupResult* out) const;

 private:
  struct Table {
    int intent = 1;
    bool absolute = false;
    std::string name;
    std::unique_ptr<csICCProfileConverter> converter;
  };
  void toLab(const double* percent, LookupResult* out) const;
  void toDevice(const double* lab, LookupResult* out) const;
  void judgeGamut(LookupResult* out) const;

  int channels_ = 0;
  std::vector<Table> a2b_, b2a_;
  // Intent 1, relative: A2B1 (or A2B0 as the converter falls back), and
  // B2A1 (or B2A0, or the inverted curves).
  std::unique_ptr<csICCProfileConverter> proof_, separation_;
  std::unique_ptr<csICCProfileConverter> gamt_;
};

#endif
