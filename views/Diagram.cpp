/*
 * Implements the chart widget: setters fill and style a fixed array of point lists, and each
 * paintEvent derives all geometry from them and the public fields. A paint runs autoRange
 * (rewrites the auto sides of the requested range from the data, padded by 5 %), then layOut
 * (margins, plot size, tick runs, label boxes and, through computeScales, the scales), then draws
 * background, underlay, axes, clipped curves, overlay, highlight and legend in that order. px/py
 * and dataX/dataY read the margins and scales the last layOut stored, so picking and the highlight
 * ring use the geometry of the previous paint. Helpers in the anonymous namespace compute tick
 * runs, label thinning and Liang-Barsky clipping in double precision.
 */
#include "Diagram.h"

#include "DiagramTip.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Pixel positions are kept inside +-2^30 so that int arithmetic on them
// (differences, +-10 pixel tests) cannot overflow.
constexpr double PIXEL_LIMIT = 1073741824.0;

// Segment ends farther than this from the widget are clipped before drawing;
// the raster engine works in 26.6 fixed point and must not see huge values.
constexpr double DRAW_MARGIN = 4096.0;

// Caps both the number of ticks in a run and the label stride returned by labelStride.
constexpr int MAX_TICKS = 100;

// Pixels between the last x label and the x caption.
constexpr int TITLE_GAP = 2;

// NaN is sent to +2^30, far past the right or bottom edge; everything else, infinities included,
// is clamped first, so the int cast only ever sees a value in range. Example: 3e9 becomes
// 1073741824.
int clampPixel(double v) {
  if (std::isnan(v)) return static_cast<int>(PIXEL_LIMIT);
  return static_cast<int>(std::clamp(v, -PIXEL_LIMIT, PIXEL_LIMIT));
}

// Off: the step is not positive and nothing is drawn for that axis; Bad: a step was given but the
// run is empty, too long or not finite; Ok: first and count are valid.
enum class TickState { Off, Bad, Ok };

// When the state is Ok, the ticks are first + i*step for i in 0..count-1.
struct TickRun {
  TickState state = TickState::Off;
  double first = 0.0;
  int count = 0;
};

// Ticks at origin + k*step inside [lo, hi]. A non-positive step turns the
// axis off; a run of more than MAX_TICKS (or none) is reported as Bad.
TickRun tickRun(double origin, double step, double lo, double hi) {
  // Starts Off; NaN also fails the step test below, so a NaN step turns the axis off.
  TickRun run;
  if (!(step > 0.0)) return run;
  run.state = TickState::Bad;
  // Steps back from origin to the grid value at or below lo; the next line moves it up one step
  // when it lies below lo. Example: origin 0, step 10, lo -3, hi 27: floor(-0.3) = -1 gives -10,
  // which is below -3, so first = 0; n = floor(2.7) = 2; 27 >= 30 fails, so count = 3: ticks 0,
  // 10, 20.
  double first = origin + step * std::floor((lo - origin) / step);
  if (first < lo) first += step;
  const double n = std::floor((hi - first) / step);
  // A range that is huge compared with the step makes first or n infinite or NaN.
  if (!std::isfinite(first) || !std::isfinite(n)) return run;
  // A tick that lands on hi despite rounding error still counts.
  const double count = hi >= first + (n + 1.0) * step ? n + 2.0 : n + 1.0;
  // A zero count arises when no grid value falls inside the range. Example: lo 1, hi 9, step 10
  // gives first 10 and n = floor(-0.1) = -1, so count 0 and the run is Bad. NaN fails both
  // comparisons too.
  if (!(count >= 1.0 && count <= MAX_TICKS)) return run;
  run.state = TickState::Ok;
  run.first = first;
  // The count is at most MAX_TICKS here, so the cast cannot overflow.
  run.count = static_cast<int>(count);
  return run;
}

// Labels are rounded to whole numbers; a value such as -0.4 formats as "-0" and is shown as "0".
QString tickLabel(double value) {
  QString text = QString::number(value, 'f', 0);
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

// Every how many ticks a label goes so that labels `need` pixels long lie
// at least that far apart, with ticks `spacing` pixels apart.
int labelStride(double spacing, int need) {
  // A spacing that is zero, negative, NaN or infinite labels every tick.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return 1;
  // Example: ticks 12 pixels apart and labels needing 30 pixels give ceil(2.5) = 3, so every third
  // tick gets a label.
  const double k = std::ceil(need / spacing);
  return k < 1.0 ? 1 : k > MAX_TICKS ? MAX_TICKS : static_cast<int>(k);
}

// The tick at `value` is the origin's k-th with k a multiple of `stride`.
bool onStride(double value, double origin, double step, int stride) {
  if (stride <= 1) return true;
  // Rounding absorbs floating error in value - origin; fabs makes negative indices count too, so
  // with stride 3 the tick at k = -3 is labelled.
  const double k = std::round((value - origin) / step);
  return std::fmod(std::fabs(k), double(stride)) == 0.0;
}

// Liang-Barsky clipping of the segment (x0,y0)-(x1,y1) to a rectangle.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom) {
  // The segment is x0 + t*dx for t in [0, 1]; each edge i tightens that interval through p[i] and
  // q[i].
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double t0 = 0.0;
  double t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to an edge either lies wholly outside it (rejected) or places no bound on
    // t.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // Entering an edge raises t0 and leaving it lowers t1; once they cross, no part is inside.
    // Example: (-10,5)-(10,5) in 0..20 x 0..20: the left edge gives t = -10/-20 = 0.5, the right
    // edge gives 1.5, capped at 1, so x0 becomes 0.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // The start is saved because x0 and y0 are overwritten before x1 and y1 are computed from it.
  const double ox = x0;
  const double oy = y0;
  x0 = ox + t0 * dx;
  y0 = oy + t0 * dy;
  x1 = ox + t1 * dx;
  y1 = oy + t1 * dy;
  return true;
}

}  // namespace

