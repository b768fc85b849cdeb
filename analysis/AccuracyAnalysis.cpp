#include "AccuracyAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

#include "CIEDE2000.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "LabConverter.h"
#include "VectorState.h"
#include "csICCProfile.h"

namespace {

using Converter = csICCProfileConverter;

constexpr double DEVICE_PER_PERCENT = 655.35;  // converter device scale

// Lab in the converter's full-range encoding (L* 100 = 65535, a*/b* =
// v / 257 - 128) to L*, a*, b*.
void decodeLab(const double* v, double* lab) {
  lab[0] = v[0] * 100.0 / 65535.0;
  lab[1] = v[1] / 257.0 - 128.0;
  lab[2] = v[2] / 257.0 - 128.0;
}

// Lab on the connection-space side, whatever the profile's is.
std::unique_ptr<Converter> prepared(csICCProfile* profile, int dir, int intent) {
  auto c = std::make_unique<LabConverter>(profile, dir, intent, Converter::RELATIVE);
  if (c->prepare() != 0) return nullptr;
  return c;
}

csICCTag* separationTag(csICCProfile* profile, int intent) {
  const char name[5] = {'B', '2', 'A', char('0' + intent), 0};
  return profile->tagTable().findTag(makeSig(name));
}

bool hasSeparationTables(csICCProfile* profile) {
  for (int intent = 0; intent < 3; ++intent)
    if (separationTag(profile, intent)) return true;
  return false;
}

// The separation converter of `intent` when the profile holds that intent's
// own table and the converter evaluates it (not the intent-0 fallback). For
// a profile without separation tables (`tag` null): the converter when it
// inverts the matrix and tone curves or the gray curve.
std::unique_ptr<Converter> separation(csICCProfile* profile, int intent) {
  csICCTag* tag = separationTag(profile, intent);
  std::unique_ptr<Converter> c = prepared(profile, Converter::B2A, intent);
  if (!c) return nullptr;
  if (!tag) return c->usesMatrixTRC() || c->usesGrayTRC() ? std::move(c) : nullptr;
  // A lookup table is used as it is; any other tag under the name is left
  // to the converter only when it is not a lookup table it fell back from.
  if (c->tableTag() && c->tableTag() != tag) return nullptr;
  return c;
}

// Runs work(begin, end, worker) over [0, count) in CHUNK pieces on `threads`
// workers; worker w uses its own converters.
template <typename Work>
void inChunks(size_t count, unsigned threads, const Work& work) {
  const size_t chunks = (count + AccuracyAnalysis::CHUNK - 1) / AccuracyAnalysis::CHUNK;
  std::atomic<size_t> next{0};
  auto run = [&](unsigned worker) {
    for (size_t c = next++; c < chunks; c = next++)
      work(c * AccuracyAnalysis::CHUNK, std::min(count, (c + 1) * AccuracyAnalysis::CHUNK), worker);
  };
  const unsigned n = unsigned(std::min<size_t>(threads, chunks));
  if (n <= 1) {
    run(0);
    return;
  }
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < n; ++w) pool.emplace_back(run, w);
  run(0);
  for (std::thread& t : pool) t.join();
}

// Figures of the errors; `errors` keeps sweep order.
void summarise(IntentAccuracy& r) {
  const size_t n = r.errors.size();
  r.samples = n;
  if (n == 0) return;
  double sum = 0.0;
  for (double e : r.errors) sum += e;
  r.mean = sum / double(n);
  std::vector<double> sorted(r.errors);
  std::sort(sorted.begin(), sorted.end());
  r.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  r.p95 = sorted[(95 * n + 99) / 100 - 1];
  r.max = sorted.back();
}

}  // namespace

const IntentAccuracy* AccuracyAnalysis::forIntent(int intent) const {
  for (const IntentAccuracy& r : intents)
    if (r.intent == intent) return &r;
  return nullptr;
}

