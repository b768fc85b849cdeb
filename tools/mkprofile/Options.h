#ifndef MKPROFILE_OPTIONS_H
#define MKPROFILE_OPTIONS_H

// Command line of gamutry-mkprofile, parsed into a plain description of the
// profile to write. No engine dependency.

#include <string>
#include <vector>

#include "PrinterModel.h"

namespace mkprofile {

// One of A2B0..2 or B2A0..2: whether it is written, and whether its data is
// a byte-identical copy of another intent's table of the same direction.
struct TableChoice {
  bool write = false;
  int copyOf = -1;  // -1: own data; otherwise the intent (0..2) whose table is copied
};

struct Options {
  std::string output;
  DeviceSpace space = DeviceSpace::CMYK;
  bool display = false;  // device class mntr instead of prtr
  bool lut8 = false;     // lut8 (mft1) tables instead of lut16 (mft2)
  // A version 4 profile: lutAtoB / lutBtoA tables (the lut16 grids, with
  // curves that take the connection space to and from the full-range Lab
  // encoding), mluc descriptions.
  bool v4 = false;
  bool xyzPcs = false;  // GRAY: XYZ connection space (kTRC to Y) instead of Lab
  int a2bGrid = 0;      // grid points per channel; 0 until defaults are applied
  int b2aGrid = 33;
  TableChoice a2b[3];
  TableChoice b2a[3];
  double inkLimit[3] = {0, 0, 0};       // percent per B2A intent; 0 until defaults
  double blackStart[3] = {30, 30, 30};  // percent of the gray component
  PrintConditions conditions;           // dot gain kept as a fraction here
  // --linear-lab: A2B tables that hold Lab = origin + sum of device value
  // (0..1) times step, per channel, instead of the model's colours.
  bool linear = false;
  Lab linearOrigin;
  Lab linearStep[4];
  bool gamt = true;
  bool gamtGiven = false;
  std::string description;
  std::string copyright = "No copyright, use freely";
  // Private text tags; written only when given.
  bool hasModel = false, hasManufacturer = false, hasMedium = false, hasInk = false,
       hasNotes = false;
  std::string model, manufacturer, medium, ink, notes;
  bool verbose = false;
};

enum class ParseResult { Run, Help, Error };

// Parses the arguments (without the program name). On Error, `error` holds a
// one-line message without the program name. Defaults that depend on other
// options (ink limit, A2B grid, gamt, description) are filled in on Run.
ParseResult parseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error);

// The --help text.
std::string usageText();

// --linear-lab: the Lab of the device cube's corner with the channels whose
// bit is set at 100 % and the others at 0.
Lab linearLab(const Options& options, unsigned corner);

// The separation settings of B2A intent `intent` (0..2).
IntentSettings intentSettings(const Options& options, int intent);

}  // namespace mkprofile

#endif