// The tip is owned through unique_ptr and constructed with this widget.
Diagram::Diagram(QWidget* parent) : QFrame(parent), tip_(std::make_unique<DiagramTip>(this)) {
  setMouseTracking(true);  // the readout follows the mouse
}

Diagram::~Diagram() = default;

void Diagram::fatalMisuse(const char* message) {
  qDebug("%s", message);
  std::exit(1);
}

// fatalMisuse never returns, so an out-of-range index never reaches lists_.
DiagramList& Diagram::checkedList(unsigned list, const char* message) {
  if (list >= MAX_LISTS) fatalMisuse(message);
  return lists_[list];
}

void Diagram::setNumLists(unsigned n) {
  // Zero is rejected as well, so at least one list always takes part.
  if (n < 1 || n > MAX_LISTS)
    fatalMisuse("FATAL: DorOded::setNumLists(...) : parameter out of bounds!");
  numLists_ = n;
}

void Diagram::setShown(unsigned list, bool shown) {
  checkedList(list, "FATAL: DorOded::setShown(...) : parameter out of bounds!").shown = shown;
}

void Diagram::setDataStyle(unsigned list, int style) {
  checkedList(list, "FATAL: DorOded::setDataStyle(...) : parameter out of bounds!").dataStyle =
      style;
}

void Diagram::setPointSize(unsigned list, int size) {
  checkedList(list, "FATAL: DorOded::setPointSize(...) : parameter out of bounds!").pointSize =
      size;
}

void Diagram::setLineWidth(unsigned list, int width) {
  checkedList(list, "FATAL: DorOded::setLineWidth(...) : parameter out of bounds!").lineWidth =
      width;
}

void Diagram::setColor(unsigned list, const QColor& color) {
  checkedList(list, "FATAL: DorOded::setColor(...) : parameter out of bounds!").color = color;
}

void Diagram::setCasing(unsigned list, const QColor& color) {
  checkedList(list, "FATAL: DorOded::setCasing(...) : parameter out of bounds!").casing = color;
}

void Diagram::setHighlight(bool on, unsigned list, unsigned index) {
  // Skips the repaint when nothing changes; while off, any further call to turn it off is a no-op
  // whatever its list and index.
  if (on == highlight_ && (!on || (list == highlightList_ && index == highlightIndex_))) return;
  highlight_ = on;
  highlightList_ = list;
  highlightIndex_ = index;
  update();
}

void Diagram::appendPoint(unsigned list, double x, double y, int id) {
  DiagramList& l = checkedList(list, "FATAL: DorOded::appendPoint(...) : parameter out of bounds!");
  // The point is stored even when a coordinate is not finite; drawing and auto-ranging skip it.
  l.points.push_back(DiagramPoint{x, y, id});
  // Keep the requested range covering the data between paints (no padding).
  // Comparisons are false for NaN, so a NaN coordinate widens nothing.
  if (std::isfinite(x)) {
    // Only the auto sides are widened, without padding; the paint's autoRange then replaces them
    // with the padded data range.
    if (autoXMin && x < xMin) xMin = x;
    if (autoXMax && x > xMax) xMax = x;
  }
  if (std::isfinite(y)) {
    if (autoYMin && y < yMin) yMin = y;
    if (autoYMax && y > yMax) yMax = y;
  }
}

void Diagram::clearLists() {
  highlight_ = false;
  for (unsigned i = 0; i < numLists_; ++i) {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<DiagramPoint>().swap(lists_[i].points);  // release the memory too
  }
}

const DiagramList& Diagram::list(unsigned list) const {
  if (list >= MAX_LISTS) fatalMisuse("FATAL: DorOded::list(...) : parameter out of bounds!");
  return lists_[list];
}

// ---------------------------------------------------------------------------
// Geometry

