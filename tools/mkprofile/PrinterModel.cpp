#include "PrinterModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mkprofile {

namespace {

constexpr double kEpsilon = 0.008856451679035631;
constexpr double kKappaSlope = 7.787037037037037;
constexpr double kOffset = 16.0 / 116.0;
constexpr double kWhite[3] = {kWhiteX, kWhiteY, kWhiteZ};

double labF(double t) { return t > kEpsilon ? std::cbrt(t) : kKappaSlope * t + kOffset; }

// Derivative of labF, given t and labF(t).
double labFPrime(double t, double f) { return t > kEpsilon ? f / (3.0 * t) : kKappaSlope; }

double labG(double f) {
  const double f3 = f * f * f;
  return f3 > kEpsilon ? f3 : (f - kOffset) / kKappaSlope;
}

// Lowest ratio solid/paper allowed per component: keeps every filter factor
// positive, so the product model and its derivatives stay finite.
constexpr double kMinRatio = 1e-4;

// Weighted squared error below which a target counts as reached
// (delta E 0.001).
constexpr double kReachedCost = 1e-6;

}  // namespace

XYZ labToXYZ(const Lab& lab) {
  const double fy = (lab.L + 16.0) / 116.0;
  const double fx = fy + lab.a / 500.0;
  const double fz = fy - lab.b / 200.0;
  return {labG(fx) * kWhiteX, labG(fy) * kWhiteY, labG(fz) * kWhiteZ};
}

