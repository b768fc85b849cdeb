// The Gamut tab's computations against their budgets, with ArgyllCMS (the
// peer, run as the command-line tools it is) in the same run.
//
//   GamutSurface/<profile>        a new profile or intent: A2B converter,
//                                 face squares through it, surface, volume;
//                                 budget 100 ms (budget_pct, CPU time)
//   GamutCompare/<pair>/<threads>/<new>  the intersection of two built
//                                 surfaces and the shares; with <new> 1 also
//                                 the second profile's surface first (what
//                                 "Compare with..." does); budget 300 ms
//                                 (wall time)
//   PeerIccgamut/<profile>        iccgamut -ir -pl (process, wall time)
//   PeerViewgam/<pair>            viewgam -i on two .gam files (wall time)
//   Refinement/<step x 100>/<grid>  one pass each: the figures of profiles
//                                 0 and 1 and of their comparison at that
//                                 lattice step and device grid (0: the
//                                 default), as counters: the refinement
//                                 table (wall time: two threads)
//
// With the GUI, the tab itself, offscreen (its page shown, 900 x 560, the
// view about 690 x 500 pixels):
//   GamutTabLoad/<profile>        a profile loaded while the tab is shown:
//                                 surface with the face squares for the
//                                 picture, volume, display colours, and the
//                                 view painted; budget 100 ms (CPU time)
//   GamutTabIntent/<profile>      the same for another intent
//   GamutTabCompare/<pair>        "Compare with...": the other profile
//                                 opened and checked, its surface, the
//                                 comparison, its wireframe, the view
//                                 painted; budget 300 ms (wall time)
//   GamutViewTurn/<profile>/<width>/<wireframe>/<samples>  one frame:
//                                 the picture at width x (0.72 width)
//                                 pixels, with or without the wireframe of
//                                 profile 1, at 1 sample a pixel (the frames
//                                 while the mouse turns the solid) or 2 x 2
//                                 (the still picture after); budget 16 ms
//                                 (CPU time)
//
// Profiles: 0 Ghostscript's default CMYK, 1 the ArgyllCMS printer profile of
// the build, 2 the generator's press-cmyk, 3 its printer-rgb, 4 its
// display-rgb. Pairs: 0 (0, 1), 1 (2, 3).

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"

#include <memory>
#include <string>

#define GAMUTRY_TEST_DATA_DIR GAMUTRY_BENCH_DATA_DIR
#include "ArgyllGamut.h"
#include "GamutComparison.h"
#include "GamutSurface.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCProfile.h"

#ifdef GAMUTRY_BENCH_GUI
#include <QComboBox>
#include <QImage>
#include <QWidget>

#include "LabToSrgb.h"
#include "GamutTab.h"
#include "GamutView.h"
#include "ProfileSession.h"
#endif