double Diagram::pixelX(double x) const {
  // With a zero scale every x maps onto the left edge of the plot.
  if (sx_ == 0.0) return marginLeft_;
  // floor(v + 0.5) rounds halves up. Example: xLo 0, sx 2.5, x 3 gives 7.5, then 8, plus the left
  // margin.
  return std::floor((x - xLo_) * sx_ + 0.5) + marginLeft_;
}

double Diagram::pixelY(double y) const {
  if (sy_ == 0.0) return marginTop_;
  // y grows upwards: yHi maps to the top margin and yLo to the bottom of the plot.
  return std::floor((yHi_ - y) * sy_ + 0.5) + marginTop_;
}

int Diagram::px(double x) const { return clampPixel(pixelX(x)); }

int Diagram::py(double y) const { return clampPixel(pixelY(y)); }

double Diagram::dataX(int X) const {
  if (sx_ == 0.0) return (xLo_ + xHi_) / 2.0;
  // The subtraction wraps in 32 bits: one pixel left of the plot gives offset 4294967295, which
  // maps to xLo + 4294967295 / sx.
  const std::uint32_t offset =
      static_cast<std::uint32_t>(X) - static_cast<std::uint32_t>(marginLeft_);
  return xLo_ + offset / sx_;
}

double Diagram::dataY(int Y) const {
  if (sy_ == 0.0) return (yLo_ + yHi_) / 2.0;
  const std::uint32_t offset =
      static_cast<std::uint32_t>(Y) - static_cast<std::uint32_t>(marginTop_);
  return yHi_ - offset / sy_;
}

QRect Diagram::plotRect() const {
  // Both corners are included, so the rectangle is plotW_ + 1 pixels wide.
  return QRect(QPoint(marginLeft_, marginTop_), QPoint(marginLeft_ + plotW_, marginTop_ + plotH_));
}

QRect Diagram::rangeRect() const {
  // Uses yHi for the top corner because py flips the axis.
  return QRect(QPoint(px(xLo_), py(yHi_)), QPoint(px(xHi_), py(yLo_)));
}

void Diagram::autoRange() {
  // With no auto side, the requested range is left exactly as set.
  if (!(autoXMin || autoXMax || autoYMin || autoYMax)) return;

  // Lists before the first non-empty one hold nothing, so scanning all of
  // 0..numLists-1 is the same as starting at the first non-empty list.
  bool anyPoint = false;
  bool haveX = false;
  bool haveY = false;
  double loX = 0.0, hiX = 0.0, loY = 0.0, hiY = 0.0;
  for (unsigned i = 0; i < numLists_; ++i) {
    for (const DiagramPoint& p : lists_[i].points) {
      anyPoint = true;
      if (std::isfinite(p.x)) {
        if (!haveX) {
          loX = hiX = p.x;
          haveX = true;
        } else {
          loX = std::min(loX, p.x);
          hiX = std::max(hiX, p.x);
        }
      }
      if (std::isfinite(p.y)) {
        if (!haveY) {
          loY = hiY = p.y;
          haveY = true;
        } else {
          loY = std::min(loY, p.y);
          hiY = std::max(hiY, p.y);
        }
      }
    }
  }
  // Without any points, every requested side and the anchors are left untouched.
  if (!anyPoint) return;

  // Only sides that got a value from this scan are padded: padding a side
  // that kept its old value would grow it anew at every paint.
  if (haveX && autoXMin) {
    xMin = loX;
  }
  if (haveX && autoXMax) {
    xMax = hiX;
  }
  bool seededYMin = false;
  bool seededYMax = false;
  // An anchor seeds the side even when no y is finite, then the data widen it. Example: anchor 0
  // and data 3..8 give yMin 0 and yMax 8.
  if (autoYMin && (useYMinAnchor || haveY)) {
    yMin = useYMinAnchor ? yMinAnchor : loY;
    if (haveY) yMin = std::min(yMin, loY);
    seededYMin = true;
  }
  if (autoYMax && (useYMaxAnchor || haveY)) {
    yMax = useYMaxAnchor ? yMaxAnchor : hiY;
    if (haveY) yMax = std::max(yMax, hiY);
    seededYMax = true;
  }

  // Padding uses the range after seeding; the xMax step below sees xMin already padded. Example:
  // 0..100 gives xMin -5, then xMax = 100 + 0.05*105 = 105.25.
  if (haveX && autoXMin) xMin -= 0.05 * (xMax - xMin);
  if (haveX && autoXMax) xMax += 0.05 * (xMax - xMin);
  if (seededYMin) yMin -= 0.05 * (yMax - yMin);
  if (seededYMax) yMax += 0.05 * (yMax - yMin);
}