bool computeAccuracy(csICCProfile* profile, const DeviceKind& device, AccuracyAnalysis* out,
                     unsigned threads, int gridSteps) {
  resetVectorState();
  if (!out) return false;
  *out = AccuracyAnalysis();
  const int n = device.channels;
  if (!profile || n < 1 || n > DeviceKind::MAX_CHANNELS || gridSteps < 2 ||
      gridSteps > AccuracyAnalysis::GRID_STEPS)
    return false;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

  // Converters per worker: the engine's converters (and their interpolators)
  // serve one thread at a time. All are prepared here, before any worker runs.
  std::vector<std::unique_ptr<Converter>> proof(threads);
  for (auto& c : proof)
    if (!(c = prepared(profile, Converter::A2B, 1)) || c->numInputChannels() != n ||
        c->numOutputChannels() != 3)
      return false;

  // The device grid, first channel slowest, and its Lab (shared by every intent).
  size_t gridSize = 1;
  for (int c = 0; c < n; ++c) gridSize *= size_t(gridSteps);
  const double percentPerStep = 100.0 / (gridSteps - 1);
  std::vector<double> grid(gridSize * n), gridLab(gridSize * 3);
  for (size_t i = 0; i < gridSize; ++i) {
    size_t rest = i;
    for (int c = n - 1; c >= 0; --c, rest /= size_t(gridSteps))
      grid[i * n + c] = double(rest % size_t(gridSteps)) * percentPerStep * DEVICE_PER_PERCENT;
  }
  inChunks(gridSize, threads, [&](size_t begin, size_t end, unsigned w) {
    std::vector<double> in(grid.begin() + begin * n, grid.begin() + end * n);
    proof[w]->convert(in.data(), &gridLab[begin * 3], unsigned(end - begin), n, 3);
  });

  out->numChannels = n;
  // Without separation tables the converter inverts the matrix and curves
  // (or the gray curve): one colorimetric separation for every intent,
  // reported once, as relative colorimetric.
  const bool inverted = !hasSeparationTables(profile);
  for (int intent = 0; intent < 3; ++intent) {
    if (inverted ? intent != 1 : !separationTag(profile, intent)) continue;
    std::vector<std::unique_ptr<Converter>> sep(threads);
    if ((sep[0] = separation(profile, intent)) && sep[0]->numOutputChannels() != n) sep[0].reset();
    for (unsigned w = 1; w < threads && sep[0]; ++w)
      if (!(sep[w] = prepared(profile, Converter::B2A, intent))) sep[0].reset();
    if (!sep[0]) {
      if (!inverted) out->refused.push_back(intent);
      continue;
    }

    IntentAccuracy r;
    r.intent = intent;
    // Read on this thread: the ink scan builds the table's 16-bit curves.
    InkLimits ink;
    if (device.hasBlack && computeInkLimits(sep[0]->interpolator(), &ink) == 0) {
      r.hasInkLimit = true;
      r.inkLimit = ink.totalInk;
    }
    std::vector<size_t> chosen;
    chosen.reserve(gridSize);
    for (size_t i = 0; i < gridSize; ++i) {
      double total = 0.0;
      for (int c = 0; c < n; ++c) total += grid[i * n + c] / DEVICE_PER_PERCENT;
      if (!r.hasInkLimit || total <= r.inkLimit + 0.5) chosen.push_back(i);
    }

    const size_t count = chosen.size();
    std::vector<double> back(count * n), labBack(count * 3);
    r.errors.assign(count, 0.0);
    inChunks(count, threads, [&](size_t begin, size_t end, unsigned w) {
      const unsigned m = unsigned(end - begin);
      std::vector<double> lab(size_t(m) * 3);
      for (size_t s = begin; s < end; ++s)
        std::copy_n(&gridLab[chosen[s] * 3], 3, &lab[(s - begin) * 3]);
      sep[w]->convert(lab.data(), &back[begin * n], m, 3, n);
      std::vector<double> dev(back.begin() + begin * n, back.begin() + end * n);
      proof[w]->convert(dev.data(), &labBack[begin * 3], m, n, 3);
      for (size_t s = begin; s < end; ++s) {
        double a[3], b[3];
        decodeLab(&gridLab[chosen[s] * 3], a);
        decodeLab(&labBack[s * 3], b);
        const double e = ciede2000(a, b);
        r.errors[s] = std::isnan(e) ? INFINITY : e;
      }
    });
    summarise(r);

    // The worst, largest first; equal errors in sweep order.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    const size_t worst = std::min<size_t>(count, AccuracyAnalysis::WORST);
    std::partial_sort(order.begin(), order.begin() + worst, order.end(), [&](size_t x, size_t y) {
      return r.errors[x] > r.errors[y] || (r.errors[x] == r.errors[y] && x < y);
    });
    for (size_t k = 0; k < worst; ++k) {
      const size_t s = order[k];
      AccuracySample w;
      w.index = chosen[s];
      for (int c = 0; c < n; ++c) {
        w.device[c] = grid[chosen[s] * n + c] / DEVICE_PER_PERCENT;
        w.deviceBack[c] = back[s * n + c] / DEVICE_PER_PERCENT;
      }
      decodeLab(&gridLab[chosen[s] * 3], w.lab);
      decodeLab(&labBack[s * 3], w.labBack);
      w.dE = r.errors[s];
      r.worst.push_back(w);
    }

    // Gray balance on this thread: 250 pixels.
    constexpr int G = GraySeparation::STEPS;
    std::vector<double> ramp(G * 3), rampDev(size_t(G) * n), rampLab(G * 3);
    for (int f = 0; f < G; ++f) {
      ramp[3 * f] = grayRampCode(f);
      ramp[3 * f + 1] = ramp[3 * f + 2] = GRAY_NEUTRAL_AB;
    }
    sep[0]->convert(ramp.data(), rampDev.data(), G, 3, n);
    proof[0]->convert(rampDev.data(), rampLab.data(), G, n, 3);
    for (int f = 0; f < G; ++f) {
      double lab[3];
      decodeLab(&rampLab[3 * f], lab);
      r.grayLightness.push_back(grayRampLightness(f));
      r.grayChroma.push_back(std::hypot(lab[1], lab[2]));
    }
    out->intents.push_back(std::move(r));
  }
  return true;
}