Lab xyzToLab(const XYZ& xyz) {
  const double fx = labF(xyz.X / kWhiteX);
  const double fy = labF(xyz.Y / kWhiteY);
  const double fz = labF(xyz.Z / kWhiteZ);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double deltaE(const Lab& p, const Lab& q) {
  const double dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
  return std::sqrt(dL * dL + da * da + db * db);
}

bool solidsAboveSurface(const PrintConditions& conditions, DeviceSpace space, int* failingInk) {
  const XYZ p = labToXYZ(conditions.paper);
  const int first = space == DeviceSpace::GRAY ? 3 : 0;
  const int last = space == DeviceSpace::GRAY || space == DeviceSpace::CMYK ? 4 : 3;
  for (int i = first; i < last; ++i) {
    const XYZ x = labToXYZ(conditions.ink[i]);
    const double limit = conditions.surface * (1.0 + 1e-9);
    if (x.X <= limit * p.X || x.Y <= limit * p.Y || x.Z <= limit * p.Z) {
      if (failingInk) *failingInk = i;
      return false;
    }
  }
  return true;
}

int channelCount(DeviceSpace space) {
  return space == DeviceSpace::CMYK ? 4 : space == DeviceSpace::GRAY ? 1 : 3;
}

PrinterModel::PrinterModel(DeviceSpace space, const PrintConditions& conditions)
    : space_(space), channels_(channelCount(space)), cond_(conditions) {
  cond_.surface = std::clamp(cond_.surface, 0.0, 0.5);
  if (space == DeviceSpace::GRAY) {  // the one channel prints the black
    cond_.ink[0] = cond_.ink[3];
    cond_.dotGain[0] = cond_.dotGain[3];
  }
  paper_ = labToXYZ(cond_.paper);
  const double paper[3] = {paper_.X, paper_.Y, paper_.Z};
  for (int i = 0; i < 4; ++i) {
    const XYZ s = labToXYZ(cond_.ink[i]);
    const double solid[3] = {s.X, s.Y, s.Z};
    for (int k = 0; k < 3; ++k) {
      // The solid's reflectance under the surface reflection, as a ratio of
      // the paper's under it.
      const double sr = cond_.surface;
      const double ratio = paper[k] > 0 ? (solid[k] / paper[k] - sr) / (1.0 - sr) : 0.0;
      absorb_[i][k] = 1.0 - std::max(ratio, kMinRatio);
    }
    cond_.dotGain[i] = std::clamp(cond_.dotGain[i], -0.25, 0.25);
  }
  double full[4] = {1, 1, 1, 1};
  double f[3];
  black_ = relativeXYZ(full, f);
}

double PrinterModel::effectiveCoverage(int ink, double c) const {
  c = std::clamp(c, 0.0, 1.0);
  return c + 4.0 * cond_.dotGain[ink] * c * (1.0 - c);
}

double PrinterModel::nominalCoverage(int ink, double e) const {
  e = std::clamp(e, 0.0, 1.0);
  const double g = cond_.dotGain[ink];
  if (std::fabs(g) < 1e-12) return e;
  // Smaller root of 4 g c^2 - (1 + 4 g) c + e = 0, the one in 0..1.
  const double p = 1.0 + 4.0 * g;
  const double disc = std::max(0.0, p * p - 16.0 * g * e);
  // Written as 2e / (p + sqrt(disc)) to stay exact for small g.
  return std::clamp(2.0 * e / (p + std::sqrt(disc)), 0.0, 1.0);
}

void PrinterModel::deviceToInk(const double* device, double* ink) const {
  for (int i = 0; i < channels_; ++i) ink[i] = complement() ? 1.0 - device[i] : device[i];
}

void PrinterModel::inkToDevice(const double* ink, double* device) const {
  for (int i = 0; i < channels_; ++i) device[i] = complement() ? 1.0 - ink[i] : ink[i];
}

// Relative XYZ (paper = D50 white); `factors` receives per component the
// product of the filter factors, i.e. XYZ / white.
XYZ PrinterModel::relativeXYZ(const double* ink, double* factors) const {
  double product[3] = {1.0, 1.0, 1.0};
  for (int i = 0; i < channels_; ++i) {
    const double e = effectiveCoverage(i, ink[i]);
    for (int k = 0; k < 3; ++k) product[k] *= 1.0 - e * absorb_[i][k];
  }
  const double sr = cond_.surface;
  for (int k = 0; k < 3; ++k) factors[k] = sr + (1.0 - sr) * product[k];
  return {factors[0] * kWhiteX, factors[1] * kWhiteY, factors[2] * kWhiteZ};
}

XYZ PrinterModel::inkToXYZ(const double* ink) const {
  double f[3];
  relativeXYZ(ink, f);
  return {f[0] * paper_.X, f[1] * paper_.Y, f[2] * paper_.Z};
}

Lab PrinterModel::inkToLabAbsolute(const double* ink) const { return xyzToLab(inkToXYZ(ink)); }

Lab PrinterModel::inkToLab(const double* ink) const {
  double f[3];
  return xyzToLab(relativeXYZ(ink, f));
}

Lab PrinterModel::deviceToLab(const double* device) const {
  double ink[4];
  deviceToInk(device, ink);
  return inkToLab(ink);
}

Lab PrinterModel::deviceToLabAbsolute(const double* device) const {
  double ink[4];
  deviceToInk(device, ink);
  return inkToLabAbsolute(ink);
}

Lab PrinterModel::inkToLabWithJacobian(const double* ink, const int* vary, int n,
                                       double* jac) const {
  double f[3];
  relativeXYZ(ink, f);  // f[k] = t_k, the component relative to its white
  double lf[3], dlf[3];
  for (int k = 0; k < 3; ++k) {
    lf[k] = labF(f[k]);
    dlf[k] = labFPrime(f[k], lf[k]);
  }
  for (int j = 0; j < n; ++j) {
    const int i = vary[j];
    const double c = std::clamp(ink[i], 0.0, 1.0);
    const double e = effectiveCoverage(i, c);
    const double de = 1.0 + 4.0 * cond_.dotGain[i] * (1.0 - 2.0 * c);
    double dfk[3];  // d(labF(t_k)) / d(ink i)
    for (int k = 0; k < 3; ++k) {
      const double factor = 1.0 - e * absorb_[i][k];
      const double dt = (f[k] - cond_.surface) * (-absorb_[i][k] * de) / factor;
      dfk[k] = dlf[k] * dt;
    }
    jac[3 * j + 0] = 116.0 * dfk[1];
    jac[3 * j + 1] = 500.0 * (dfk[0] - dfk[1]);
    jac[3 * j + 2] = 200.0 * (dfk[1] - dfk[2]);
  }
  return {116.0 * lf[1] - 16.0, 500.0 * (lf[0] - lf[1]), 200.0 * (lf[1] - lf[2])};
}

// ---------------------------------------------------------------------------

void project(double* x, int n, double s) {
  double sum = 0;
  for (int j = 0; j < n; ++j) {
    x[j] = std::clamp(x[j], 0.0, 1.0);
    sum += x[j];
  }
  if (sum <= s) return;
  if (s <= 0) {
    for (int j = 0; j < n; ++j) x[j] = 0;
    return;
  }
  double lo = 0, hi = 1;  // shift tau; sum(clip(x - 1)) = 0 <= s
  for (int it = 0; it < 60; ++it) {
    const double tau = 0.5 * (lo + hi);
    double t = 0;
    for (int j = 0; j < n; ++j) t += std::clamp(x[j] - tau, 0.0, 1.0);
    (t > s ? lo : hi) = tau;
  }
  for (int j = 0; j < n; ++j) x[j] = std::clamp(x[j] - hi, 0.0, 1.0);
}

bool solve(double* a, double* b, int m) {
  for (int c = 0; c < m; ++c) {
    int p = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(a[r * m + c]) > std::fabs(a[p * m + c])) p = r;
    if (std::fabs(a[p * m + c]) < 1e-300) return false;
    if (p != c) {
      for (int k = 0; k < m; ++k) std::swap(a[c * m + k], a[p * m + k]);
      std::swap(b[c], b[p]);
    }
    for (int r = c + 1; r < m; ++r) {
      const double q = a[r * m + c] / a[c * m + c];
      for (int k = c; k < m; ++k) a[r * m + k] -= q * a[c * m + k];
      b[r] -= q * b[c];
    }
  }
  for (int c = m - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < m; ++k) s -= a[c * m + k] * b[k];
    b[c] = s / a[c * m + c];
  }
  return true;
}