// Scales are pixels per data unit. Example: w 400 and range 0..100 give sx 4.
void Diagram::computeScales(int w, int h) {
  xLo_ = std::min(xMin, xMax);
  xHi_ = std::max(xMin, xMax);
  yLo_ = std::min(yMin, yMax);
  yHi_ = std::max(yMin, yMax);
  // A zero, non-finite or overflowing range gives a zero scale: every point
  // then sits on the left (top) edge and picking uses the middle of the range.
  const double dx = xHi_ - xLo_;
  const double dy = yHi_ - yLo_;
  sx_ = (std::isfinite(dx) && dx > 0.0) ? w / dx : 0.0;
  sy_ = (std::isfinite(dy) && dy > 0.0) ? h / dy : 0.0;
  // w / dx can still overflow to infinity when dx is tiny but positive.
  if (!std::isfinite(sx_)) sx_ = 0.0;
  if (!std::isfinite(sy_)) sy_ = 0.0;
}

// ---------------------------------------------------------------------------
// Picking

bool Diagram::findPoint(const QPoint& pos, unsigned* list, unsigned* index) const {
  // The distance below is measured in data units, x and y mixed, not in pixels.
  const double x = dataX(pos.x());
  const double y = dataY(pos.y());
  // Any finite point closer than this start value becomes a candidate.
  double best = 1e10;
  bool found = false;
  unsigned bestList = 0;
  unsigned bestIndex = 0;
  for (unsigned i = 0; i < numLists_; ++i) {
    const std::vector<DiagramPoint>& pts = lists_[i].points;
    for (std::size_t j = 0; j < pts.size(); ++j) {
      const double dx = pts[j].x - x;
      const double dy = pts[j].y - y;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) {  // false for NaN; strict, so the earliest point wins ties
        best = d2;
        bestList = i;
        bestIndex = static_cast<unsigned>(j);
        found = true;
      }
    }
  }
  // The nearest point must lie within 3 data units (squared distance 9).
  if (!found || best > 9.0) return false;
  const DiagramPoint& p = lists_[bestList].points[bestIndex];
  // 64-bit differences cannot overflow even with pixels clamped to +-2^30.
  const std::int64_t ddx = static_cast<std::int64_t>(px(p.x)) - pos.x();
  const std::int64_t ddy = static_cast<std::int64_t>(py(p.y)) - pos.y();
  if (ddx < -10 || ddx > 10 || ddy < -10 || ddy > 10) return false;
  if (list) *list = bestList;
  if (index) *index = bestIndex;
  return true;
}

// Default does nothing; subclasses react to the picked point's id.
void Diagram::pointPicked(unsigned /*id*/) {}

void Diagram::drawUnderlay(QPainter& /*painter*/, int /*w*/, int /*h*/) {}

void Diagram::drawOverlay(QPainter& /*painter*/, int /*w*/, int /*h*/) {}

void Diagram::mousePressEvent(QMouseEvent* event) {
  unsigned list = 0;
  unsigned index = 0;
  // Picks with the geometry of the last paint.
  if (findPoint(event->position().toPoint(), &list, &index)) {
    // pointPicked runs for any button; the signal goes only for the left one.
    pointPicked(static_cast<unsigned>(lists_[list].points[index].id));
    if (event->button() == Qt::LeftButton) emit pointClicked(list, index);
  } else {
    qDebug("Diagram::mousePressEvent(...) [no point found]");
  }
}

// ---------------------------------------------------------------------------
// Painting

void Diagram::mouseMoveEvent(QMouseEvent* event) {
  // The tip gets both widget and screen positions; the base class still sees the event.
  tip_->showTipAt(event->position().toPoint(), event->globalPosition().toPoint());
  QFrame::mouseMoveEvent(event);
}

void Diagram::leaveEvent(QEvent* event) {
  // Removes the ring when the pointer leaves the widget.
  setHighlight(false);
  QFrame::leaveEvent(event);
}

void Diagram::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // The empty text skips autoRange and layOut, so margins and scales keep the values of the last
  // chart paint.
  if (!emptyText.isEmpty()) {
    drawEmptyText(painter);
    return;
  }
  // An 8-point font of the current family; layOut and the legend measure with it.
  painter.setFont(QFont(painter.font().family(), 8));

  // autoRange must run before layOut, which reads xMin..yMax; layOut must precede all drawing,
  // which reads its scales, runs and label boxes.
  autoRange();
  layOut(painter.fontMetrics());
  const int w = plotW_;
  const int h = plotH_;

  // Fills rangeRect, which matches the plot frame unless a scale is zero.
  if (background.isValid()) painter.fillRect(rangeRect(), background);

  drawUnderlay(painter, w, h);
  drawAxes(painter);

  // Clipping is set after the axes so labels and captions outside the plot still show; everything
  // drawn afterwards stays inside the frame.
  painter.setClipRect(plotRect());
  drawCurves(painter);
  drawOverlay(painter, w, h);
  drawHighlight(painter);
  drawLegend(painter);
}

void Diagram::drawEmptyText(QPainter& painter) {
  painter.setPen(palette().color(QPalette::WindowText));
  // Text is inset 16 pixels from each side of the widget.
  painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                   emptyText);
}