AccuracyAxis accuracyAxis(double most, int maxTicks) {
  AccuracyAxis axis;
  if (!(most > 0.0) || !std::isfinite(most)) return axis;
  for (double scale = 1.0; scale < 1e15; scale *= 10.0)
    for (double m : {1.0, 2.0, 5.0})
      if (std::ceil(most / (m * scale)) <= std::max(1, maxTicks)) {
        axis.step = m * scale;
        axis.max = std::max(1.0, std::ceil(most / axis.step)) * axis.step;
        return axis;
      }
  return axis;
}

AccuracyHistogram accuracyHistogram(const std::vector<double>& errors) {
  AccuracyHistogram h;
  double most = 0.0;
  for (double e : errors)
    if (std::isfinite(e)) most = std::max(most, e);
  h.axis = accuracyAxis(most);
  const double ticks = std::round(h.axis.max / h.axis.step);
  // Ten bins per tick up to five ticks, five beyond: 10 to 50 bins.
  const int perStep = ticks <= 5 ? 10 : 5;
  const size_t bins = size_t(ticks) * perStep;
  h.width = h.axis.step / perStep;
  h.percent.assign(bins, 0.0);
  if (errors.empty()) return h;
  const double share = 100.0 / double(errors.size());
  for (double e : errors) {
    const double pos = std::isfinite(e) ? e / h.width : double(bins);
    const size_t bin = pos >= double(bins) ? bins - 1 : pos > 0.0 ? size_t(pos) : 0;
    h.percent[bin] += share;
  }
  return h;
}
