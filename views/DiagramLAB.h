// DiagramLAB: the chart of the gamut mapping tab. A Diagram that fills its plot
// area with a colour of its own, reports picked points by a signal and can
// draw the contour of constant colour difference (Delta E) around a
// reference colour in one of four CIELAB planes ("views"):
//
//   view 0: a*/b*   view 1: a*/L*   view 2: b*/L*
//   view 3: chroma along hue h / L*
//
// The contour is off while the reference L* is 0.
#ifndef GAMUTRY_VIEWS_DIAGRAMLAB_H
#define GAMUTRY_VIEWS_DIAGRAMLAB_H

#include "Diagram.h"

#include <QColor>

#include <vector>

class DiagramLAB : public Diagram {
  Q_OBJECT

 public:
  explicit DiagramLAB(QWidget* parent = nullptr);

  // Selects the plane and recomputes the contour; a view outside 0..3 is a
  // programming error and ends the process (status 1).
  void setView(int view);
  int view() const { return view_; }

  // Hue angle of view 3 in degrees.
  void setHue(double degrees);
  double hue() const { return hue_; }

  // Contour radius (Delta E*ab); <= 0 gives a contour of radius 0.
  void setDeltaE(double deltaE);
  double deltaE() const { return deltaE_; }

  // Centre of the contour; L* = 0 means no reference (no contour drawn).
  void setReference(double L, double a, double b);
  double referenceL() const { return refL_; }
  double referenceA() const { return refA_; }
  double referenceB() const { return refB_; }

  // Colour difference reached at distance r from the reference along the
  // unit direction (dirX, dirY) of the current plane.
  double tryR(double r, double dirX, double dirY) const;

  // Contour vertices in plane coordinates; empty until first computed.
  const std::vector<double>& contourX() const { return contourX_; }
  const std::vector<double>& contourY() const { return contourY_; }
  static constexpr int CONTOUR_POINTS = 90;

  // Fill of the plot area under everything else; invalid means no fill.
  QColor fillColor;

 signals:
  void selectedByMouseSig(uint id);

 protected:
  void pointPicked(unsigned id) override;
  void drawUnderlay(QPainter& painter, int w, int h) override;
  void drawOverlay(QPainter& painter, int w, int h) override;

  void precalcIsoDeltaE();
  // Distance from the reference along (dirX, dirY) at which tryR reaches
  // the Delta E radius, to within 0.1.
  double searchRadius(double dirX, double dirY) const;

  int view_ = 0;

 private:
  double hue_ = 0.0;
  double cosHue_ = 1.0;
  double sinHue_ = 0.0;
  double refL_ = 0.0;
  double refA_ = 0.0;
  double refB_ = 0.0;
  double deltaE_ = 0.0;
  std::vector<double> contourX_;
  std::vector<double> contourY_;
};

#endif