Separator::Separator(const PrinterModel& model, const IntentSettings& settings)
    : model_(model), set_(settings) {
  const int n = 65;
  grayLightness_.resize(n);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    const double ink[4] = {t, t, t, 0};
    grayLightness_[i] = model_.inkToLab(ink).L;
  }
}

// Black point scaling per XYZ component: the device's darkest colour (all
// inks at 100 %, the per-component minimum of the model) goes to the
// perceptual reference black (Y = 0.3357 % of the white, L* 3.03, neutral),
// the white stays. Scaling each component by its own black keeps every
// printable colour at positive XYZ, and stopping short of L* 0 keeps the
// steep start of the lightness scale from magnifying the darkest colours.
namespace {
constexpr double kReferenceBlack = 0.003357;
}

Lab Separator::toPcs(const Lab& relative) const {
  if (!set_.blackPointScaling) return relative;
  const XYZ k = model_.blackXYZ();
  const double w[3] = {kWhiteX, kWhiteY, kWhiteZ}, b[3] = {k.X, k.Y, k.Z};
  const XYZ in = labToXYZ(relative);
  const double v[3] = {in.X, in.Y, in.Z};
  double out[3];
  for (int c = 0; c < 3; ++c) {
    const double r = kReferenceBlack * w[c];
    out[c] = r + (v[c] - b[c]) * (w[c] - r) / (w[c] - b[c]);
  }
  return xyzToLab({out[0], out[1], out[2]});
}

Lab Separator::fromPcs(const Lab& pcs) const {
  if (!set_.blackPointScaling) return pcs;
  const XYZ k = model_.blackXYZ();
  const double w[3] = {kWhiteX, kWhiteY, kWhiteZ}, b[3] = {k.X, k.Y, k.Z};
  const XYZ in = labToXYZ(pcs);
  const double v[3] = {in.X, in.Y, in.Z};
  double out[3];
  for (int c = 0; c < 3; ++c) {
    const double r = kReferenceBlack * w[c];
    out[c] = b[c] + (v[c] - r) * (w[c] - b[c]) / (w[c] - r);
  }
  return xyzToLab({out[0], out[1], out[2]});
}

Lab Separator::deviceToPcs(const double* device) const { return toPcs(model_.deviceToLab(device)); }