// Tries 1, 2, 5, 10, 20, 50, ... and keeps the first step whose tick spacing reaches 2.5 text
// heights. Example: range 1000, h 300, text height 12: the need is 30 pixels, and 100 * 300 / 1000
// = 30, so yStep = 100.
void Diagram::chooseYStep(int h, int textHeight) {
  const double range = yHi_ - yLo_;
  if (!(range > 0.0) || !std::isfinite(range) || h <= 0) return;
  const double minPixels = 2.5 * textHeight;
  // If decade overflows to infinity before a step fits, yStep keeps its previous value.
  for (double decade = 1.0; std::isfinite(decade); decade *= 10.0) {
    for (double m : {1.0, 2.0, 5.0}) {
      if (m * decade * h / range >= minPixels) {
        yStep = m * decade;
        return;
      }
    }
  }
}

// Margins, plot size, scales and the boxes of every label, for this paint.
// The margins start at their minimum and grow to hold the y labels (left),
// the y caption (top) and the last x label followed by the x caption
// (right), which is placed past the arrow and past that label.
void Diagram::layOut(const QFontMetrics& fm) {
  const int th = fm.height();
  const int a = axisOffset;
  // Clears the label boxes of the previous paint.
  layout_ = DiagramAxisLayout();

  xLo_ = std::min(xMin, xMax);
  xHi_ = std::max(xMin, xMax);
  yLo_ = std::min(yMin, yMax);
  yHi_ = std::max(yMin, yMax);
  // The top margin holds the y caption plus 7 pixels.
  marginTop_ = std::max(MIN_MARGIN_TOP, yLabel.isEmpty() ? 0 : th + 7);
  // The bottom margin holds the axis offset, the 3-pixel tick, the digits' cap height and 3 pixels
  // more.
  marginBottom_ = std::max(MIN_MARGIN_BOTTOM, a + 3 + fm.capHeight() + 3);
  // h can be zero or negative on a small widget; chooseYStep then keeps yStep.
  const int h = height() - marginTop_ - marginBottom_;
  // Runs before the y tick run is built so that the run uses the new step.
  if (autoYStep) chooseYStep(h, th);

  const TickRun xRun = tickRun(xOrigin, xStep, xLo_, xHi_);
  TickRun yRun = tickRun(yOrigin, yStep, yLo_, yHi_);
  // Too many (or no) x ticks means the x spacing does not fit the range at
  // all; the y part is dropped with it so that no half-labelled chart shows.
  if (xRun.state == TickState::Bad) yRun.state = TickState::Bad;
  // Labels need an Ok run and ticks switched on.
  const bool xLabels = xRun.state == TickState::Ok && xTicks;
  const bool yLabels = yRun.state == TickState::Ok && yTicks;

  int yLabelWidth = 0;
  // Every tick is measured, labelled or not, so the left margin does not depend on the stride.
  if (yLabels)
    for (int i = 0; i < yRun.count; ++i)
      yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(tickLabel(yRun.first + i * yStep)));
  const int yTitleWidth = yLabel.isEmpty() ? 0 : fm.horizontalAdvance(yLabel);
  // Labels end 4 pixels left of the axis; the first column of a label's
  // advance is its side bearing and may fall off the widget's edge.
  marginLeft_ = std::max({MIN_MARGIN_LEFT, a + 3 + yLabelWidth, a + 3 + yTitleWidth});

  // How far the last x label reaches past R when its tick is at R.
  int lastReach = 0;
  if (xLabels) {
    const int tw = fm.horizontalAdvance(tickLabel(xRun.first + (xRun.count - 1) * xStep));
    // A label box starts at x - tw/2 + 1 and is tw wide. Example: tw 15 gives 15 - 7 + 1 = 9.
    lastReach = tw - tw / 2 + 1;
  }
  const int xTitleWidth = xLabel.isEmpty() ? 0 : fm.horizontalAdvance(xLabel);
  // Text boxes are advance widths, side bearings included: two pixels
  // between them leave a visible gap.
  const int titleOffset = std::max(10, lastReach + TITLE_GAP);
  // The right margin holds the caption when there is one, otherwise just the last label.
  marginRight_ =
      std::max(MIN_MARGIN_RIGHT, xLabel.isEmpty() ? lastReach : titleOffset + xTitleWidth);

  int w = width() - marginLeft_ - marginRight_;
  int plotH = h;
  const double dx = xHi_ - xLo_;
  const double dy = yHi_ - yLo_;
  // Both axes take the smaller scale. Example: w 400, h 300, x range 100 and y range 50 give
  // min(4, 6) = 4, so w stays 400 and plotH becomes 200.
  if (equalScales && w > 0 && h > 0 && dx > 0 && dy > 0 && std::isfinite(dx) && std::isfinite(dy)) {
    const double scale = std::min(w / dx, h / dy);
    w = std::min(w, static_cast<int>(std::floor(scale * dx + 0.5)));
    plotH = std::min(h, static_cast<int>(std::floor(scale * dy + 0.5)));
  }
  plotW_ = w;
  plotH_ = plotH;
  // Must run before the px/py calls below, which place the label boxes.
  computeScales(w, plotH);
  layout_.plot = plotRect();

  const int R = layout_.plot.right();
  const int T = marginTop_;
  // Labels that would run into each other are thinned to every k-th tick
  // (counted from the origin, so 0 keeps its label); ticks and grid stay.
  xLabelStride_ = yLabelStride_ = 1;
  if (xLabels) {
    int widest = 0;
    for (int i = 0; i < xRun.count; ++i)
      widest = std::max(widest, fm.horizontalAdvance(tickLabel(xRun.first + i * xStep)));
    // The pixel spacing of x ticks is xStep * sx_; labels need their width plus 4 pixels.
    xLabelStride_ = labelStride(xStep * sx_, widest + 4);
    // x labels start below the offset axis and its 3-pixel tick.
    const int top = py(yLo_) + a + 3;
    for (int i = 0; i < xRun.count; ++i) {
      const double value = xRun.first + i * xStep;
      if (!onStride(value, xOrigin, xStep, xLabelStride_)) continue;
      const int x = px(value);
      const int tw = fm.horizontalAdvance(tickLabel(value));
      // Boxes are pushed in tick order; drawAxes walks them in the same order.
      layout_.xTickLabels.push_back(QRect(x - tw / 2 + 1, top, tw, th));
    }
  }
  if (yLabels) {
    // y labels need one text height plus a pixel between them.
    yLabelStride_ = labelStride(yStep * sy_, th + 1);
    // Right-aligned 4 pixels left of the offset y axis.
    const int right = px(xLo_) - a - 4;
    for (int i = 0; i < yRun.count; ++i) {
      const double value = yRun.first + i * yStep;
      if (!onStride(value, yOrigin, yStep, yLabelStride_)) continue;
      const int y = py(value);
      const int tw = fm.horizontalAdvance(tickLabel(value));
      layout_.yTickLabels.push_back(QRect(right - tw, y - th / 2 + 1, tw, th));
    }
  }
  if (!xLabel.isEmpty()) {
    int left = R + 10;
    if (!layout_.xTickLabels.empty())
      left = std::max(left, layout_.xTickLabels.back().right() + 1 + TITLE_GAP);
    layout_.xTitle = QRect(left, py(yLo_) + a + 3, xTitleWidth, th);
  }
  if (!yLabel.isEmpty())
    layout_.yTitle = QRect(px(xLo_) - a - 4 - yTitleWidth, T - 7 - th, yTitleWidth, th);
  // Kept for drawAxes in this same paint.
  xRunFirst_ = xRun.first;
  yRunFirst_ = yRun.first;
  xRunOk_ = xRun.state == TickState::Ok;
  yRunOk_ = yRun.state == TickState::Ok;
  xRunCount_ = xRun.count;
  yRunCount_ = yRun.count;
}

