#ifndef GAMUTRY_FUZZ_ANALYSISEXERCISE_H
#define GAMUTRY_FUZZ_ANALYSISEXERCISE_H

// Runs the headless computations of the three analysis tabs on a profile, as
// the window does after accepting it: tone value increase through the A2B
// converter, gray separation, ink limits and gamut mapping at a few hues for
// every entry of the intent boxes. Plain C++, no Qt; needs the analysis
// library.

#include <cstddef>
#include <cstdint>

class csICCProfile;

namespace exercise {

// True when the window would accept the profile: output or display class,
// CMYK, CMY or RGB device space, Lab connection space, an A2B table.
bool acceptedByWindow(const csICCProfile& profile);

// The three tabs' computations on an accepted profile.
void exerciseAnalyses(csICCProfile& profile);

// Loads the bytes and, when the window would accept them, runs the analyses.
// Returns the load's result.
int analyseProfileBytes(const uint8_t* data, size_t size);

}  // namespace exercise

#endif
