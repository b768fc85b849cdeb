#include "GamutView.h"

#include "VectorState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

// Colours of the picture (0xRRGGBB): a neutral mid gray, on which both the
// white top and the dark bottom of a gamut stand out.
constexpr uint32_t BACKGROUND = 0x808080;
constexpr uint32_t GRID = 0x999999;
constexpr uint32_t AXIS = 0x3c3c3c;
constexpr uint32_t WIRE = 0x141414;
const QColor TEXT(20, 20, 20);
const QColor HALO(128, 128, 128);

constexpr double GRID_RING = 20;   // chroma between rings
constexpr double GRID_SPOKE = 30;  // degrees between spokes
constexpr double WIRE_LIGHTNESS = 10, WIRE_HUE = 30;
constexpr double AXIS_TOP = 108;  // L* where the L* axis ends

// Lighting: ambient plus diffuse from a light above the viewer's left
// shoulder (view space: x right, y up, z towards the viewer), and a faint
// highlight, so that the colours stay readable on every side.
constexpr float AMBIENT = 0.42f, DIFFUSE = 0.62f, SPECULAR = 0.10f;
const float LIGHT[3] = {-0.36f, 0.56f, 0.746f};

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Model (L*, a*, b*) to view space and on to samples: turn about the L*
// axis by the yaw, tilt by the pitch, scale about the neutral point at
// L* 50, which lands at the centre. View space is right-handed like CIELAB
// (a* x b* = L*): no mirror image.
struct GamutView::Projection {
  double cosYaw, sinYaw, cosPitch, sinPitch;
  double scale = 1;                 // samples per CIELAB unit
  double centreX = 0, centreY = 0;  // samples

  Projection(double yaw, double pitch) {
    cosYaw = std::cos(yaw * PI / 180), sinYaw = std::sin(yaw * PI / 180);
    cosPitch = std::cos(pitch * PI / 180), sinPitch = std::sin(pitch * PI / 180);
  }
  // Direction only (normals): no translation or scale.
  void turn(double L, double a, double b, double out[3]) const {
    const double a1 = a * cosYaw - b * sinYaw, b1 = a * sinYaw + b * cosYaw;
    const double towards = -b1;
    out[0] = a1;
    out[1] = L * cosPitch - towards * sinPitch;
    out[2] = L * sinPitch + towards * cosPitch;
  }
  // Samples x, y and depth z.
  void place(double L, double a, double b, float out[3]) const {
    double v[3];
    turn(L - 50, a, b, v);
    out[0] = float(centreX + scale * v[0]);
    out[1] = float(centreY - scale * v[1]);
    out[2] = float(v[2]);
  }
};

// At zoom 1 the first view fills the picture: the floor grid with its
// labels, the L* axis and the solids, seen from the first angles, in the
// middle with a margin, above the legend. Turning keeps that scale and
// centre (a turned scene may reach beyond the edges; zooming out shows it),
// and zooming scales about the middle.
GamutView::Projection GamutView::projection(int width, int height, int legend) const {
  const Projection first(DEFAULT_YAW, DEFAULT_PITCH);
  double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
  auto include = [&](double L, double a, double b) {
    double v[3];
    first.turn(L - 50, a, b, v);
    for (int k = 0; k < 2; ++k) {
      low[k] = std::min(low[k], v[k]);
      high[k] = std::max(high[k], v[k]);
    }
  };
  const double reach = extent_ + 16;
  for (int k = 0; k < 72; ++k)
    include(0, reach * std::cos(k * PI / 36), reach * std::sin(k * PI / 36));
  include(AXIS_TOP + 10, 0, 0);
  if (boxLow_[0] <= boxHigh_[0])
    for (int corner = 0; corner < 8; ++corner)
      include((corner & 1 ? boxHigh_ : boxLow_)[0], (corner & 2 ? boxHigh_ : boxLow_)[1],
              (corner & 4 ? boxHigh_ : boxLow_)[2]);
  const double margin = 0.04 * std::min(width, height);
  const double room[2] = {width - 2 * margin, height - 2 * margin - legend};
  const double base =
      std::max(1e-6, std::min(room[0] / (high[0] - low[0]), room[1] / (high[1] - low[1])));
  Projection p(yaw_, pitch_);
  p.scale = zoom_ * base;
  p.centreX = width / 2.0 - p.scale * (low[0] + high[0]) / 2;
  p.centreY = (height - legend) / 2.0 + p.scale * (low[1] + high[1]) / 2;
  return p;
}