namespace {

std::string profilePath(int which) {
  const std::string samples = std::string(GAMUTRY_BENCH_DATA_DIR) + "/../samples/";
  switch (which) {
    case 0:
      return testsupport::systemProfile("ghostscript/default_cmyk.icc");
    case 1:
      return std::string(GAMUTRY_BENCH_DATA_DIR) + "/argyll-cmyk.icc";
    case 2:
      return samples + "press-cmyk.icc";
    case 3:
      return samples + "printer-rgb.icc";
    default:
      return samples + "display-rgb.icc";
  }
}

const int PAIRS[2][2] = {{0, 1}, {2, 3}};

std::unique_ptr<csICCProfile> load(int which) {
  const testsupport::Bytes bytes = testsupport::readFile(profilePath(which));
  if (bytes.empty()) return nullptr;
  std::unique_ptr<csICCProfile> p(new csICCProfile);
  if (p->setProfile(bytes.data(), bytes.size()) != 0) return nullptr;
  return p;
}

// Time per iteration in percent of `budget` seconds (printed with SI
// prefixes: 250m is 0.25 %).
void reportBudget(benchmark::State& state, double budget) {
  state.counters["budget_pct"] =
      benchmark::Counter(double(state.iterations()) * budget / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void GamutSurfaceBuild(benchmark::State& state) {
  std::unique_ptr<csICCProfile> p = load(int(state.range(0)));
  if (!p) return state.SkipWithError("profile missing or refused");
  GamutSurface s;
  for (auto _ : state) {
    s = buildGamutSurface(*p, 1);
    const double volume = s.volume;  // through a copy: the lvalue form can clobber
    benchmark::DoNotOptimize(volume);
  }
  if (!s.valid) return state.SkipWithError(s.error.c_str());
  state.counters["volume"] = s.volume;
  state.counters["triangles"] = double(s.mesh.triangles.size());
  reportBudget(state, 0.100);
}
BENCHMARK(GamutSurfaceBuild)->Name("GamutSurface")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void GamutCompare(benchmark::State& state) {
  const int* pair = PAIRS[state.range(0)];
  const bool newProfile = state.range(2) != 0;
  std::unique_ptr<csICCProfile> a = load(pair[0]), b = load(pair[1]);
  if (!a || !b) return state.SkipWithError("profile missing or refused");
  const GamutSurface sa = buildGamutSurface(*a, 1);
  GamutSurface sb = buildGamutSurface(*b, 1);
  GamutComparison c;
  for (auto _ : state) {
    if (newProfile) sb = buildGamutSurface(*b, 1);
    c = compareGamuts(sa, sb, int(state.range(1)));
    const double shared = c.intersection;  // through a copy: the lvalue form can clobber
    benchmark::DoNotOptimize(shared);
  }
  state.counters["intersection"] = c.intersection;
  state.counters["coveredByOther"] = c.coveredByOther;
  reportBudget(state, 0.300);
}
BENCHMARK(GamutCompare)
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void PeerIccgamut(benchmark::State& state) {
  if (!testsupport::haveArgyll()) return state.SkipWithError("ArgyllCMS is not installed");
  const std::string path = profilePath(int(state.range(0)));
  testsupport::ArgyllGamut g;
  for (auto _ : state) g = testsupport::argyllGamut(path);
  if (!g.ok) return state.SkipWithError("iccgamut failed");
  state.counters["volume"] = g.volume;
}
BENCHMARK(PeerIccgamut)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

void PeerViewgam(benchmark::State& state) {
  if (!testsupport::haveArgyll()) return state.SkipWithError("ArgyllCMS is not installed");
  const int* pair = PAIRS[state.range(0)];
  const testsupport::ArgyllGamut a = testsupport::argyllGamut(profilePath(pair[0])),
                                 b = testsupport::argyllGamut(profilePath(pair[1]));
  if (!a.ok || !b.ok) return state.SkipWithError("iccgamut failed");
  testsupport::ArgyllIntersection x;
  for (auto _ : state) x = testsupport::argyllIntersection(a.gam, b.gam);
  if (!x.ok) return state.SkipWithError("viewgam failed");
  state.counters["intersection"] = x.intersection;
}
BENCHMARK(PeerViewgam)->DenseRange(0, 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void Refinement(benchmark::State& state) {
  std::unique_ptr<csICCProfile> a = load(0), b = load(1);
  if (!a || !b) return state.SkipWithError("profile missing or refused");
  GamutSurfaceOptions o;
  o.latticeStep = double(state.range(0)) / 100.0;
  o.deviceGrid = int(state.range(1));
  GamutSurface sa, sb;
  GamutComparison c;
  for (auto _ : state) {
    sa = buildGamutSurface(*a, 1, o);
    sb = buildGamutSurface(*b, 1, o);
    c = compareGamuts(sa, sb, 2);
  }
  state.counters["grid"] = sa.deviceGrid;
  state.counters["step"] = sa.latticeStep;
  state.counters["volume0"] = sa.volume;
  state.counters["volume1"] = sb.volume;
  state.counters["intersection"] = c.intersection;
  state.counters["covered0"] = c.coveredByOther;
  state.counters["covered1"] = c.coversOther;
  state.counters["triangles0"] = double(sa.mesh.triangles.size());
}
BENCHMARK(Refinement)
    ->Args({400, 0})
    ->Args({300, 0})
    ->Args({200, 0})
    ->Args({150, 0})
    ->Args({100, 0})
    ->Args({200, 9})
    ->Args({200, 17})
    ->Args({200, 65})
    ->Args({100, 65})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef GAMUTRY_BENCH_GUI
// A session holding a profile and the tab on it, its page shown offscreen.
struct ShownTab {
  ProfileSession session;
  GamutTab tab{session, GamutTab::Hooks()};
  GamutView* view = nullptr;

  bool open(int which) {
    const testsupport::Bytes bytes = testsupport::readFile(profilePath(which));
    if (bytes.empty() || !session.openMemory(bytes.data(), bytes.size(), 1, 1).accepted())
      return false;
    QWidget* page = tab.page();
    page->resize(900, 560);
    page->show();
    view = page->findChild<GamutView*>(QStringLiteral("gamutView"));
    return view != nullptr;
  }
  // What the screen gets: the view painted.
  void paint() {
    QImage image(view->size(), QImage::Format_RGB32);
    view->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
};

void GamutTabLoad(benchmark::State& state) {
  ShownTab t;
  const int which = int(state.range(0));
  if (!t.open(which)) return state.SkipWithError("profile missing or refused");
  const QString path = QString::fromStdString(profilePath(which));
  for (auto _ : state) {
    t.tab.profileLoaded(path);
    t.paint();
  }
  if (!t.tab.surface().valid) return state.SkipWithError("no surface");
  state.counters["shellTriangles"] = double(t.tab.surface().shell.triangles.size());
  state.counters["viewWidth"] = t.view->width();
  state.counters["viewHeight"] = t.view->height();
  reportBudget(state, 0.100);
}
BENCHMARK(GamutTabLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void GamutTabIntent(benchmark::State& state) {
  ShownTab t;
  const int which = int(state.range(0));
  if (!t.open(which)) return state.SkipWithError("profile missing or refused");
  t.tab.profileLoaded(QString::fromStdString(profilePath(which)));
  auto* box = t.tab.page()->findChild<QComboBox*>(QStringLiteral("comboBoxGamutIntent"));
  int index = 1;
  for (auto _ : state) {
    index = index == 1 ? 0 : 1;
    box->setCurrentIndex(index);
    t.tab.intentChanged();
    t.paint();
  }
  reportBudget(state, 0.100);
}
BENCHMARK(GamutTabIntent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void GamutTabCompare(benchmark::State& state) {
  const int* pair = PAIRS[state.range(0)];
  ShownTab t;
  if (!t.open(pair[0])) return state.SkipWithError("profile missing or refused");
  t.tab.profileLoaded(QString::fromStdString(profilePath(pair[0])));
  const QString other = QString::fromStdString(profilePath(pair[1]));
  for (auto _ : state) {
    if (!t.tab.compareWith(other)) return state.SkipWithError("comparison refused");
    t.paint();
  }
  state.counters["coveredByOther"] = t.tab.comparison().coveredByOther;
  reportBudget(state, 0.300);
}
BENCHMARK(GamutTabCompare)->DenseRange(0, 1)->UseRealTime()->Unit(benchmark::kMillisecond);

void GamutViewTurn(benchmark::State& state) {
  std::unique_ptr<csICCProfile> p = load(int(state.range(0)));
  if (!p) return state.SkipWithError("profile missing or refused");
  GamutSurfaceOptions options;
  options.shellTriangles = GamutTab::DISPLAY_TRIANGLES;
  const GamutSurface s = buildGamutSurface(*p, 1, options);
  GamutView view;
  view.setSolid(s.shell, displayColors(s.shell.vertices), QStringLiteral("solid"));
  if (state.range(2) != 0) {
    std::unique_ptr<csICCProfile> q = load(1);
    if (!q) return state.SkipWithError("profile missing or refused");
    view.setWireframe(buildGamutSurface(*q, 1).mesh, QStringLiteral("wireframe"));
  }
  const int width = int(state.range(1));
  const QSize size(width, width * 18 / 25);
  double yaw = 0;
  for (auto _ : state) {
    yaw += 1;
    view.setView(yaw, 25, 1);
    const QImage image = view.picture(size, int(state.range(3)));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["triangles"] = double(s.shell.triangles.size());
  reportBudget(state, 0.016);
}
BENCHMARK(GamutViewTurn)
    ->ArgsProduct({{0, 3}, {690, 1200}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
