#ifndef GAMUTRY_FUZZ_ANALYSISEXERCISE_H
#define GAMUTRY_FUZZ_ANALYSISEXERCISE_H

// Runs a profile through the window's profile session and, when the session
// accepts it, the headless computations of the analysis tabs as the window
// does, one choice of them per input: tone value increase; for one entry of
// the intent boxes the gray separation with its ink limits and the gamut
// mapping on one hue; then one of the accuracy sweep of every intent, the
// gamut surface of that entry, or its comparison with the relative
// colorimetric one. And the tag list of the Tags tab. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>

class ProfileSession;

namespace exercise {

// What one input runs: a pure function of its choice hash (ChoiceHash.h),
// so that the seeds and the regression variants of one profile spread over
// every choice, and a mutation reaches each choice from any profile.
struct AnalysisChoice {
  enum Heavy { ACCURACY, SURFACE, COMPARISON };
  int intentIndex = 1;  // entry of the intent boxes: 0, 1, 2, 3 or 7
  double hue = 0;       // of the gamut mapping slice, degrees (some need folding)
  Heavy heavy = ACCURACY;
  int threads = 1;  // for the accuracy sweep or the comparison: 1 or 2
};
AnalysisChoice chooseAnalysis(const uint8_t* data, size_t size);

// The tabs' computations on the profile a session holds, as chosen.
void exerciseAnalyses(ProfileSession& session, const AnalysisChoice& choice);

// All of them: every entry of the intent boxes, the accuracy sweep on its
// full grid (two threads), the surface of each entry, the relative
// colorimetric one compared with itself, and a comparison as chosen ones
// make it. For replaying regression inputs, whatever their header says.
void exerciseEveryAnalysis(ProfileSession& session);

// The Tags tab's list of any profile the engine reads (TagInventory).
void exerciseTagInventory(const uint8_t* data, size_t size);

// Lists the bytes' tags (exerciseTagInventory), then opens them in a session and, when it accepts
// them, runs the analyses the bytes choose, or every one. True when the session accepted the
// profile.
bool analyseProfileBytes(const uint8_t* data, size_t size, bool everyAnalysis = false);

}  // namespace exercise

#endif