GamutView::GamutView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  settleTimer_.setSingleShot(true);
  settleTimer_.setInterval(200);
  connect(&settleTimer_, &QTimer::timeout, this, &GamutView::settle);
  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void GamutView::setSolid(const TriangleMesh& mesh, const std::vector<uint32_t>& rgb,
                         const QString& name) {
  const size_t n = mesh.vertices.size();
  positions_.resize(n);
  colors_.resize(n);
  normals_.assign(n, {0, 0, 0});
  for (size_t i = 0; i < n; ++i) {
    const Point3& v = mesh.vertices[i];
    positions_[i] = {float(v[0]), float(v[1]), float(v[2])};
    const uint32_t c = rgb.size() == n ? rgb[i] : 0xb0b0b0;
    colors_[i] = {float((c >> 16) & 0xff), float((c >> 8) & 0xff), float(c & 0xff)};
  }
  triangles_.clear();
  triangles_.reserve(mesh.triangles.size());
  for (const Triangle& t : mesh.triangles) {
    if (size_t(t[0]) >= n || size_t(t[1]) >= n || size_t(t[2]) >= n) continue;
    triangles_.push_back(t);
    // The cross product's length is twice the area: larger triangles weigh more.
    const Point3 &p = mesh.vertices[size_t(t[0])], &q = mesh.vertices[size_t(t[1])],
                 &r = mesh.vertices[size_t(t[2])];
    const double e[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double f[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const float c[3] = {float(e[1] * f[2] - e[2] * f[1]), float(e[2] * f[0] - e[0] * f[2]),
                        float(e[0] * f[1] - e[1] * f[0])};
    for (int k : t)
      for (int j = 0; j < 3; ++j) normals_[size_t(k)][j] += c[j];
  }
  for (auto& nv : normals_) {
    const float len = length3(nv.data());
    if (len > 0)
      for (float& c : nv) c /= len;
  }
  solidName_ = name;
  updateExtent();
}

void GamutView::clearSolid() {
  positions_.clear();
  normals_.clear();
  colors_.clear();
  triangles_.clear();
  solidName_.clear();
  updateExtent();
}

void GamutView::setWireframe(const TriangleMesh& mesh, const QString& name) {
  wire_ = gamutContours(mesh, WIRE_LIGHTNESS, WIRE_HUE);
  wireName_ = name;
  updateExtent();
}

void GamutView::clearWireframe() {
  wire_.clear();
  wireName_.clear();
  updateExtent();
}

void GamutView::setMessage(const QString& text) {
  message_ = text;
  cacheValid_ = false;
  update();
}

// The floor grid reaches the next ring beyond the largest chroma shown (at
// least 60, at most 200).
void GamutView::updateExtent() {
  double chroma = 0;
  boxLow_ = {1e300, 1e300, 1e300};
  boxHigh_ = {-1e300, -1e300, -1e300};
  auto include = [&](double L, double a, double b) {
    chroma = std::max(chroma, std::hypot(a, b));
    const double v[3] = {L, a, b};
    for (int k = 0; k < 3; ++k) {
      boxLow_[k] = std::min(boxLow_[k], v[k]);
      boxHigh_[k] = std::max(boxHigh_[k], v[k]);
    }
  };
  for (const auto& p : positions_) include(p[0], p[1], p[2]);
  for (const Segment3& s : wire_)
    for (const Point3& p : s) include(p[0], p[1], p[2]);
  extent_ = std::clamp(std::ceil(chroma / GRID_RING) * GRID_RING, 60.0, 200.0);
  cacheValid_ = false;
  update();
}

void GamutView::setView(double yaw, double pitch, double zoom) {
  yaw_ = std::remainder(std::isfinite(yaw) ? yaw : DEFAULT_YAW, 360.0);
  pitch_ = std::clamp(std::isfinite(pitch) ? pitch : DEFAULT_PITCH, -90.0, 90.0);
  zoom_ = std::clamp(std::isfinite(zoom) ? zoom : DEFAULT_ZOOM, 0.5, 6.0);
  cacheValid_ = false;
  update();
}

void GamutView::resetView() {
  moving_ = false;
  settleTimer_.stop();
  setView(DEFAULT_YAW, DEFAULT_PITCH, DEFAULT_ZOOM);
}

void GamutView::settle() {
  settleTimer_.stop();
  if (!moving_) return;
  moving_ = false;
  cacheValid_ = false;
  update();
}

QImage GamutView::picture(const QSize& size, int samples, qreal ratio) const {
  resetVectorState();  // the toolkit's painting leaves the vector registers dirty
  samples = std::clamp(samples, 1, 4);
  if (!(ratio > 0 && ratio <= 8)) ratio = 1;
  const QSize logical = size.expandedTo(QSize(1, 1));
  QImage image((QSizeF(logical) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  // Samples per logical pixel: the labels are placed in logical pixels.
  const double perPoint = samples * ratio;
  // Room for both legend lines always, so that a wireframe coming or going
  // leaves the solid where it is.
  const int legend = int(2 * (QFontMetrics(font()).height() + 2) * perPoint);
  const Projection p = projection(image.width() * samples, image.height() * samples, legend);
  drawScene(image, p, samples);
  image.setDevicePixelRatio(ratio);
  drawLabels(image, p, perPoint);
  return image;
}

void GamutView::drawScene(QImage& image, const Projection& p, int samples) const {
  DepthRaster& raster = raster_;
  raster.reset(image.width() * samples, image.height() * samples, BACKGROUND);

  // The solid: corners placed and lit; the depth buffer keeps the nearest.
  const size_t n = positions_.size();
  std::vector<DepthRaster::Vertex> corners(n);
  float half[3] = {LIGHT[0], LIGHT[1], LIGHT[2] + 1};
  const float halfLength = length3(half);
  for (float& c : half) c /= halfLength;
  for (size_t i = 0; i < n; ++i) {
    const auto& v = positions_[i];
    float at[3];
    p.place(v[0], v[1], v[2], at);
    // Lit from both sides: the normal that faces the viewer.
    double normal[3];
    p.turn(normals_[i][0], normals_[i][1], normals_[i][2], normal);
    if (normal[2] < 0)
      for (double& c : normal) c = -c;
    const float diffuse =
        std::max(0.0f, float(normal[0] * LIGHT[0] + normal[1] * LIGHT[1] + normal[2] * LIGHT[2]));
    const float facing =
        std::max(0.0f, float(normal[0] * half[0] + normal[1] * half[1] + normal[2] * half[2]));
    const float f2 = facing * facing, f4 = f2 * f2, f8 = f4 * f4;
    const float light = AMBIENT + DIFFUSE * diffuse, shine = 255 * SPECULAR * f8 * f8;
    corners[i] = {at[0],
                  at[1],
                  at[2],
                  colors_[i][0] * light + shine,
                  colors_[i][1] * light + shine,
                  colors_[i][2] * light + shine};
  }
  for (const Triangle& t : triangles_)
    raster.triangle(corners[size_t(t[0])], corners[size_t(t[1])], corners[size_t(t[2])]);

  // Lines: the floor grid and the axes disappear behind the solid; the
  // wireframe shows faintly through it.
  const int thin = samples;
  const float tolerance = 0.6f;
  auto segment = [&](const Point3& from, const Point3& to, uint32_t rgb, float front, float back,
                     int width) {
    float a[3], b[3];
    p.place(from[0], from[1], from[2], a);
    p.place(to[0], to[1], to[2], b);
    raster.line(a[0], a[1], a[2], b[0], b[1], b[2], rgb, front, back, width, tolerance);
  };
  for (double ring = GRID_RING; ring <= extent_ + 1e-9; ring += GRID_RING)
    for (int k = 0; k < 120; ++k) {
      const double h0 = k * PI / 60, h1 = (k + 1) * PI / 60;
      segment({0, ring * std::cos(h0), ring * std::sin(h0)},
              {0, ring * std::cos(h1), ring * std::sin(h1)}, GRID, 1, 0, thin);
    }
  for (double h = 0; h < 360; h += GRID_SPOKE) {
    if (std::fmod(h, 90) == 0) continue;  // the axes
    const double c = std::cos(h * PI / 180), s = std::sin(h * PI / 180);
    segment({0, GRID_RING * c, GRID_RING * s}, {0, extent_ * c, extent_ * s}, GRID, 1, 0, thin);
  }
  segment({0, -extent_, 0}, {0, extent_, 0}, AXIS, 1, 0, thin);
  segment({0, 0, -extent_}, {0, 0, extent_}, AXIS, 1, 0, thin);
  segment({0, 0, 0}, {AXIS_TOP, 0, 0}, AXIS, 1, 0, thin);
  for (const Segment3& s : wire_) segment(s[0], s[1], WIRE, 0.8f, 0.2f, thin);

  raster.downsample(samples, reinterpret_cast<uint32_t*>(image.bits()),
                    int(image.bytesPerLine() / 4));
}

void GamutView::drawLabels(QImage& image, const Projection& p, double perPoint) const {
  const QRect area(QPoint(0, 0), image.deviceIndependentSize().toSize());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = this->font();
  painter.setFont(font);
  const QFontMetricsF metrics(font);

  // Text with a halo of the background's colour, centred on a point; where
  // the solid hides the point, at `hiddenOpacity` (0: not at all).
  auto text = [&](const QPointF& centre, const QString& s, const QColor& color, float depth,
                  double hiddenOpacity) {
    const int x = int(centre.x() * perPoint), y = int(centre.y() * perPoint);
    const bool hidden = x >= 0 && y >= 0 && x < raster_.width() && y < raster_.height() &&
                        raster_.depth(x, y) > depth + 1;
    if (hidden && hiddenOpacity <= 0) return;
    painter.setOpacity(hidden ? hiddenOpacity : 1.0);
    QPainterPath path;
    const QRectF box = metrics.boundingRect(s);
    path.addText(centre.x() - box.width() / 2, centre.y() + metrics.ascent() / 2 - 1, font, s);
    // The halo keeps a label readable across lines; on the solid it would
    // be a gray smudge.
    if (!hidden)
      painter.strokePath(path, QPen(HALO, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, color);
    painter.setOpacity(1.0);
  };
  auto label = [&](double L, double a, double b, const QString& s, const QColor& color,
                   double hiddenOpacity) {
    float at[3];
    p.place(L, a, b, at);
    text(QPointF(at[0] / perPoint, at[1] / perPoint), s, color, at[2], hiddenOpacity);
  };

  // The axes' names, faint behind the solid (they still tell the way).
  const double beyond = extent_ + 10;
  label(0, beyond, 0, QStringLiteral("+a*"), TEXT, 0.45);
  label(0, -beyond, 0, QStringLiteral("\u2212a*"), TEXT, 0.45);
  label(0, 0, beyond, QStringLiteral("+b*"), TEXT, 0.45);
  label(0, 0, -beyond, QStringLiteral("\u2212b*"), TEXT, 0.45);
  label(AXIS_TOP + 5, 0, 0, QStringLiteral("L*"), TEXT, 0.45);
  // The rings' chroma on the floor's front left, 50 degrees from the hue
  // that points at the viewer: in front, where the solid hides them least
  // (not shown where it does), and to the side, where they stay apart when
  // the floor is seen edge on.
  const double along = std::atan2(-p.cosYaw, -p.sinYaw) - 50 * PI / 180;
  const double c = std::cos(along), s = std::sin(along);
  for (double ring = GRID_RING * 2; ring <= extent_ + 1e-9; ring += GRID_RING * 2)
    label(0, ring * c, ring * s, QString::number(ring), QColor(60, 60, 60), 0);

  // Legend, bottom left: the solid's name and the wireframe's with its line.
  const double lineHeight = metrics.height() + 2;
  double y = area.height() - 8 - (wireName_.isEmpty() ? 0 : lineHeight);
  painter.setPen(TEXT);
  if (!solidName_.isEmpty() && !triangles_.empty()) {
    QConicalGradient wheel(QPointF(14, y - metrics.ascent() / 2), 0);
    for (int k = 0; k <= 6; ++k)
      wheel.setColorAt(k / 6.0, QColor::fromHsv((k * 60) % 360, 200, 230));
    painter.setBrush(wheel);
    painter.setPen(QPen(QColor(50, 50, 50), 1));
    painter.drawEllipse(QPointF(14, y - metrics.ascent() / 2 + 1), 5, 5);
    painter.setPen(TEXT);
    painter.drawText(QPointF(26, y), solidName_);
  }
  if (!wireName_.isEmpty() && !wire_.empty()) {
    y += lineHeight;
    painter.setPen(QPen(QColor(WIRE), 1.5));
    painter.drawLine(QPointF(8, y - metrics.ascent() / 2 + 1),
                     QPointF(20, y - metrics.ascent() / 2 + 1));
    painter.setPen(TEXT);
    painter.drawText(QPointF(26, y), wireName_);
  }
  if (triangles_.empty() && !message_.isEmpty()) {
    // In the top left corner, clear of the axes.
    const QRect box = area.adjusted(12, 10, -12, -10);
    painter.setPen(HALO);
    for (const QPoint& by : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
      painter.drawText(box.translated(by), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       message_);
    painter.setPen(TEXT);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message_);
  }
}

void GamutView::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  if (!cacheValid_ || cache_.deviceIndependentSize().toSize() != size() ||
      cache_.devicePixelRatio() != ratio) {
    cache_ = picture(size(), moving_ ? 1 : SAMPLES, ratio);
    cacheValid_ = true;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), cache_);
}

void GamutView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  moving_ = true;
  dragFrom_ = pressAt_ = event->position().toPoint();
  setCursor(Qt::ClosedHandCursor);
}

// Half a degree a pixel: across a 400-pixel view, about two thirds of a turn.
void GamutView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  const QPoint to = event->position().toPoint(), by = to - dragFrom_;
  dragFrom_ = to;
  setView(yaw_ + 0.5 * by.x(), pitch_ + 0.5 * by.y(), zoom_);
}

void GamutView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  settle();
  double lab[3];
  if (event->position().toPoint() == pressAt_ && labAt(pressAt_, lab))
    emit pointClicked(lab[0], lab[1], lab[2]);
}