void Diagram::drawAxes(QPainter& painter) {
  const int L = marginLeft_;
  const int T = marginTop_;
  const QRect plot = plotRect();
  const int R = plot.right();
  const int B = plot.bottom();
  const int a = axisOffset;
  const QPen gridPen(QColor(200, 200, 200));
  const QPen tickPen(Qt::black);

  // Grid lines span the whole range rect; ticks point 3 pixels outwards from the offset axes.
  if (xRunOk_) {
    if (xGrid) {
      painter.setPen(gridPen);
      for (int i = 0; i < xRunCount_; ++i) {
        const int x = px(xRunFirst_ + i * xStep);
        painter.drawLine(x, py(yLo_), x, py(yHi_));
      }
    }
    if (xTicks) {
      painter.setPen(tickPen);
      const int top = py(yLo_) + a;
      size_t label = 0;
      for (int i = 0; i < xRunCount_; ++i) {
        const double value = xRunFirst_ + i * xStep;
        const int x = px(value);
        painter.drawLine(x, top, x, top + 3);
        // The box index advances only on stride ticks, matching the order in which layOut pushed
        // them; the size check guards the box vector.
        if (onStride(value, xOrigin, xStep, xLabelStride_) && label < layout_.xTickLabels.size())
          painter.drawText(layout_.xTickLabels[label++], Qt::AlignHCenter, tickLabel(value));
      }
    }
  }
  if (yRunOk_) {
    if (yGrid) {
      painter.setPen(gridPen);
      for (int i = 0; i < yRunCount_; ++i) {
        const int y = py(yRunFirst_ + i * yStep);
        painter.drawLine(px(xLo_), y, px(xHi_), y);
      }
    }
    if (yTicks) {
      painter.setPen(tickPen);
      const int left = px(xLo_) - a;
      size_t label = 0;
      for (int i = 0; i < yRunCount_; ++i) {
        const double value = yRunFirst_ + i * yStep;
        const int y = py(value);
        painter.drawLine(left, y, left - 3, y);
        if (onStride(value, yOrigin, yStep, yLabelStride_) && label < layout_.yTickLabels.size())
          painter.drawText(layout_.yTickLabels[label++], Qt::AlignRight | Qt::AlignVCenter,
                           tickLabel(value));
      }
    }
  }

  // The grey frame is drawn over the grid ends.
  painter.setPen(QColor(100, 100, 100));
  painter.drawLine(L, T, R, T);
  painter.drawLine(R, T, R, B);
  painter.drawLine(R, B, L, B);
  painter.drawLine(L, B, L, T);

  // The shadow and arrows appear only with a non-zero axis offset.
  if (a != 0) drawShadowAndArrows(painter);

  painter.setPen(tickPen);
  if (!xLabel.isEmpty()) painter.drawText(layout_.xTitle, Qt::AlignLeft, xLabel);
  if (!yLabel.isEmpty())
    painter.drawText(layout_.yTitle, Qt::AlignRight | Qt::AlignVCenter, yLabel);
}

