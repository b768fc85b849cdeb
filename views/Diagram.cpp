#include "Diagram.h"

#include "DiagramTip.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>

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

constexpr int MAX_TICKS = 100;

int clampPixel(double v) {
  if (std::isnan(v)) return static_cast<int>(PIXEL_LIMIT);
  return static_cast<int>(std::clamp(v, -PIXEL_LIMIT, PIXEL_LIMIT));
}

enum class TickState { Off, Bad, Ok };

struct TickRun {
  TickState state = TickState::Off;
  double first = 0.0;
  int count = 0;
};

// Ticks at origin + k*step inside [lo, hi]. A non-positive step turns the
// axis off; a run of more than MAX_TICKS (or none) is reported as Bad.
TickRun tickRun(double origin, double step, double lo, double hi) {
  TickRun run;
  if (!(step > 0.0)) return run;
  run.state = TickState::Bad;
  double first = origin + step * std::floor((lo - origin) / step);
  if (first < lo) first += step;
  const double n = std::floor((hi - first) / step);
  if (!std::isfinite(first) || !std::isfinite(n)) return run;
  // A tick that lands on hi despite rounding error still counts.
  const double count = hi >= first + (n + 1.0) * step ? n + 2.0 : n + 1.0;
  if (!(count >= 1.0 && count <= MAX_TICKS)) return run;
  run.state = TickState::Ok;
  run.first = first;
  run.count = static_cast<int>(count);
  return run;
}

QString tickLabel(double value) {
  QString text = QString::number(value, 'f', 0);
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

// Liang-Barsky clipping of the segment (x0,y0)-(x1,y1) to a rectangle.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double t0 = 0.0;
  double t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ox = x0;
  const double oy = y0;
  x0 = ox + t0 * dx;
  y0 = oy + t0 * dy;
  x1 = ox + t1 * dx;
  y1 = oy + t1 * dy;
  return true;
}

}  // namespace

Diagram::Diagram(QWidget* parent) : QFrame(parent), tip_(std::make_unique<DiagramTip>(this)) {}

Diagram::~Diagram() = default;

void Diagram::fatalMisuse(const char* message) {
  qDebug("%s", message);
  std::exit(1);
}

DiagramList& Diagram::checkedList(unsigned list, const char* message) {
  if (list >= MAX_LISTS) fatalMisuse(message);
  return lists_[list];
}

