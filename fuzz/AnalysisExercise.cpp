#include "AnalysisExercise.h"

#include "AccuracyAnalysis.h"
#include "ChoiceHash.h"
#include "GamutComparison.h"
#include "GamutMappingAnalysis.h"
#include "GamutSurface.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileSession.h"
#include "TagInventory.h"
#include "ToneValueAnalysis.h"

namespace exercise {

namespace {

volatile double sink;

// Every entry of the intent boxes (3 is relative colorimetric on absolute
// white, 7 an index no box offers), and hues of the mapping slice: the
// slices cost the same at any hue, and 359.6 and -720 need folding.
const int ENTRIES[] = {0, 1, 2, 3, 7};
const double HUES[] = {0.0, 137.5, 359.6, -720.0};

void runToneValue(ProfileSession& session, const DeviceKind& device) {
  const double corrections[4] = {1.1, 1.0, 0.0, 2.0};
  ToneValueAnalysis tone;
  computeToneValueIncrease(session.tviConverter(), device, corrections, &tone);
  sink = tone.at(0, 50);
}

// The gray separation with its ink limits and the gamut mapping of one
// entry of the intent boxes. A preparation that fails leaves its converter
// as the tabs then find it, and they run on it all the same.
void runIntentEntry(ProfileSession& session, const DeviceKind& device, int index, double hue) {
  session.setGrayIntent(index);
  GraySeparation gray;
  computeGraySeparation(session.grayConverter(), device, &gray);
  InkLimits limits;
  // A proofing-only profile has no gray converter.
  if (session.grayConverter() &&
      computeInkLimits(session.grayConverter()->interpolator(), &limits) == 0)
    sink = limits.totalInk + limits.blackMax;
  session.setMapIntent(index);
  GamutMapping map;
  computeGamutMapping(session.mapConverter(), session.tviConverter(), hue, &map);
}

void runAccuracy(ProfileSession& session, const DeviceKind& device, unsigned threads, int steps) {
  AccuracyAnalysis accuracy;
  computeAccuracy(session.profile(), device, &accuracy, threads, steps);
  for (const IntentAccuracy& r : accuracy.intents) sink = r.mean + r.max;
}

// The Gamut tab's surface of an entry of the intent boxes (0..3) with the
// squares it draws, on coarse grids: the work is the same at any grid, the
// time is not.
GamutSurface runSurface(ProfileSession& session, int index, int deviceGrid, double step,
                        int shellTriangles) {
  GamutSurfaceOptions coarse;
  coarse.deviceGrid = deviceGrid;
  coarse.latticeStep = step;
  coarse.shellTriangles = shellTriangles;
  // Bounds at a small fraction of the program's (which under the sanitizers
  // take seconds an input): every surface of the packaged profiles and the
  // samples keeps its step under them on these grids, while a damaged table
  // spread over millions of delta E gets a coarser lattice, through the
  // same code.
  coarse.latticeLimits.maxNodes = size_t(1) << 16;
  coarse.latticeLimits.maxLineTests = size_t(1) << 18;
  const ProfileSession::IntentChoice intent = ProfileSession::intentForIndex(index);
  coarse.whiteMode = intent.whiteMode;
  GamutSurface surface = buildGamutSurface(*session.profile(), intent.intent, coarse);
  sink = surface.volume + double(surface.shell.triangles.size());
  return surface;
}

// A comparison's work grows with the pairs of triangles whose cones meet.
// The program's bound (MESH_INTERSECTION_MAX_VISITS) is set for the plain
// build: a few seconds there, minutes under the sanitizers. On these grids
// the packaged profiles need at most 200,000 visits (ProPhoto RGB); a
// folded surface is refused beyond 2^20 here, which also runs the refusal.
void runComparison(const GamutSurface& a, const GamutSurface& b, int threads) {
  sink = compareGamuts(a, b, threads, size_t(1) << 20).intersection;
}

}  // namespace

AnalysisChoice chooseAnalysis(const uint8_t* data, size_t size) {
  uint32_t h = choiceHash(data, size);
  AnalysisChoice c;
  c.intentIndex = ENTRIES[h % 5];
  h /= 5;
  c.hue = HUES[h % 4];
  h /= 4;
  c.heavy = AnalysisChoice::Heavy(h % 3);
  h /= 3;
  c.threads = 1 + (h & 1);
  return c;
}

void exerciseAnalyses(ProfileSession& session, const AnalysisChoice& choice) {
  const DeviceKind* device = session.device();
  if (!device) return;
  runToneValue(session, *device);
  runIntentEntry(session, *device, choice.intentIndex, choice.hue);
  switch (choice.heavy) {
    case AnalysisChoice::ACCURACY:
      // 5 steps a channel: a CMYK grid still fills two work chunks, so two
      // threads share it (the split must not matter to a damaged table).
      runAccuracy(session, *device, unsigned(choice.threads), 5);
      break;
    case AnalysisChoice::SURFACE:
      runSurface(session, choice.intentIndex % 4, 5, 20, 400);
      break;
    case AnalysisChoice::COMPARISON: {
      // Against the relative colorimetric surface, on coarser grids still.
      const GamutSurface a = runSurface(session, choice.intentIndex % 4, 3, 30, 0);
      const GamutSurface b = runSurface(session, 1, 3, 30, 0);
      runComparison(a, b, choice.threads);
      break;
    }
  }
}

void exerciseEveryAnalysis(ProfileSession& session) {
  const DeviceKind* device = session.device();
  if (!device) return;
  runToneValue(session, *device);
  for (size_t i = 0; i < 5; ++i) runIntentEntry(session, *device, ENTRIES[i], HUES[i % 4]);
  runAccuracy(session, *device, 2, AccuracyAnalysis::GRID_STEPS);
  for (int index : {0, 1, 2, 3}) {
    const GamutSurface surface = runSurface(session, index, 5, 20, 400);
    if (index == 1) runComparison(surface, surface, 1);
  }
  const GamutSurface a = runSurface(session, 0, 3, 30, 0);
  const GamutSurface b = runSurface(session, 1, 3, 30, 0);
  runComparison(a, b, 2);
}

void exerciseTagInventory(const uint8_t* data, size_t size) {
  TagInventory inventory;
  if (!inventory.read(data, size)) return;
  for (const TagEntry& e : inventory.entries())
    sink = double(e.sharedWith.size() + e.records + e.xyz.size() + e.curve.plot.size() +
                  e.lut.curves.size() + e.sequence.size() + e.sequenceIds.size());
}

bool analyseProfileBytes(const uint8_t* data, size_t size, bool everyAnalysis) {
  exerciseTagInventory(data, size);
  ProfileSession session;
  if (!session.openMemory(data, size, 1, 1).accepted()) return false;
  if (everyAnalysis)
    exerciseEveryAnalysis(session);
  else
    exerciseAnalyses(session, chooseAnalysis(data, size));
  return true;
}

}  // namespace exercise