void Diagram::drawHighlight(QPainter& painter) const {
  // The list and index are checked again, since setNumLists or clearLists may have left them past
  // the data.
  if (!highlight_ || highlightList_ >= numLists_) return;
  const std::vector<DiagramPoint>& pts = lists_[highlightList_].points;
  if (highlightIndex_ >= pts.size()) return;
  const DiagramPoint& p = pts[highlightIndex_];
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  const QPoint c(px(p.x), py(p.y));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // A white 3-pixel ring under a 1-pixel black ring stays visible on light and dark curves.
  painter.setPen(QPen(Qt::white, 3));
  painter.drawEllipse(c, 5, 5);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(c, 5, 5);
  painter.restore();
}

// layout_.legend is written only when a legend is drawn; layOut resets it each paint.
void Diagram::drawLegend(QPainter& painter) {
  if (legend.empty()) return;
  const QFontMetrics fm = painter.fontMetrics();
  const int th = fm.height();
  constexpr int SAMPLE = 18, PAD = 5, GAP = 4;
  int textWidth = 0;
  for (const DiagramLegendEntry& e : legend)
    textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
  // Padding, line sample, gap and widest text, then padding.
  const int boxW = PAD + SAMPLE + GAP + textWidth + PAD;
  const int boxH = PAD + int(legend.size()) * th + PAD;
  const QRect plot = plotRect();
  // Placed 6 pixels inside the top left or top right corner of the plot.
  const QRect box(legendLeft ? plot.left() + 6 : plot.right() - 6 - boxW, plot.top() + 6, boxW,
                  boxH);
  layout_.legend = box;
  painter.save();
  painter.setPen(QColor(100, 100, 100));
  painter.setBrush(QColor(255, 255, 255, 230));
  painter.drawRect(box);
  int y = box.top() + PAD;
  for (const DiagramLegendEntry& e : legend) {
    const int mid = y + th / 2;
    const int x0 = box.left() + PAD;
    if (legendSampleFill.isValid())
      painter.fillRect(QRect(x0 - 2, y + 1, SAMPLE + 5, th - 2), legendSampleFill);
    if (e.casing.isValid()) {
      // The casing is 2 pixels wider than the line, so 1 pixel shows on each side.
      painter.setPen(QPen(e.casing, e.lineWidth + 2, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(x0, mid, x0 + SAMPLE, mid);
    }
    painter.setPen(QPen(e.color, e.lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(x0, mid, x0 + SAMPLE, mid);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x0 + SAMPLE + GAP, y, textWidth + 1, th),
                     Qt::AlignLeft | Qt::AlignVCenter, e.text);
    y += th;
  }
  painter.restore();
}

// Three shades, each 25 % darker than the last, along the bottom and right edges of the frame,
// then black axes moved out by axisOffset with small arrow heads.
void Diagram::drawShadowAndArrows(QPainter& painter) {
  const int L = marginLeft_;
  const int T = marginTop_;
  const QRect plot = plotRect();
  const int R = plot.right();
  const int B = plot.bottom();

  painter.setBackgroundMode(Qt::TransparentMode);
  // A default-constructed QPalette is used, not the widget's own palette().
  const QPalette palette;
  const QColor c0 = palette.color(palette.currentColorGroup(), QPalette::Window);
  const QColor c1 = c0.darker(125);
  const QColor c2 = c1.darker(125);
  const QColor c3 = c2.darker(125);

  painter.setPen(c3);
  painter.drawLine(L + 4, B + 1, R + 2, B + 1);
  painter.drawLine(L + 4, B + 2, R + 1, B + 2);
  painter.drawLine(R + 1, T + 4, R + 1, B + 2);
  painter.drawLine(R + 2, T + 4, R + 2, B + 1);

  painter.setPen(c2);
  painter.drawLine(L + 3, B + 1, L + 3, B + 2);
  painter.drawLine(L + 4, B + 3, R + 1, B + 3);
  painter.drawLine(R + 1, T + 3, R + 2, T + 3);
  painter.drawLine(R + 3, T + 4, R + 3, B + 1);
  painter.drawLine(R + 1, B + 3, R + 3, B + 1);

  painter.setPen(c1);
  painter.drawLine(L + 2, B + 1, L + 2, B + 2);
  painter.drawLine(L + 2, B + 2, L + 4, B + 4);
  painter.drawLine(L + 4, B + 4, R + 1, B + 4);
  painter.drawLine(R + 1, T + 2, R + 2, T + 2);
  painter.drawLine(R + 2, T + 2, R + 4, T + 4);
  painter.drawLine(R + 4, T + 4, R + 4, B + 1);
  painter.drawLine(R + 1, B + 4, R + 4, B + 1);

  // The axes meet axisOffset pixels left of and below the frame's lower left corner.
  const int Ax = L - axisOffset;
  const int Ay = B + axisOffset;
  painter.setPen(Qt::black);
  painter.drawLine(Ax, Ay, R + 12, Ay);
  painter.drawLine(R + 10, Ay - 1, R + 7, Ay - 1);
  painter.drawLine(R + 8, Ay - 2, R + 7, Ay - 2);
  painter.drawLine(R + 10, Ay + 1, R + 7, Ay + 1);
  painter.drawLine(R + 8, Ay + 2, R + 7, Ay + 2);

  painter.drawLine(Ax, Ay, Ax, T - 12);
  painter.drawLine(Ax - 1, T - 10, Ax - 1, T - 7);
  painter.drawLine(Ax - 2, T - 8, Ax - 2, T - 7);
  painter.drawLine(Ax + 1, T - 10, Ax + 1, T - 7);
  painter.drawLine(Ax + 2, T - 8, Ax + 2, T - 7);
}

// Maps and clips in double precision, rounding only at the end.
void Diagram::drawDataSegment(QPainter& painter, double x0, double y0, double x1, double y1) const {
  double ax = pixelX(x0);
  double ay = pixelY(y0);
  double bx = pixelX(x1);
  double by = pixelY(y1);
  // With a non-zero scale a NaN or infinite coordinate gives a non-finite pixel, and the segment
  // is skipped, leaving a gap in the polyline.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  // Clips to the widget grown by DRAW_MARGIN on every side; a wholly outside segment is dropped.
  if (!clipSegment(ax, ay, bx, by, -DRAW_MARGIN, -DRAW_MARGIN, width() + DRAW_MARGIN,
                   height() + DRAW_MARGIN))
    return;
  painter.drawLine(QPoint(static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay))),
                   QPoint(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by))));
}

