#include "AnalysisExercise.h"

#include "AccuracyAnalysis.h"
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

}  // namespace

void exerciseAnalyses(ProfileSession& session) {
  const DeviceKind* device = session.device();
  if (!device) return;
  const double corrections[4] = {1.1, 1.0, 0.0, 2.0};
  ToneValueAnalysis tone;
  computeToneValueIncrease(session.tviConverter(), *device, corrections, &tone);
  sink = tone.at(0, 50);

  // Every entry of the intent boxes (3 is relative colorimetric on absolute
  // white, 7 an index no box offers); a preparation that fails leaves its
  // converter as the tabs then find it, and they run on it all the same.
  // One hue per intent, each hue in turn: the slices cost the same at any
  // hue, and the angles that need folding (359.6, -720) are still met.
  const double hues[] = {0.0, 137.5, 359.6, -720.0};
  unsigned next = 0;
  for (int index : {0, 1, 2, 3, 7}) {
    session.setGrayIntent(index);
    GraySeparation gray;
    computeGraySeparation(session.grayConverter(), *device, &gray);
    InkLimits limits;
    // A proofing-only profile has no gray converter.
    if (session.grayConverter() &&
        computeInkLimits(session.grayConverter()->interpolator(), &limits) == 0)
      sink = limits.totalInk + limits.blackMax;
    session.setMapIntent(index);
    GamutMapping map;
    computeGamutMapping(session.mapConverter(), session.tviConverter(), hues[next++ % 4], &map);
  }

  // The Accuracy tab: every intent's round trip, split over two threads (the
  // split of the work must not matter to a damaged table either; one thread
  // runs the same chunks).
  AccuracyAnalysis accuracy;
  computeAccuracy(session.profile(), *device, &accuracy, 2);
  for (const IntentAccuracy& r : accuracy.intents) sink = r.mean + r.max;
  // The Gamut tab: the surface with the squares it draws, in each intent and
  // on absolute white, and a comparison; on coarse grids (the work is the
  // same at any grid, the time is not).
  GamutSurfaceOptions coarse;
  coarse.deviceGrid = 5;
  coarse.latticeStep = 20;
  coarse.shellTriangles = 400;
  for (int index : {0, 1, 2, 3}) {
    const ProfileSession::IntentChoice choice = ProfileSession::intentForIndex(index);
    coarse.whiteMode = choice.whiteMode;
    const GamutSurface surface = buildGamutSurface(*session.profile(), choice.intent, coarse);
    sink = surface.volume + double(surface.shell.triangles.size());
    if (index == 1) sink = compareGamuts(surface, surface).intersection;
  }
}

void exerciseTagInventory(const uint8_t* data, size_t size) {
  TagInventory inventory;
  if (!inventory.read(data, size)) return;
  for (const TagEntry& e : inventory.entries())
    sink = double(e.sharedWith.size() + e.records + e.xyz.size() + e.curve.plot.size() +
                  e.lut.curves.size() + e.sequence.size() + e.sequenceIds.size());
}

bool analyseProfileBytes(const uint8_t* data, size_t size) {
  exerciseTagInventory(data, size);
  ProfileSession session;
  if (!session.openMemory(data, size, 1, 1).accepted()) return false;
  exerciseAnalyses(session);
  return true;
}

}  // namespace exercise
