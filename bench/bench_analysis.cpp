// The analysis tabs' work against the 100 ms tick of the hue spin.
//
//   UpdateMap/<profile>          one gamut-mapping slice: 2 x 715 pixels through
//                                the B2A converter and back through the A2B one
//   UpdateMapChart/<profile>     the same plus filling a DiagramLAB the way the
//                                slot does (GUI builds only; offscreen), and
//                                ...Paint with the chart also rendered
//   TabsRefresh/<profile>        every tab's computation after a profile is
//                                accepted: tone value ramps, gray intent (ink
//                                limits over the B2A grid, ramp), map intent
//                                (slice); the intents are those of the load,
//                                so nothing is prepared again, as in the window
//   AcceptAndRefresh/<profile>   opening the profile from memory in a session
//                                (checks, the three converters prepared once),
//                                then TabsRefresh
//
// Profiles: 0 Ghostscript's default CMYK, 1 the ArgyllCMS printer profile made
// by the build. Each benchmark also reports its CPU time in percent of the tick.
//
// Every output and display profile that Debian's packages install (Ghostscript,
// icc-profiles-free, colord: matrix/TRC and gray displays, XYZ connection
// space, version 4), by its index in the sorted list, named in the label:
//   PackagedOpen/<i>         opening from memory (checks, three converters)
//                            and every tab the window fills on a load: the
//                            General tab's texts, tone value ramps, gray
//                            intent (ink limits, ramp), map intent (slice);
//                            budget_pct: CPU time in percent of 20 ms
//   PackagedShownTabs/<i>    what the two tabs that compute when shown add:
//                            the Gamut tab's surface with its picture's face
//                            squares, and the Accuracy tab's sweep (one
//                            thread); budget_pct of 20 ms as well
//   PackagedWindow/<i>       (GUI builds) the window itself, offscreen and
//                            shown on its General tab: setProfile from the
//                            file and the events that paint it; budget_pct of
//                            20 ms (wall time)

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AccuracyAnalysis.h"
#include "GamutMappingAnalysis.h"
#include "GamutSurface.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileBytes.h"
#include "ProfileSession.h"
#include "SystemProfiles.h"
#include "ToneValueAnalysis.h"
#include "csICCLog.h"
#include "taghelper.h"

#include <QFileInfo>

#ifdef GAMUTRY_BENCH_GUI
#include <QCoreApplication>
#include <QImage>
#include <QTabWidget>

#include "DiagramLAB.h"
#include "ProfileInfoForm.h"
#endif

namespace {

constexpr double TICK_SECONDS = 0.100;

std::string profilePath(int which) {
  return which == 0 ? testsupport::systemProfile("ghostscript/default_cmyk.icc")
                    : std::string(GAMUTRY_BENCH_DATA_DIR) + "/argyll-cmyk.icc";
}

// Both intent boxes at their default, relative colorimetric.
constexpr int INTENT_INDEX = 1;

struct Loaded {
  testsupport::Bytes bytes;
  ProfileSession session;