void Diagram::drawCurves(QPainter& painter) const {
  for (unsigned i = 0; i < numLists_; ++i) {
    const DiagramList& l = lists_[i];
    if (!l.shown || l.points.empty()) continue;
    QPen pen(l.color);
    // The whole casing pass runs before the line pass, so casing lies under every segment of the
    // list.
    if ((l.dataStyle & 1) && l.casing.isValid()) {
      painter.setPen(QPen(l.casing, l.lineWidth + 2));
      for (std::size_t j = 1; j < l.points.size(); ++j)
        drawDataSegment(painter, l.points[j - 1].x, l.points[j - 1].y, l.points[j].x,
                        l.points[j].y);
    }
    if (l.dataStyle & 1) {
      pen.setWidth(l.lineWidth);
      painter.setPen(pen);
      for (std::size_t j = 1; j < l.points.size(); ++j) {
        drawDataSegment(painter, l.points[j - 1].x, l.points[j - 1].y, l.points[j].x,
                        l.points[j].y);
      }
    }
    // Markers need bit 2 and a size of at least 1; a size of 1 draws a single pixel.
    if ((l.dataStyle & 2) && l.pointSize >= 1) {
      pen.setWidth(1);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      const int s = l.pointSize;
      for (const DiagramPoint& p : l.points) {
        const double cx = pixelX(p.x);
        const double cy = pixelY(p.y);
        // Markers whose centre lies far off the widget cannot reach the plot.
        if (!(std::fabs(cx) <= DRAW_MARGIN + width() + s) ||
            !(std::fabs(cy) <= DRAW_MARGIN + height() + s))
          continue;
        // The outline covers the square topLeft..topLeft+(s-1) inclusive;
        // the raster engine strokes a rect of size n over n+1 pixels.
        const int left = static_cast<int>(cx) - s / 2;
        const int top = static_cast<int>(cy) - s / 2;
        if (s == 1)
          painter.drawPoint(left, top);
        else
          painter.drawEllipse(QRect(left, top, s - 1, s - 1));
      }
    }
  }
}