double Separator::blackForGrayComponent(double g) const {
  const double s = set_.blackStart;
  if (s >= 1.0) return 0.0;
  return std::clamp((g - s) / (1.0 - s), 0.0, 1.0);
}

double Separator::cost(const Lab& t, const double* ink) const {
  const Lab p = model_.inkToLab(ink);
  const double dL = set_.lightnessWeight * (p.L - t.L), da = p.a - t.a, db = p.b - t.b;
  return dL * dL + da * da + db * db;
}

double Separator::fit(const Lab& target, double* ink, const int* vary, int n, double sumLimit,
                      const std::vector<std::vector<double>>& starts, bool cornerStarts) const {
  const double w = set_.lightnessWeight;
  double best = std::numeric_limits<double>::infinity();
  double bestX[4] = {0, 0, 0, 0};
  double work[4];
  std::copy(ink, ink + 4, work);

  // Out-of-gamut targets can have several local optima on the gamut
  // surface: when the given starts do not reach the target, the corners of
  // the ink cube are tried as well.
  const size_t given = starts.size();
  const size_t total = given + (cornerStarts ? (size_t(1) << n) : 0);
  for (size_t s = 0; s < total; ++s) {
    if (s == given && best <= kReachedCost) break;
    double x[4];
    for (int j = 0; j < n; ++j)
      x[j] = s < given ? starts[s][j] : ((s - given) >> j & 1) ? 1.0 : 0.0;
    project(x, n, sumLimit);
    for (int j = 0; j < n; ++j) work[vary[j]] = x[j];

    double jac[12];
    Lab p = model_.inkToLabWithJacobian(work, vary, n, jac);
    double r[3] = {w * (p.L - target.L), p.a - target.a, p.b - target.b};
    double f = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    double lambda = 1e-3;

    for (int it = 0; it < 80 && f > 1e-20; ++it) {
      double g[4], A[16];
      for (int j = 0; j < n; ++j) {
        const double* cj = jac + 3 * j;
        g[j] = w * cj[0] * r[0] + cj[1] * r[1] + cj[2] * r[2];
        for (int l = 0; l < n; ++l) {
          const double* cl = jac + 3 * l;
          A[j * n + l] = w * w * cj[0] * cl[0] + cj[1] * cl[1] + cj[2] * cl[2];
        }
      }
      // Stationary for the constrained problem: a projected gradient step
      // does not move.
      {
        double trace = 0;
        for (int j = 0; j < n; ++j) trace += A[j * n + j];
        const double step = trace > 0 ? 1.0 / trace : 1.0;
        double xs[4], moved = 0;
        for (int j = 0; j < n; ++j) xs[j] = x[j] - step * g[j];
        project(xs, n, sumLimit);
        for (int j = 0; j < n; ++j) moved += std::fabs(xs[j] - x[j]);
        if (moved < 1e-9) break;
      }
      // Active set: inks at (or within kNear of) a bound that the gradient
      // pushes against are held; treating near-bound inks as bound keeps
      // the projected Newton step from stalling next to a corner.
      constexpr double kNear = 1e-3;
      int freeIdx[4], m = 0;
      double sum = 0, pushSum = 0;
      for (int j = 0; j < n; ++j) sum += x[j];
      for (int j = 0; j < n; ++j) {
        const bool atLow = x[j] <= kNear && g[j] > 0;
        const bool atHigh = x[j] >= 1.0 - kNear && g[j] < 0;
        if (!atLow && !atHigh) {
          freeIdx[m++] = j;
          pushSum -= g[j];
        }
      }
      const bool sumActive = sum >= sumLimit - kNear && pushSum > 0 && m > 1;
      if (m == 0 || (sum >= sumLimit - kNear && pushSum > 0 && m == 1)) m = 0;

      bool accepted = false;
      double improvement = 0;
      // Moves to the projection of x + scale * d when that lowers the cost.
      auto tryStep = [&](const double* d, double scale) {
        double xn[4];
        for (int j = 0; j < n; ++j) xn[j] = x[j] + scale * d[j];
        project(xn, n, sumLimit);
        for (int j = 0; j < n; ++j) work[vary[j]] = xn[j];
        const double fn = cost(target, work);
        if (fn >= f) return false;
        improvement = f - fn;
        std::copy(xn, xn + n, x);
        f = fn;
        return true;
      };
      for (int attempt = 0; attempt < 12 && m > 0; ++attempt) {
        double H[16], u[4], v[4];
        for (int a = 0; a < m; ++a) {
          for (int b = 0; b < m; ++b) H[a * m + b] = A[freeIdx[a] * n + freeIdx[b]];
          H[a * m + a] += lambda * (A[freeIdx[a] * n + freeIdx[a]] + 1e-9);
          u[a] = g[freeIdx[a]];
          v[a] = 1.0;
        }
        double H2[16];
        std::copy(H, H + m * m, H2);
        if (!solve(H, u, m)) {
          lambda *= 10;
          continue;
        }
        // Held inks go onto their bound; the free ones take the Newton step.
        double delta[4];
        for (int j = 0; j < n; ++j) delta[j] = g[j] > 0 ? -x[j] : 1.0 - x[j];
        if (sumActive) {
          if (!solve(H2, v, m)) {
            lambda *= 10;
            continue;
          }
          double su = 0, sv = 0;
          for (int a = 0; a < m; ++a) su += u[a], sv += v[a];
          const double mu = sv != 0 ? -su / sv : 0;
          for (int a = 0; a < m; ++a) delta[freeIdx[a]] = -(u[a] + mu * v[a]);
        } else {
          for (int a = 0; a < m; ++a) delta[freeIdx[a]] = -u[a];
        }
        if (tryStep(delta, 1.0)) {
          lambda = std::max(lambda * 0.2, 1e-9);
          accepted = true;
          break;
        }
        lambda *= 10;
        if (lambda > 1e12) break;
      }
      if (!accepted) {
        // Projected gradient with backtracking: slower, but a descent step
        // whenever x is not stationary for the constrained problem.
        double trace = 0;
        for (int j = 0; j < n; ++j) trace += A[j * n + j];
        double step = trace > 0 ? 2.0 / trace : 1.0;
        for (int attempt = 0; attempt < 30 && !accepted; ++attempt, step *= 0.5)
          accepted = tryStep(g, -step);
      }
      for (int j = 0; j < n; ++j) work[vary[j]] = x[j];
      if (!accepted || improvement < 1e-13 * (1.0 + f)) break;
      p = model_.inkToLabWithJacobian(work, vary, n, jac);
      r[0] = w * (p.L - target.L);
      r[1] = p.a - target.a;
      r[2] = p.b - target.b;
    }
    if (f < best) {
      best = f;
      std::copy(x, x + n, bestX);
    }
    if (best < 1e-12) break;
  }
  for (int j = 0; j < n; ++j) ink[vary[j]] = bestX[j];
  return best;
}