// In logical pixels: the projection is linear in the picture's size, so one
// sample a pixel places everything where the picture of any sampling does.
bool GamutView::labAt(const QPoint& pos, double lab[3]) const {
  const int legend = 2 * (QFontMetrics(font()).height() + 2);
  const Projection p = projection(width(), height(), legend);
  const double x = pos.x() + 0.5, y = pos.y() + 0.5;
  double nearest = -1e300;
  bool hit = false;
  for (const Triangle& t : triangles_) {
    float c[3][3];
    for (int k = 0; k < 3; ++k) {
      const auto& v = positions_[size_t(t[k])];
      p.place(v[0], v[1], v[2], c[k]);
    }
    const double d = double(c[1][1] - c[2][1]) * (c[0][0] - c[2][0]) +
                     double(c[2][0] - c[1][0]) * (c[0][1] - c[2][1]);
    if (!(std::fabs(d) > 1e-12)) continue;
    const double w0 =
        ((c[1][1] - c[2][1]) * (x - c[2][0]) + (c[2][0] - c[1][0]) * (y - c[2][1])) / d;
    const double w1 =
        ((c[2][1] - c[0][1]) * (x - c[2][0]) + (c[0][0] - c[2][0]) * (y - c[2][1])) / d;
    const double w[3] = {w0, w1, 1 - w0 - w1};
    if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
    const double z = w[0] * c[0][2] + w[1] * c[1][2] + w[2] * c[2][2];
    if (z <= nearest) continue;
    nearest = z;
    hit = true;
    for (int j = 0; j < 3; ++j) {
      lab[j] = 0;
      for (int k = 0; k < 3; ++k) lab[j] += w[k] * positions_[size_t(t[k])][size_t(j)];
    }
  }
  return hit;
}

