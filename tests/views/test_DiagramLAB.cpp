// DiagramLAB: fill, contour computation in the four views, overlay drawing,
// the picking signal and the unknown-view exits.
#include "DiagramLAB.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>
#include <limits>
#include <vector>

using namespace views_test;

namespace {

// The set-up of the gamut mapping tab: C 0..120, L 0..100, grey fill.
void mappingSetup(DiagramLAB& d) {
  d.fillColor = QColor(128, 128, 128, 255);
  fixedRange(d, 0, 120, 0, 100);
  d.xStep = 10;
  d.yStep = 10;
  d.axisOffset = 6;
  d.xLabel = "C";
  d.yLabel = "L";
}

double contourRadius(const DiagramLAB& d, int j, double x0, double y0) {
  return std::hypot(d.contourX()[j] - x0, d.contourY()[j] - y0);
}

TEST(DiagramLAB, MappingViewWithoutReferenceDrawsFillAndListsOnly) {
  DiagramLAB d;
  mappingSetup(d);
  d.setView(3);
  d.setNumLists(24);
  d.clearLists();
  d.setColor(11, QColor(0, 0, 0));
  d.setColor(23, QColor(255, 0, 0));
  for (int s = 0; s <= 10; ++s) {
    d.appendPoint(11, 0, 10.0 * s, 0);
    d.appendPoint(23, 120 - 4.0 * s, 10.0 * s, 0);
  }
  d.setColor(5, QColor(0, 255, 0));
  d.appendPoint(5, 0, 50, 0);
  d.appendPoint(5, 120, 50, 0);
  const QImage image = renderAt(d, W, H);
  // The caption "C" goes past the last label "120": the plot gives up the
  // pixels it needs on the right, so positions come from the painted geometry.
  const QRect plot = d.axisLayout().plot;
  const int l = plot.left(), t = plot.top(), r = plot.right(), b = plot.bottom();
  EXPECT_LE(std::abs(l - L), 4);
  EXPECT_EQ(t, T);
  EXPECT_EQ(b, B);
  EXPECT_LE(R - r, 4);
  EXPECT_EQ(pixel(image, 40, 30), rgb(128, 128, 128));           // fill
  EXPECT_EQ(pixel(image, 200, d.py(50)), rgb(0, 255, 0));        // L* 50 line
  EXPECT_EQ(pixel(image, d.px(100), d.py(50)), rgb(255, 0, 0));  // list 23 at (100, 50), drawn last
  EXPECT_EQ(pixel(image, l, 100), rgb(0, 0, 0));                 // list 11 on the left edge
  EXPECT_EQ(pixel(image, r, t), rgb(100, 100, 100));             // frame
  // No contour: the only black inside the plot is list 11 on the left edge.
  EXPECT_EQ(countDark(image, QRect(l + 2, t + 1, r - l - 3, b - t - 1), 60), 0);
  EXPECT_EQ(d.view(), 3);
}

TEST(DiagramLAB, ContourIsAClosedNinetyGonAroundTheReference) {
  DiagramLAB d;
  d.setReference(50, 20, 0);
  d.setDeltaE(5);
  d.setView(1);  // a*/L*: centre (20, 50)
  ASSERT_EQ(d.contourX().size(), 90u);
  ASSERT_EQ(d.contourY().size(), 90u);
  for (int j = 0; j < 90; ++j) {
    const double r = contourRadius(d, j, 20, 50);
    EXPECT_NEAR(r, 5, 0.1) << j;
    const double theta = std::atan2(d.contourY()[j] - 50, d.contourX()[j] - 20);
    EXPECT_NEAR(std::remainder(theta - j * 2 * M_PI / 90, 2 * M_PI), 0, 1e-9) << j;
  }
  // Drawn: a square range of 40 x 40 units on a 200 x 200 plot (5 px per unit).
  d.fillColor = QColor(255, 255, 255);
  fixedRange(d, 0, 40, 30, 70);
  d.xGrid = d.yGrid = false;
  const QImage image = renderAt(d, 250, 240);
  // Centre (20,50) is pixel (130,120); the ring has a radius of 25 pixels.
  int ringHits = 0;
  for (int k = 0; k < 36; ++k) {
    const double a = k * 2 * M_PI / 36;
    const int x = static_cast<int>(std::lround(130 + 25 * std::cos(a)));
    const int y = static_cast<int>(std::lround(120 - 25 * std::sin(a)));
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        darkest = std::min(darkest, qGray(image.pixel(x + dx, y + dy)));
    if (darkest < 128) ++ringHits;
  }
  EXPECT_EQ(ringHits, 36);
  EXPECT_EQ(pixel(image, 130, 120), rgb(255, 255, 255));  // open inside
  EXPECT_EQ(pixel(image, 118, 108), rgb(255, 255, 255));
  savePng(image, "diagramlab_contour.png");
}

TEST(DiagramLAB, CentreOfEachView) {
  struct Case {
    int view;
    double hue;
    double x0;
    double y0;
  };
  const double c45 = std::cos(45 * 3.14159265358979 / 180);
  for (const Case& c :
       {Case{0, 0, 20, -10}, Case{1, 0, 20, 60}, Case{2, 0, -10, 60}, Case{3, 0, 20, 60},
        Case{3, 90, -10, 60}, Case{3, 45, (20 - 10) * c45, 60}}) {
    DiagramLAB d;
    d.setHue(c.hue);
    d.setReference(60, 20, -10);
    d.setDeltaE(3);
    d.setView(c.view);
    double mx = 0;
    double my = 0;
    for (int j = 0; j < 90; ++j) {
      mx += d.contourX()[j] / 90;
      my += d.contourY()[j] / 90;
      EXPECT_NEAR(contourRadius(d, j, c.x0, c.y0), 3, 0.1) << c.view << " " << j;
    }
    EXPECT_NEAR(mx, c.x0, 0.1) << c.view << " hue " << c.hue;
    EXPECT_NEAR(my, c.y0, 0.1) << c.view << " hue " << c.hue;
  }
}

TEST(DiagramLAB, HueChangeMovesAnExistingContour) {
  DiagramLAB d;
  d.setReference(60, 10, 10);
  d.setDeltaE(2);
  d.setView(3);
  EXPECT_NEAR(d.contourX()[0] - 2, 10, 0.1);  // hue 0: centre at a* = 10
  d.setHue(45);
  EXPECT_NEAR(d.contourX()[0] - 2, 10 * std::sqrt(2.0), 0.1);
}

TEST(DiagramLAB, DegenerateRadiusPutsEveryVertexOnTheReference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double deltaE : {0.0, -3.0, nan, inf, -inf}) {
    DiagramLAB d;
    d.setReference(50, 20, 0);
    d.setView(1);
    d.setDeltaE(deltaE);
    ASSERT_EQ(d.contourX().size(), 90u);
    for (int j = 0; j < 90; ++j) {
      EXPECT_EQ(d.contourX()[j], 20) << deltaE;
      EXPECT_EQ(d.contourY()[j], 50) << deltaE;
    }
  }
}

