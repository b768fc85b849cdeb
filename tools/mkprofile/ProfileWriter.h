#ifndef MKPROFILE_PROFILEWRITER_H
#define MKPROFILE_PROFILEWRITER_H

// Turns the options of gamutry-mkprofile into a profile made of the
// engine's tag objects, and writes it with the engine.

#include <string>

#include "Options.h"

class csICCProfile;

namespace mkprofile {

// What was built, for --verbose and for the tests.
struct BuildReport {
  double seconds[7] = {0, 0, 0, 0, 0, 0, 0};  // A2B0..2, B2A0..2, gamt
  double maxInk[3] = {0, 0, 0};               // largest stored total ink per B2A intent, percent
  double outOfGamut = 0;                      // fraction of gamt nodes out of gamut
  bool valid = true;                          // has every tag its device class requires
};

// Fills `profile` (a newly constructed one) with header and tags. Returns 0,
// or -1 with a one-line message in `error`.
int buildProfile(const Options& options, csICCProfile& profile, std::string& error,
                 BuildReport* report = nullptr);

// buildProfile, then writes options.output. A file that cannot be written
// completely is removed. Returns 0, or -1 with a one-line message.
int writeProfile(const Options& options, std::string& error, BuildReport* report = nullptr);

}  // namespace mkprofile

#endif