QPointF GamutView::positionOf(const double lab[3]) const {
  const int legend = 2 * (QFontMetrics(font()).height() + 2);
  float at[3];
  projection(width(), height(), legend).place(lab[0], lab[1], lab[2], at);
  return QPointF(at[0], at[1]);
}

// The arrow keys turn by 5 degrees, + and - zoom like a notch of the wheel,
// Home resets.
void GamutView::keyPressEvent(QKeyEvent* event) {
  const double notch = std::pow(2.0, 0.25);
  switch (event->key()) {
    case Qt::Key_Left:
      return setView(yaw_ - 5, pitch_, zoom_);
    case Qt::Key_Right:
      return setView(yaw_ + 5, pitch_, zoom_);
    case Qt::Key_Up:
      return setView(yaw_, pitch_ - 5, zoom_);
    case Qt::Key_Down:
      return setView(yaw_, pitch_ + 5, zoom_);
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return setView(yaw_, pitch_, zoom_ * notch);
    case Qt::Key_Minus:
      return setView(yaw_, pitch_, zoom_ / notch);
    case Qt::Key_Home:
      return resetView();
    default:
      QWidget::keyPressEvent(event);
  }
}

// One notch of the wheel (120 eighths of a degree) zooms by 2^(1/4).
void GamutView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  if (steps == 0) return QWidget::wheelEvent(event);
  moving_ = true;
  setView(yaw_, pitch_, zoom_ * std::pow(2.0, steps / 480.0));
  settleTimer_.start();
  event->accept();
}