TEST(DiagramLAB, HugeRadiusAndBrokenReferenceFinish) {
  // Beyond about 1e15 no two doubles lie 0.1 apart; the search must still end.
  for (double deltaE : {1e15, 1e300, 1.7e308}) {
    DiagramLAB d;
    d.setReference(50, 0, 0);
    d.setDeltaE(deltaE);
    d.setView(0);
    EXPECT_GE(d.contourX()[0], deltaE * 0.99) << deltaE;
    renderAt(d, W, H);
  }
  DiagramLAB d;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  d.setReference(nan, nan, 1e308);
  d.setDeltaE(5);
  d.setView(3);
  d.setNumLists(1);
  d.appendPoint(0, 1, 2, 0);
  const QImage image = renderAt(d, W, H);
  EXPECT_FALSE(image.isNull());
}

TEST(DiagramLAB, OverlayIsClippedToThePlot) {
  DiagramLAB d;
  mappingSetup(d);
  d.setNumLists(1);
  d.setReference(95, 0, 0);  // near the top: the upper half lies above the plot
  d.setDeltaE(20);
  d.setView(1);
  d.setColor(0, QColor(255, 0, 0));
  d.appendPoint(0, 0, 0, 0);
  d.appendPoint(0, 120, 100, 0);
  const QImage image = renderAt(d, W, H);
  // Contour centre a* = 0 is the left edge; only what lies inside is drawn.
  EXPECT_EQ(countDark(image, QRect(L + 1, 0, R - L, T), 60), 0);
  EXPECT_GT(countDark(image, QRect(L + 1, T + 1, 100, 60), 60), 0);
  savePng(image, "diagramlab.png");
}

TEST(DiagramLAB, PressEmitsSelectedByMouseSig) {
  DiagramLAB d;
  mappingSetup(d);
  d.setNumLists(2);
  d.appendPoint(0, 60, 50, 0);   // pixel (220,120)
  d.appendPoint(1, 90, 20, 17);  // pixel (315,180)
  renderAt(d, W, H);
  std::vector<uint> ids;
  QObject::connect(&d, &DiagramLAB::selectedByMouseSig, [&](uint id) { ids.push_back(id); });
  for (const QPoint& p : {QPoint(221, 119), QPoint(316, 182), QPoint(100, 60)})
    press(d, p.x(), p.y(), Qt::RightButton);
  EXPECT_EQ(ids, (std::vector<uint>{0u, 17u}));
}

class ViewForcingLAB : public DiagramLAB {
 public:
  void forceView(int v) { view_ = v; }
};

TEST(DiagramLABDeathTest, UnknownViewEndsTheProcess) {
  EXPECT_EXIT(
      {
        DiagramLAB d;
        d.setView(4);
      },
      ::testing::ExitedWithCode(1), "DiagramLAB::precalcIsoDeltaE: unknown view!");
  EXPECT_EXIT(
      {
        DiagramLAB d;
        d.setView(-1);
      },
      ::testing::ExitedWithCode(1), "DiagramLAB::precalcIsoDeltaE: unknown view!");
  EXPECT_EXIT(
      {
        ViewForcingLAB d;
        d.forceView(7);
        d.tryR(1, 1, 0);
      },
      ::testing::ExitedWithCode(1), "DiagramLAB::tryR: unknown view!");
}

}  // namespace