  bool load(int which) {
    bytes = testsupport::readFile(profilePath(which));
    if (bytes.empty()) return false;
    return accept();
  }
  bool accept() {
    const bool accepted =
        session.openMemory(bytes.data(), bytes.size(), INTENT_INDEX, INTENT_INDEX).accepted();
    clearLog();  // a note per tag; the log's store is fixed, as the window clears it
    return accepted;
  }
};

void reportTick(benchmark::State& state) {
  // Percent of the spin tick per iteration (CPU time): elapsed / (iterations
  // * tick) * 100. Printed with SI prefixes, so 250m is 0.25 %.
  state.counters["tick_pct"] =
      benchmark::Counter(double(state.iterations()) * TICK_SECONDS / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void tabsRefresh(Loaded& l) {
  ProfileSession& s = l.session;
  const DeviceKind& device = *s.device();
  const double corr[4] = {1.1, 1.0, 1.0, 1.0};
  ToneValueAnalysis tva;
  computeToneValueIncrease(s.tviConverter(), device, corr, &tva);
  benchmark::DoNotOptimize(tva);
  s.setGrayIntent(INTENT_INDEX);
  InkLimits ink;
  if (s.grayConverter())
    computeInkLimits(s.grayConverter()->interpolator(), &ink);  // not proofing-only
  benchmark::DoNotOptimize(ink);
  GraySeparation gs;
  computeGraySeparation(s.grayConverter(), device, &gs);
  benchmark::DoNotOptimize(gs);
  s.setMapIntent(INTENT_INDEX);
  GamutMapping gm;
  computeGamutMapping(s.mapConverter(), s.tviConverter(), 30.0, &gm);
  benchmark::DoNotOptimize(gm);
}

void UpdateMap(benchmark::State& state) {
  Loaded l;
  if (!l.load(int(state.range(0)))) {
    state.SkipWithError("profile missing or refused");
    return;
  }
  double hue = 0;
  GamutMapping gm;
  for (auto _ : state) {
    computeGamutMapping(l.session.mapConverter(), l.session.tviConverter(), hue, &gm);
    benchmark::DoNotOptimize(gm);
    hue = hue >= 359 ? 0 : hue + 1;
  }
  reportTick(state);
}

void TabsRefresh(benchmark::State& state) {
  Loaded l;
  if (!l.load(int(state.range(0)))) {
    state.SkipWithError("profile missing or refused");
    return;
  }
  for (auto _ : state) tabsRefresh(l);
  reportTick(state);
}

void AcceptAndRefresh(benchmark::State& state) {
  Loaded l;
  if (!l.load(int(state.range(0)))) {
    state.SkipWithError("profile missing or refused");
    return;
  }
  for (auto _ : state) {
    l.accept();
    tabsRefresh(l);
  }
  reportTick(state);
}

BENCHMARK(UpdateMap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TabsRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AcceptAndRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef GAMUTRY_BENCH_GUI
// The chart part of the slot: colours, styles and 1430 points into a DiagramLAB.
void fillChart(DiagramLAB& d, const GamutMapping& gm) {
  d.setNumLists(24);
  d.clearLists();
  for (int k = 0; k < 11; ++k) {
    const int g = gamutLightnessLineGray(k);
    d.setColor(unsigned(k), QColor(g, g, g));
  }
  for (int m = 0; m < 13; ++m)
    d.setColor(unsigned(11 + m), QColor(gamutChromaLineChannel(255, m), 0, 0));
  for (unsigned i = 0; i < 24; ++i) {
    d.setDataStyle(i, 1);
    d.setPointSize(i, 6);
  }
  d.setView(3);
  for (int k = 0; k < 11; ++k)
    for (int s = 0; s < gm.lightnessLines[k].samples; ++s)
      d.appendPoint(unsigned(k), gm.lightnessLines[k].chroma[s], gm.lightnessLines[k].lightness[s],
                    0);
  for (int m = 0; m < 13; ++m)
    for (int s = 0; s < gm.chromaLines[m].samples; ++s)
      d.appendPoint(unsigned(11 + m), gm.chromaLines[m].chroma[s], gm.chromaLines[m].lightness[s],
                    0);
}

void UpdateMapChart(benchmark::State& state) {
  Loaded l;
  if (!l.load(int(state.range(0)))) {
    state.SkipWithError("profile missing or refused");
    return;
  }
  const bool paint = state.range(1) != 0;
  DiagramLAB d;
  d.resize(600, 500);
  d.fillColor = QColor(128, 128, 128, 255);
  d.xMin = 0;
  d.xMax = 120;
  d.yMin = 0;
  d.yMax = 100;
  d.autoXMin = d.autoXMax = d.autoYMin = d.autoYMax = false;
  d.axisOffset = 6;
  QImage image(600, 500, QImage::Format_ARGB32_Premultiplied);
  double hue = 0;
  GamutMapping gm;
  for (auto _ : state) {
    computeGamutMapping(l.session.mapConverter(), l.session.tviConverter(), hue, &gm);
    fillChart(d, gm);
    if (paint) d.render(&image);
    hue = hue >= 359 ? 0 : hue + 1;
  }
  reportTick(state);
}
BENCHMARK(UpdateMapChart)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

namespace {

constexpr double PACKAGED_BUDGET_SECONDS = 0.020;

// The packaged profiles the window opens, sorted.
const std::vector<std::string>& packagedProfiles() {
  static const std::vector<std::string> accepted = [] {
    std::vector<std::string> paths;
    for (const std::string& p : testsupport::allSystemProfiles()) {
      const testsupport::Bytes bytes = testsupport::readFile(p);
      ProfileSession s;
      if (s.openMemory(bytes.data(), bytes.size(), 1, 1).accepted()) paths.push_back(p);
      clearLog();
    }
    return paths;
  }();
  return accepted;
}

void reportBudget(benchmark::State& state) {
  state.counters["budget_pct"] =
      benchmark::Counter(double(state.iterations()) * PACKAGED_BUDGET_SECONDS / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool loadPackaged(benchmark::State& state, testsupport::Bytes* bytes) {
  const size_t i = size_t(state.range(0));
  if (i >= packagedProfiles().size()) {
    state.SkipWithError("no such packaged profile");
    return false;
  }
  *bytes = testsupport::readFile(packagedProfiles()[i]);
  state.SetLabel(QFileInfo(QString::fromStdString(packagedProfiles()[i])).fileName().toStdString());
  return true;
}

// The General tab's texts, as the window fills them.
void generalTexts(const csICCProfile& profile) {
  benchmark::DoNotOptimize(taghelper::tagText(profile.tagTable().findTag(makeSig("desc"))));
  benchmark::DoNotOptimize(taghelper::connectionSpaceText(&profile));
  benchmark::DoNotOptimize(taghelper::tableRows(&profile, false));
  benchmark::DoNotOptimize(taghelper::tableRows(&profile, true));
}

void PackagedOpen(benchmark::State& state) {
  Loaded l;
  if (!loadPackaged(state, &l.bytes)) return;
  for (auto _ : state) {
    if (!l.accept()) {
      state.SkipWithError("refused");
      return;
    }
    generalTexts(*l.session.profile());
    tabsRefresh(l);
  }
  reportBudget(state);
}

void PackagedShownTabs(benchmark::State& state) {
  Loaded l;
  if (!loadPackaged(state, &l.bytes) || !l.accept()) return;
  GamutSurfaceOptions options;
  options.shellTriangles = 12000;  // the Gamut tab's picture
  for (auto _ : state) {
    GamutSurface surface = buildGamutSurface(*l.session.profile(), 1, options);
    benchmark::DoNotOptimize(surface);
    AccuracyAnalysis accuracy;
    computeAccuracy(l.session.profile(), *l.session.device(), &accuracy, 1);
    benchmark::DoNotOptimize(accuracy);
  }
  reportBudget(state);
}

void packagedArgs(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < packagedProfiles().size(); ++i) b->Arg(int64_t(i));
}

BENCHMARK(PackagedOpen)->Apply(packagedArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(PackagedShownTabs)->Apply(packagedArgs)->Unit(benchmark::kMillisecond);

#ifdef GAMUTRY_BENCH_GUI
void PackagedWindow(benchmark::State& state) {
  testsupport::Bytes bytes;
  if (!loadPackaged(state, &bytes)) return;
  const QString path = QString::fromStdString(packagedProfiles()[size_t(state.range(0))]);
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    w.setProfile(path);
    QCoreApplication::processEvents();
  }
  reportBudget(state);
}
BENCHMARK(PackagedWindow)->Apply(packagedArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
