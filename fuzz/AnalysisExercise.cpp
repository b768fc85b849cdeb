#include "AnalysisExercise.h"

#include "GamutMappingAnalysis.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "IntentSetup.h"
#include "ToneValueAnalysis.h"
#include "csICCCodec.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace exercise {

namespace {

volatile double sink;

}  // namespace

bool acceptedByWindow(const csICCProfile& profile) {
  const csICCProfileHeader& h = profile.header();
  const icSig cls = h.deviceClass();
  const icSig space = h.colorSpace();
  if (cls != makeSig("prtr") && cls != makeSig("mntr")) return false;
  if (space != makeSig("CMYK") && space != makeSig("CMY ") && space != makeSig("RGB "))
    return false;
  if (h.pcs() != makeSig("Lab ")) return false;
  const csICCTagTable& table = profile.tagTable();
  return table.hasTag(makeSig("A2B0")) || table.hasTag(makeSig("A2B1")) ||
         table.hasTag(makeSig("A2B2"));
}

void exerciseAnalyses(csICCProfile& profile) {
  const icSig space = profile.header().colorSpace();
  const int channels = space == makeSig("CMYK") ? 4 : 3;

  // The window's tone value converter: A2B, relative colorimetric, relative
  // white. The tabs run whatever state a failed prepare leaves.
  csICCProfileConverter tvi(&profile, 0, 1, 0);
  tvi.prepare();
  const double corrections[4] = {1.1, 1.0, 0.0, 2.0};
  ToneValueAnalysis tone;
  computeToneValueIncrease(&tvi, space, channels, corrections, &tone);
  sink = tone.at(0, 50);

  // Gray and map converters for each entry of the intent boxes (3 is
  // relative colorimetric on absolute white).
  for (int index = 0; index <= 3; ++index) {
    csICCProfileConverter b2a(&profile, 1, 0, 0);
    prepareForIntent(&b2a, index);
    GraySeparation gray;
    computeGraySeparation(&b2a, space, channels, &gray);
    // The ink limits as the tab computes them, through the converter's own
    // interpolator.
    InkLimits limits;
    if (computeInkLimits(b2a.table(), &limits, b2a.interpolator()) == 0)
      sink = limits.totalInk + limits.blackMax;
    for (double hue : {0.0, 137.5, 359.6, -720.0}) {
      GamutMapping map;
      computeGamutMapping(&b2a, &tvi, hue, &map);
    }
  }
}

int analyseProfileBytes(const uint8_t* data, size_t size) {
  csICCProfile profile;
  const int result = profile.setProfile(data, size);
  if (result == 0 && acceptedByWindow(profile)) exerciseAnalyses(profile);
  return result;
}

}  // namespace exercise