void Separator::nearestBlack(const Lab& target, double wanted, double* ink) const {
  const int cmy[3] = {0, 1, 2};
  double lo = wanted, hi = ink[3];
  double reached[4];
  std::copy(ink, ink + 4, reached);
  for (int it = 0; it < 16 && std::fabs(hi - lo) > 1e-5; ++it) {
    const double k = 0.5 * (lo + hi);
    double trial[4] = {reached[0], reached[1], reached[2], k};
    const std::vector<std::vector<double>> start = {{reached[0], reached[1], reached[2], 0}};
    if (fit(target, trial, cmy, 3, set_.inkLimit - k, start, false) <= kReachedCost) {
      hi = k;
      std::copy(trial, trial + 4, reached);
    } else {
      lo = k;
    }
  }
  std::copy(reached, reached + 4, ink);
}

Lab Separator::separateWithBlack(const Lab& pcs, double black, double* device) const {
  const Lab target = fromPcs(pcs);
  double ink[4] = {0, 0, 0, 0};
  model_.deviceToInk(device, ink);
  if (cost(target, ink) <= kReachedCost) {
    const int cmy[3] = {0, 1, 2};
    double trial[4] = {ink[0], ink[1], ink[2], std::min(black, set_.inkLimit)};
    const std::vector<std::vector<double>> start = {{ink[0], ink[1], ink[2], 0}};
    if (fit(target, trial, cmy, 3, set_.inkLimit - trial[3], start, false) <= kReachedCost)
      std::copy(trial, trial + 4, ink);
    else
      nearestBlack(target, black, ink);
  }
  model_.inkToDevice(ink, device);
  return toPcs(model_.inkToLab(ink));
}

