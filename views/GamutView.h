#ifndef GAMUTRY_VIEWS_GAMUTVIEW_H
#define GAMUTRY_VIEWS_GAMUTVIEW_H

// A gamut as a shaded solid in CIELAB, turned and zoomed with the mouse:
// L* up, a* and b* across on a neutral floor grid (rings of constant chroma
// every 20, spokes every 30 degrees of hue, the a* and b* axes) at L* 0,
// the L* axis through the neutral point, each labelled. Every point of the
// surface shows its own colour as sRGB (per corner, interpolated), lit by
// a light above the viewer's left shoulder that turns with the viewer.
// Optionally a second gamut over it as a wireframe of its lines of
// constant L* (every 10) and hue (every 30 degrees): dark where they lie
// outside the solid, faint where the solid hides them, which shows at a
// glance where the second gamut reaches beyond the first.
//
// Drawn by DepthRaster (four samples a pixel; one while the mouse moves
// it), labels by QPainter: the same picture on screen and offscreen, where
// no OpenGL is available.
// Orthographic projection; the turning centre is the neutral point at
// L* 50; at zoom 1 the first view fills the widget.
//
// Mouse: dragging turns the solid (horizontal: about the L* axis;
// vertical: tilts, from straight above to straight below); the wheel
// zooms (0.5 to 6 times); resetView() returns to the first view. Keys: the
// arrows turn and tilt by 5 degrees, + and - zoom, Home resets.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "DepthRaster.h"
#include "GamutContours.h"
#include "TriangleMesh.h"

class GamutView : public QWidget {
  Q_OBJECT

 public:
  explicit GamutView(QWidget* parent = nullptr);

  // The solid: triangles whose nearest points, from any side, are the
  // gamut's boundary (a closed surface, or GamutSurface::shell), vertices as
  // (L*, a*, b*), one display colour (0xRRGGBB) per vertex; drawn from both
  // sides. `name` labels it in the legend. A colour list of the wrong length
  // colours it gray.
  void setSolid(const TriangleMesh& mesh, const std::vector<uint32_t>& rgb, const QString& name);
  void clearSolid();
  bool hasSolid() const { return !triangles_.empty(); }

  // The second gamut as a wireframe (see above), named in the legend.
  void setWireframe(const TriangleMesh& mesh, const QString& name);
  void clearWireframe();
  bool hasWireframe() const { return !wire_.empty(); }

  // A text shown in the middle while there is no solid ("No profile", or
  // why the gamut could not be computed).
  void setMessage(const QString& text);
  QString message() const { return message_; }

  // Turning angles in degrees and zoom factor.
  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double zoom() const { return zoom_; }
  void setView(double yaw, double pitch, double zoom);

  // The picture at a size in (logical) pixels, drawn with samples x samples
  // samples a pixel (1 to 4) on a screen of `ratio` device pixels a pixel:
  // as a paint draws it when the view is still.
  QImage picture(const QSize& size, int samples = SAMPLES, qreal ratio = 1) const;

  // The CIELAB colour of the solid's surface at a widget position (on the
  // face nearest the viewer there, as drawn at the widget's size), false
  // where the solid is not; and the widget position of a CIELAB colour.
  bool labAt(const QPoint& pos, double lab[3]) const;
  QPointF positionOf(const double lab[3]) const;

  QSize minimumSizeHint() const override { return QSize(200, 200); }
  QSize sizeHint() const override { return QSize(480, 400); }

  // Samples a pixel and axis of a still picture; while the mouse turns or
  // zooms the solid, one, so that the frames keep up, and the still picture
  // follows when the button is released or the wheel rests (0.2 s).
  static constexpr int SAMPLES = 2;
  static constexpr double DEFAULT_YAW = -30, DEFAULT_PITCH = 25, DEFAULT_ZOOM = 1;

 public slots:
  void resetView();

 signals:
  // A click on the solid (pressed and released without turning it).
  void pointClicked(double L, double a, double b);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Projection;
  // The projection onto width x height samples, `legend` samples kept free
  // at the bottom.
  Projection projection(int width, int height, int legend) const;
  void updateExtent();
  void drawScene(QImage& image, const Projection& p, int samples) const;
  // `perPoint`: samples a logical pixel.
  void drawLabels(QImage& image, const Projection& p, double perPoint) const;
  // Back to still pictures after moving.
  void settle();

  // The solid, ready for drawing: positions (L*, a*, b*), unit normals
  // (area-weighted over the corner's triangles) and colours.
  std::vector<std::array<float, 3>> positions_, normals_, colors_;
  std::vector<Triangle> triangles_;
  std::vector<Segment3> wire_;
  QString solidName_, wireName_, message_;
  double extent_ = 100;          // chroma of the floor grid's outer ring
  Point3 boxLow_{}, boxHigh_{};  // of the solid and the wireframe; empty: low > high

  double yaw_ = DEFAULT_YAW, pitch_ = DEFAULT_PITCH, zoom_ = DEFAULT_ZOOM;
  QPoint dragFrom_, pressAt_;
  bool dragging_ = false;
  bool moving_ = false;
  QTimer settleTimer_;

  // The samples of the last picture; kept for their storage.
  mutable DepthRaster raster_;
  // The last picture, kept while nothing it shows has changed.
  mutable QImage cache_;
  mutable bool cacheValid_ = false;
};

#endif