void Diagram::setNumLists(unsigned n) {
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

void Diagram::appendPoint(unsigned list, double x, double y, int id) {
  DiagramList& l = checkedList(list, "FATAL: DorOded::appendPoint(...) : parameter out of bounds!");
  l.points.push_back(DiagramPoint{x, y, id});
  // Keep the requested range covering the data between paints (no padding).
  // Comparisons are false for NaN, so a NaN coordinate widens nothing.
  if (std::isfinite(x)) {
    if (autoXMin && x < xMin) xMin = x;
    if (autoXMax && x > xMax) xMax = x;
  }
  if (std::isfinite(y)) {
    if (autoYMin && y < yMin) yMin = y;
    if (autoYMax && y > yMax) yMax = y;
  }
}

void Diagram::clearLists() {
  for (unsigned i = 0; i < numLists_; ++i) {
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
  if (sx_ == 0.0) return marginLeft_;
  return std::floor((x - xLo_) * sx_ + 0.5) + marginLeft_;
}

double Diagram::pixelY(double y) const {
  if (sy_ == 0.0) return marginTop_;
  return std::floor((yHi_ - y) * sy_ + 0.5) + marginTop_;
}

int Diagram::px(double x) const { return clampPixel(pixelX(x)); }

int Diagram::py(double y) const { return clampPixel(pixelY(y)); }

double Diagram::dataX(int X) const {
  if (sx_ == 0.0) return (xLo_ + xHi_) / 2.0;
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
  const int w = width() - marginLeft_ - marginRight_;
  const int h = height() - marginTop_ - marginBottom_;
  return QRect(QPoint(marginLeft_, marginTop_), QPoint(marginLeft_ + w, marginTop_ + h));
}

QRect Diagram::rangeRect() const {
  return QRect(QPoint(px(xLo_), py(yHi_)), QPoint(px(xHi_), py(yLo_)));
}

void Diagram::autoRange() {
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

  if (haveX && autoXMin) xMin -= 0.05 * (xMax - xMin);
  if (haveX && autoXMax) xMax += 0.05 * (xMax - xMin);
  if (seededYMin) yMin -= 0.05 * (yMax - yMin);
  if (seededYMax) yMax += 0.05 * (yMax - yMin);
}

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
  if (!std::isfinite(sx_)) sx_ = 0.0;
  if (!std::isfinite(sy_)) sy_ = 0.0;
}

// ---------------------------------------------------------------------------
// Picking

bool Diagram::findPoint(const QPoint& pos, unsigned* list, unsigned* index) const {
  const double x = dataX(pos.x());
  const double y = dataY(pos.y());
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
  if (!found || best > 9.0) return false;
  const DiagramPoint& p = lists_[bestList].points[bestIndex];
  const std::int64_t ddx = static_cast<std::int64_t>(px(p.x)) - pos.x();
  const std::int64_t ddy = static_cast<std::int64_t>(py(p.y)) - pos.y();
  if (ddx < -10 || ddx > 10 || ddy < -10 || ddy > 10) return false;
  if (list) *list = bestList;
  if (index) *index = bestIndex;
  return true;
}

void Diagram::pointPicked(unsigned /*id*/) {}

void Diagram::drawUnderlay(QPainter& /*painter*/, int /*w*/, int /*h*/) {}

void Diagram::drawOverlay(QPainter& /*painter*/, int /*w*/, int /*h*/) {}

void Diagram::mousePressEvent(QMouseEvent* event) {
  unsigned list = 0;
  unsigned index = 0;
  if (findPoint(event->position().toPoint(), &list, &index)) {
    pointPicked(static_cast<unsigned>(lists_[list].points[index].id));
    if (event->button() == Qt::LeftButton) emit pointClicked(list, index);
  } else {
    qDebug("Diagram::mousePressEvent(...) [no point found]");
  }
}

// ---------------------------------------------------------------------------
// Painting

void Diagram::paintEvent(QPaintEvent* /*event*/) {
  const int w = width() - marginLeft_ - marginRight_;
  const int h = height() - marginTop_ - marginBottom_;
  QPainter painter(this);
  painter.setFont(QFont(painter.font().family(), 8));

  autoRange();
  computeScales(w, h);

  if (background.isValid()) painter.fillRect(rangeRect(), background);

  drawUnderlay(painter, w, h);
  drawAxes(painter);

  painter.setClipRect(plotRect());
  drawCurves(painter);
  drawOverlay(painter, w, h);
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
  const QFontMetrics fm = painter.fontMetrics();
  const int th = fm.height();

  const TickRun xRun = tickRun(xOrigin, xStep, xLo_, xHi_);
  TickRun yRun = tickRun(yOrigin, yStep, yLo_, yHi_);
  // Too many (or no) x ticks means the x spacing does not fit the range at
  // all; the y part is dropped with it so that no half-labelled chart shows.
  if (xRun.state == TickState::Bad) yRun.state = TickState::Bad;

  if (xRun.state == TickState::Ok) {
    if (xGrid) {
      painter.setPen(gridPen);
      for (int i = 0; i < xRun.count; ++i) {
        const int x = px(xRun.first + i * xStep);
        painter.drawLine(x, py(yLo_), x, py(yHi_));
      }
    }
    if (xTicks) {
      painter.setPen(tickPen);
      const int top = py(yLo_) + a;
      for (int i = 0; i < xRun.count; ++i) {
        const double value = xRun.first + i * xStep;
        const int x = px(value);
        painter.drawLine(x, top, x, top + 3);
        const QString text = tickLabel(value);
        const int tw = fm.horizontalAdvance(text);
        painter.drawText(QRect(x - tw / 2 + 1, top + 3, tw, marginBottom_), Qt::AlignHCenter, text);
      }
    }
  }
  if (yRun.state == TickState::Ok) {
    if (yGrid) {
      painter.setPen(gridPen);
      for (int i = 0; i < yRun.count; ++i) {
        const int y = py(yRun.first + i * yStep);
        painter.drawLine(px(xLo_), y, px(xHi_), y);
      }
    }
    if (yTicks) {
      painter.setPen(tickPen);
      const int left = px(xLo_) - a;
      for (int i = 0; i < yRun.count; ++i) {
        const double value = yRun.first + i * yStep;
        const int y = py(value);
        painter.drawLine(left, y, left - 3, y);
        painter.drawText(QRect(0, y - th / 2 + 1, left - 4, th), Qt::AlignRight | Qt::AlignVCenter,
                         tickLabel(value));
      }
    }
  }

  painter.setPen(QColor(100, 100, 100));
  painter.drawLine(L, T, R, T);
  painter.drawLine(R, T, R, B);
  painter.drawLine(R, B, L, B);
  painter.drawLine(L, B, L, T);

  if (a != 0) drawShadowAndArrows(painter);

  painter.setPen(tickPen);
  if (!xLabel.isEmpty()) {
    painter.drawText(QRect(R + 10, py(yLo_) + a + 3, fm.horizontalAdvance(xLabel), marginBottom_),
                     Qt::AlignLeft, xLabel);
  }
  if (!yLabel.isEmpty()) {
    painter.drawText(QRect(0, T - 7 - th, px(xLo_) - a - 4, th), Qt::AlignRight | Qt::AlignVCenter,
                     yLabel);
  }
}

void Diagram::drawShadowAndArrows(QPainter& painter) {
  const int L = marginLeft_;
  const int T = marginTop_;
  const QRect plot = plotRect();
  const int R = plot.right();
  const int B = plot.bottom();

  painter.setBackgroundMode(Qt::TransparentMode);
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

void Diagram::drawDataSegment(QPainter& painter, double x0, double y0, double x1, double y1) const {
  double ax = pixelX(x0);
  double ay = pixelY(y0);
  double bx = pixelX(x1);
  double by = pixelY(y1);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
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
    if (l.dataStyle & 1) {
      pen.setWidth(l.lineWidth);
      painter.setPen(pen);
      for (std::size_t j = 1; j < l.points.size(); ++j) {
        drawDataSegment(painter, l.points[j - 1].x, l.points[j - 1].y, l.points[j].x,
                        l.points[j].y);
      }
    }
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
