#include "DiagramLAB.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979;
constexpr double TWO_PI = 6.283185307179586;

// Upper bound on the steps of each stage of the radius search. A radius that
// is huge or infinite cannot be narrowed to the 0.1 tolerance in double
// precision; the bound (with the no-progress test) keeps such a search finite.
constexpr int MAX_SEARCH_STEPS = 2100;

}  // namespace

DiagramLAB::DiagramLAB(QWidget* parent) : Diagram(parent) {}

void DiagramLAB::setView(int view) {
  view_ = view;
  precalcIsoDeltaE();
}

void DiagramLAB::setHue(double degrees) {
  hue_ = degrees;
  const double radians = degrees * PI / 180.0;
  cosHue_ = std::cos(radians);
  sinHue_ = std::sin(radians);
  // The centre of a view-3 contour depends on the hue; keep a contour that
  // was already computed in step with it.
  if (view_ == 3 && !contourX_.empty()) precalcIsoDeltaE();
}

void DiagramLAB::setDeltaE(double deltaE) {
  deltaE_ = deltaE;
  precalcIsoDeltaE();
}

void DiagramLAB::setReference(double L, double a, double b) {
  refL_ = L;
  refA_ = a;
  refB_ = b;
  precalcIsoDeltaE();
}

double DiagramLAB::tryR(double r, double /*dirX*/, double /*dirY*/) const {
  switch (view_) {
    case 0:
    case 1:
    case 2:
    case 3:
      return r;  // Euclidean Delta E*ab within the plane
    default:
      fatalMisuse("DiagramLAB::tryR: unknown view!");
  }
}

double DiagramLAB::searchRadius(double dirX, double dirY) const {
  const double target = deltaE_;
  if (!(target > 0.0) || !std::isfinite(target)) return 0.0;

  double lo = 0.0;
  double hi = 0.0;
  if (tryR(target, dirX, dirY) <= target) {
    lo = target;
    hi = lo * 1.5;
    for (int k = 0; k < MAX_SEARCH_STEPS && tryR(hi, dirX, dirY) <= target; ++k) {
      lo = hi;
      hi = lo * 1.5;
    }
  } else {
    hi = target;
    lo = hi / 1.5;
    for (int k = 0; k < MAX_SEARCH_STEPS && tryR(lo, dirX, dirY) > target; ++k) {
      hi = lo;
      lo = hi / 1.5;
    }
  }

  double mid = (lo + hi) / 2.0;
  for (int k = 0; k < MAX_SEARCH_STEPS; ++k) {
    if (tryR(mid, dirX, dirY) <= target)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2.0;
    if (hi - lo <= 0.1) break;
    if (mid == lo || mid == hi) break;  // no double left between them
  }
  return mid;
}

void DiagramLAB::precalcIsoDeltaE() {
  if (view_ < 0 || view_ > 3) fatalMisuse("DiagramLAB::precalcIsoDeltaE: unknown view!");

  double x0 = 0.0;
  double y0 = 0.0;
  switch (view_) {
    case 0:
      x0 = refA_;
      y0 = refB_;
      break;
    case 1:
      x0 = refA_;
      y0 = refL_;
      break;
    case 2:
      x0 = refB_;
      y0 = refL_;
      break;
    default:
      x0 = refA_ * cosHue_ + refB_ * sinHue_;
      y0 = refL_;
      break;
  }

  contourX_.resize(CONTOUR_POINTS);
  contourY_.resize(CONTOUR_POINTS);
  for (int j = 0; j < CONTOUR_POINTS; ++j) {
    const double theta = j * TWO_PI / CONTOUR_POINTS;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double r = searchRadius(c, s);
    contourX_[j] = x0 + r * c;
    contourY_[j] = y0 + r * s;
  }
}

void DiagramLAB::pointPicked(unsigned id) { emit selectedByMouseSig(id); }

void DiagramLAB::drawUnderlay(QPainter& painter, int /*w*/, int /*h*/) {
  if (fillColor.isValid()) painter.fillRect(rangeRect(), fillColor);
}

void DiagramLAB::drawOverlay(QPainter& painter, int /*w*/, int /*h*/) {
  if (refL_ == 0.0) return;
  if (contourX_.empty()) precalcIsoDeltaE();

  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  painter.setPen(QPen(QColor(0, 0, 0, 255)));
  painter.setClipRect(rangeRect());
  const int n = static_cast<int>(contourX_.size());
  drawDataSegment(painter, contourX_[n - 1], contourY_[n - 1], contourX_[0], contourY_[0]);
  for (int j = 0; j + 1 < n; ++j)
    drawDataSegment(painter, contourX_[j], contourY_[j], contourX_[j + 1], contourY_[j + 1]);
}