Lab Separator::separate(const Lab& pcs, double* device, const double* const* hints,
                        int nHints) const {
  const Lab target = fromPcs(pcs);
  const int channels = model_.channels();
  const int cmy[3] = {0, 1, 2};

  // Equal-ink guess from lightness: the first equal CMY coverage that is at
  // least as dark as the target.
  double gray = 1.0;
  for (size_t i = 0; i < grayLightness_.size(); ++i) {
    if (grayLightness_[i] <= target.L) {
      gray = double(i) / (grayLightness_.size() - 1);
      break;
    }
  }

  std::vector<std::vector<double>> starts;
  std::vector<double> hintInk(4, 0.0);
  for (int h = 0; h < nHints; ++h) {
    if (!hints || !hints[h]) continue;
    model_.deviceToInk(hints[h], hintInk.data());
    if (channels == 4) {
      // Undo a rough under-colour removal: CMY alone needs about K more.
      for (int j = 0; j < 3; ++j) hintInk[j] = std::min(1.0, hintInk[j] + hintInk[3]);
    }
    starts.push_back(hintInk);
  }
  starts.push_back({gray, gray, gray, 0});
  starts.push_back({0.5, 0.5, 0.5, 0});

  double ink[4] = {0, 0, 0, 0};
  if (channels == 4) {
    // Gray component from the separation without black.
    fit(target, ink, cmy, 3, 3.0, starts, false);
    const double g = std::min({ink[0], ink[1], ink[2]});
    const double kRule = std::min(blackForGrayComponent(g), set_.inkLimit);
    const double cmyOnly[3] = {ink[0], ink[1], ink[2]};
    std::vector<std::vector<double>> withBlack;
    for (int h = 0; h < nHints; ++h) {
      if (!hints || !hints[h]) continue;
      model_.deviceToInk(hints[h], hintInk.data());
      withBlack.push_back(hintInk);
    }
    withBlack.push_back({std::max(0.0, cmyOnly[0] - kRule), std::max(0.0, cmyOnly[1] - kRule),
                         std::max(0.0, cmyOnly[2] - kRule), 0});
    withBlack.push_back({cmyOnly[0], cmyOnly[1], cmyOnly[2], 0});
    ink[3] = kRule;
    const double ruleCost = fit(target, ink, cmy, 3, set_.inkLimit - kRule, withBlack, false);
    if (ruleCost > kReachedCost) {
      // The black of the rule cannot reach the colour. Free the black too:
      // this finds the nearest colour the device reaches under the limit.
      const int cmyk[4] = {0, 1, 2, 3};
      double full[4];
      std::copy(ink, ink + 4, full);
      std::vector<std::vector<double>> fullStarts;
      fullStarts.push_back({ink[0], ink[1], ink[2], ink[3]});
      for (int h = 0; h < nHints; ++h) {
        if (!hints || !hints[h]) continue;
        model_.deviceToInk(hints[h], hintInk.data());
        fullStarts.push_back(hintInk);
      }
      fullStarts.push_back({cmyOnly[0], cmyOnly[1], cmyOnly[2], 0.5});
      const double fullCost = fit(target, full, cmyk, 4, set_.inkLimit, fullStarts, false);
      if (fullCost < ruleCost) {
        if (fullCost > kReachedCost) {
          std::copy(full, full + 4, ink);  // out of gamut: nearest reachable colour
        } else {
          // Reachable, but only with another black: take the black nearest
          // to the rule's that still reaches the colour.
          nearestBlack(target, kRule, full);
          std::copy(full, full + 4, ink);
        }
      }
    }
  } else {
    fit(target, ink, cmy, 3, set_.inkLimit, starts, true);
  }
  model_.inkToDevice(ink, device);
  return toPcs(model_.inkToLab(ink));
}

}  // namespace mkprofile
