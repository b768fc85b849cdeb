#ifndef GAMUTRY_FUZZ_ANALYSISEXERCISE_H
#define GAMUTRY_FUZZ_ANALYSISEXERCISE_H

// Runs a profile through the window's profile session and, when the session
// accepts it, the headless computations of the three analysis tabs as the
// window does: tone value increase, then for every entry of the intent boxes
// the gray separation with its ink limits and the gamut mapping (one hue
// each, the hues in turn); then the accuracy sweep of every intent; and the tag list of the
// Tags tab. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>

class ProfileSession;

namespace exercise {

// The three tabs' computations on the profile a session holds.
void exerciseAnalyses(ProfileSession& session);

// The Tags tab's list of any profile the engine reads (TagInventory).
void exerciseTagInventory(const uint8_t* data, size_t size);

// Lists the bytes' tags (exerciseTagInventory), then opens them in a session and, when it accepts
// them, runs the analyses. True when the session accepted the profile.
bool analyseProfileBytes(const uint8_t* data, size_t size);

}  // namespace exercise

#endif
