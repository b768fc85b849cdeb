// Diagram: geometry of the rendered chart, auto-ranging, tick suppression,
// point picking and the misuse exits.
#include "Diagram.h"
#include "DiagramTip.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPalette>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

using namespace views_test;

namespace {

class RecordingDiagram : public Diagram {
 public:
  std::vector<unsigned> picked;

 protected:
  void pointPicked(unsigned id) override { picked.push_back(id); }
};

// Collects debug output while alive.
class DebugCapture {
 public:
  DebugCapture() { previous_ = qInstallMessageHandler(&DebugCapture::handler); }
  ~DebugCapture() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { lines() << msg; }
  QtMessageHandler previous_;
};

const QRgb RED = qRgb(255, 0, 0);
const QRgb BLUE = qRgb(0, 0, 255);
const QRgb GRID = qRgb(200, 200, 200);
const QRgb FRAME = qRgb(100, 100, 100);
const QRgb FILL = qRgb(128, 128, 128);

// The reference chart: grey fill, 2-unit grid, shadow and arrowed axes,
// a red polyline (list 0) and a blue polyline with circle markers (list 1).
class DiagramChart : public ::testing::Test {
 protected:
  void SetUp() override {
    fixedRange(d, 0, 38, 0, 20);
    d.xStep = 2;
    d.yStep = 2;
    d.axisOffset = 6;
    d.background = QColor(128, 128, 128, 255);
    d.xLabel = "%";
    d.yLabel = "L*";
    d.setNumLists(2);
    d.setColor(0, QColor(255, 0, 0));
    d.appendPoint(0, 5, 5, 0);    // (80,170)
    d.appendPoint(0, 15, 5, 0);   // (180,170)
    d.appendPoint(0, 25, 10, 0);  // (280,120): diagonal of slope -1/2
    d.setColor(1, QColor(0, 0, 255));
    d.setDataStyle(1, 3);
    d.setPointSize(1, 9);
    d.appendPoint(1, 31, 13, 0);  // (340,90)
    d.appendPoint(1, 35, 13, 0);  // (380,90)
    image = renderAt(d, W, H);
  }

  Diagram d;
  QImage image;
};

TEST_F(DiagramChart, PlotAreaIsFilledAndFramed) {
  EXPECT_EQ(pixel(image, 35, 25), rgbText(FILL));
  EXPECT_EQ(pixel(image, R - 5, B - 5), rgbText(FILL));
  for (const QPoint& corner : {QPoint(L, T), QPoint(R, T), QPoint(L, B), QPoint(R, B)})
    EXPECT_EQ(pixel(image, corner.x(), corner.y()), rgbText(FRAME))
        << corner.x() << "," << corner.y();
  EXPECT_EQ(pixel(image, 200, T), rgbText(FRAME));
  EXPECT_EQ(pixel(image, L, 100), rgbText(FRAME));
  // Nothing of the fill outside the frame.
  EXPECT_NE(pixel(image, L - 1, 100), rgbText(FILL));
  EXPECT_NE(pixel(image, 200, B + 1), rgbText(FILL));
}

TEST_F(DiagramChart, GridLinesLieOnTheTicks) {
  // x = 2 is at pixel 50; y = 18 is at pixel 40.
  EXPECT_EQ(pixel(image, 50, 30), rgbText(GRID));
  EXPECT_EQ(pixel(image, 50, 210), rgbText(GRID));
  EXPECT_EQ(pixel(image, 51, 30), rgbText(FILL));
  EXPECT_EQ(pixel(image, 35, 40), rgbText(GRID));
  EXPECT_EQ(pixel(image, 35, 41), rgbText(FILL));
  // A tick mark below the frame at every x tick, 6..9 pixels under it.
  EXPECT_EQ(pixel(image, 50, B + 6 + 1), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, 50, B + 6 + 3), rgb(0, 0, 0));
  // ... and left of it at every y tick.
  EXPECT_EQ(pixel(image, L - 6 - 2, 40), rgb(0, 0, 0));
}

TEST_F(DiagramChart, PolylineJoinsConsecutivePoints) {
  for (int x = 80; x <= 180; x += 10) EXPECT_EQ(pixel(image, x, 170), rgbText(RED)) << x;
  // The diagonal from (180,170) to (280,120) passes (230,145) and (260,130).
  EXPECT_EQ(pixel(image, 230, 145), rgbText(RED));
  EXPECT_EQ(pixel(image, 260, 130), rgbText(RED));
  // Nothing red beyond the last point or between unrelated points.
  EXPECT_EQ(countColour(image, QRect(QPoint(282, 21), QPoint(409, 219)), RED), 0);
  EXPECT_EQ(countColour(image, QRect(QPoint(31, 21), QPoint(78, 219)), RED), 0);
}

TEST_F(DiagramChart, StyleThreeDrawsLineAndCircles) {
  // Circle of diameter 9 around (340,90): square (336,86)-(344,94).
  EXPECT_EQ(pixel(image, 340, 86), rgbText(BLUE));  // top of the circle
  EXPECT_EQ(pixel(image, 340, 94), rgbText(BLUE));  // bottom
  EXPECT_EQ(pixel(image, 336, 90), rgbText(BLUE));  // left
  EXPECT_EQ(pixel(image, 344, 89), rgbText(BLUE));  // right
  EXPECT_NE(pixel(image, 338, 88), rgbText(BLUE));  // inside: not filled
  // Nothing of it outside the 9 x 9 square.
  EXPECT_EQ(countColour(image, QRect(330, 80, 20, 6), BLUE), 0);
  EXPECT_EQ(countColour(image, QRect(330, 95, 20, 6), BLUE), 0);
  EXPECT_EQ(countColour(image, QRect(330, 80, 6, 20), BLUE), 0);
  EXPECT_EQ(pixel(image, 360, 90), rgbText(BLUE));  // the polyline between the two points
  EXPECT_EQ(pixel(image, 380, 86), rgbText(BLUE));  // second circle
}

TEST_F(DiagramChart, ShadowAndArrowedAxes) {
  const QColor c0 = QPalette().color(QPalette::Window);
  const QColor c1 = c0.darker(125);
  const QColor c2 = c1.darker(125);
  const QColor c3 = c2.darker(125);
  // Darkest line: under the frame from L+4 to R+2, and right of it from T+4.
  EXPECT_EQ(pixel(image, L + 4, B + 1), rgb(c3));
  EXPECT_EQ(pixel(image, 200, B + 1), rgb(c3));
  EXPECT_EQ(pixel(image, 200, B + 2), rgb(c3));
  EXPECT_EQ(pixel(image, R + 1, T + 4), rgb(c3));
  EXPECT_EQ(pixel(image, R + 2, 100), rgb(c3));
  EXPECT_EQ(pixel(image, 200, B + 3), rgb(c2));
  EXPECT_EQ(pixel(image, 200, B + 4), rgb(c1));
  EXPECT_EQ(pixel(image, R + 3, 100), rgb(c2));
  EXPECT_EQ(pixel(image, R + 4, 100), rgb(c1));
  EXPECT_NE(pixel(image, L + 1, B + 1), rgb(c3));  // shadow starts right of L+2
  // Axes 6 pixels off the frame, reaching 12 pixels beyond it, with arrow heads.
  const int Ax = L - 6;
  const int Ay = B + 6;
  EXPECT_EQ(pixel(image, Ax, Ay), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, R + 12, Ay), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, R + 8, Ay - 2), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, R + 10, Ay + 1), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, Ax, T - 12), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, Ax - 2, T - 8), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, Ax + 1, T - 10), rgb(0, 0, 0));
}

TEST_F(DiagramChart, CaptionsAndLabelsArePainted) {
  // x caption right of the arrow, y caption above the y axis, labels beside ticks.
  EXPECT_GT(countDark(image, QRect(R + 10, B + 9, W - R - 10, 20)), 0);
  EXPECT_GT(countDark(image, QRect(0, 0, L - 10, T - 7)), 0);
  EXPECT_GT(countDark(image, QRect(L, B + 10, R - L, 18)), 0);
  EXPECT_GT(countDark(image, QRect(0, T + 5, L - 10, B - T - 10)), 0);
  savePng(image, "diagram.png");
}

TEST(DiagramMarkers, SizeOneIsADotAndOtherStylesDrawNothing) {
  Diagram d;
  fixedRange(d, 0, 38, 0, 20);
  d.setNumLists(3);
  d.setColor(0, QColor(255, 0, 0));
  d.setDataStyle(0, 2);  // circles only, size 1
  d.appendPoint(0, 10, 10, 0);
  d.appendPoint(0, 20, 10, 0);
  d.setColor(1, QColor(255, 0, 0));
  d.setDataStyle(1, 0);  // neither lines nor circles
  d.appendPoint(1, 10, 5, 0);
  d.appendPoint(1, 20, 5, 0);
  d.setColor(2, QColor(255, 0, 0));
  d.setShown(2, false);
  d.appendPoint(2, 10, 15, 0);
  d.appendPoint(2, 20, 15, 0);
  const QImage image = renderAt(d, W, H);
  EXPECT_EQ(pixel(image, 130, 120), rgbText(RED));
  EXPECT_EQ(pixel(image, 230, 120), rgbText(RED));
  EXPECT_EQ(countColour(image, image.rect(), RED), 2);
}

TEST(DiagramClip, CurvesNeverLeaveThePlotArea) {
  Diagram d;
  fixedRange(d, 0, 38, 0, 20);
  d.axisOffset = 6;
  d.setNumLists(3);
  for (unsigned i = 0; i < 3; ++i) d.setColor(i, QColor(255, 0, 0));
  // Lines from inside to far outside on every side, thick, with markers.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  d.setLineWidth(0, 5);
  d.setDataStyle(0, 3);
  d.setPointSize(0, 15);
  for (const auto& p : {std::pair{19.0, 10.0},
                        {-50.0, 10.0},
                        {19.0, 10.0},
                        {100.0, 60.0},
                        {19.0, 10.0},
                        {19.0, -40.0},
                        {19.0, 10.0},
                        {1e300, -1e300},
                        {19.0, 10.0},
                        {0.0, 0.0},
                        {-1.0, -1.0}})
    d.appendPoint(0, p.first, p.second, 0);
  // Non-finite points leave gaps; huge ones are clipped.
  for (const auto& p : {std::pair{nan, 1.0},
                        {5.0, 5.0},
                        {10.0, 5.0},
                        {inf, inf},
                        {12.0, 8.0},
                        {1e300, -1e300},
                        {-inf, 3.0},
                        {1e308, 1e308},
                        {12.0, 8.0}})
    d.appendPoint(1, p.first, p.second, 0);
  d.setLineWidth(2, 3);
  d.appendPoint(2, 38, 20, 0);
  d.appendPoint(2, 50, 30, 0);
  const QImage image = renderAt(d, W, H);
  const QRect plot(QPoint(L, T), QPoint(R, B));
  int outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!plot.contains(x, y) && (image.pixel(x, y) & 0xffffff) == (RED & 0xffffff)) ++outside;
  EXPECT_EQ(outside, 0);
  // Inside, the clipped lines reach the frame.
  EXPECT_EQ(pixel(image, L + 1, 120), rgbText(RED));
  EXPECT_EQ(pixel(image, 220, B - 1), rgbText(RED));
  EXPECT_EQ(pixel(image, 130, 170),
            rgbText(RED));  // segment between the finite points (5,5)-(10,5)
  savePng(image, "diagram_clip.png");
}

// ---------------------------------------------------------------------------
// Auto-ranging

TEST(DiagramAutoRange, PadsTheDataRangeAtPaint) {
  Diagram d;
  d.setNumLists(1);
  d.appendPoint(0, 0, 5, 0);
  d.appendPoint(0, 10, 7, 0);
  // appendPoint widens the stored range at once, without padding.
  EXPECT_DOUBLE_EQ(d.xMax, 10);
  EXPECT_DOUBLE_EQ(d.yMax, 7);
  renderAt(d, W, H);
  EXPECT_DOUBLE_EQ(d.xMin, -0.5);
  EXPECT_DOUBLE_EQ(d.xMax, 10.525);
  EXPECT_DOUBLE_EQ(d.yMin, 4.9);
  EXPECT_DOUBLE_EQ(d.yMax, 7.105);
  EXPECT_DOUBLE_EQ(d.sx(), 380 / 11.025);
  // Every paint rescans the data: the padding does not accumulate.
  renderAt(d, W, H);
  EXPECT_DOUBLE_EQ(d.xMin, -0.5);
  EXPECT_DOUBLE_EQ(d.yMax, 7.105);
}

TEST(DiagramAutoRange, HiddenListsAndAnchorsCount) {
  Diagram d;
  d.autoXMin = d.autoXMax = false;
  d.xMin = 0;
  d.xMax = 100;
  d.useYMinAnchor = true;
  d.yMinAnchor = 0;
  d.setNumLists(3);
  d.appendPoint(0, 10, 20, 0);
  d.appendPoint(1, 20, 40, 0);
  d.setShown(1, false);
  d.appendPoint(2, 30, 30, 0);
  renderAt(d, W, H);
  EXPECT_DOUBLE_EQ(d.xMin, 0);  // fixed sides untouched
  EXPECT_DOUBLE_EQ(d.xMax, 100);
  EXPECT_DOUBLE_EQ(d.yMin, -2);    // anchor 0, padded by 5 % of 40
  EXPECT_DOUBLE_EQ(d.yMax, 42.1);  // hidden list's 40, padded by 5 % of 42
}

TEST(DiagramAutoRange, NonFiniteDataIsIgnored) {
  Diagram d;
  d.setNumLists(2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  d.appendPoint(0, nan, nan, 0);  // first point of the first list
  d.appendPoint(0, inf, 5, 0);
  d.appendPoint(1, 0, -inf, 0);
  d.appendPoint(1, 10, 7, 0);
  renderAt(d, W, H);
  EXPECT_DOUBLE_EQ(d.xMin, -0.5);
  EXPECT_DOUBLE_EQ(d.xMax, 10.525);
  EXPECT_DOUBLE_EQ(d.yMin, 4.9);
  EXPECT_DOUBLE_EQ(d.yMax, 7.105);
}

TEST(DiagramAutoRange, DegenerateAndHugeRangesDrawOnTheEdge) {
  Diagram d;
  d.setNumLists(1);
  d.appendPoint(0, 3, 1e308, 0);
  d.appendPoint(0, 3, -1e308, 0);  // y range overflows when padded
  d.setDataStyle(0, 3);
  renderAt(d, W, H);
  EXPECT_EQ(d.sx(), 0.0);
  EXPECT_EQ(d.sy(), 0.0);
  EXPECT_EQ(d.px(3), L);
  EXPECT_EQ(d.py(0), T);
}

TEST(DiagramAutoRange, WidgetSmallerThanItsMarginsStillPaints) {
  // Negative plot sizes give negative scales; nothing may crash or hang.
  Diagram d;
  d.setNumLists(1);
  d.axisOffset = 6;
  d.background = Qt::gray;
  d.xLabel = "x";
  d.yLabel = "y";
  d.setDataStyle(0, 3);
  d.setPointSize(0, 6);
  d.appendPoint(0, 0, 5, 0);
  d.appendPoint(0, 10, 7, 0);
  for (const QSize& s : {QSize(1, 1), QSize(30, 20), QSize(50, 40), QSize(51, 41)}) {
    const QImage image = renderAt(d, s.width(), s.height());
    EXPECT_EQ(image.size(), s);
  }
  EXPECT_DOUBLE_EQ(d.xMin, -0.5);
  EXPECT_DOUBLE_EQ(d.sx(), 1 / 11.025);
}

// ---------------------------------------------------------------------------
// Ticks

struct TickCase {
  const char* name;
  double xStep;
  double yStep;
  bool xPart;  // x grid lines and labels drawn
  bool yPart;
};

class DiagramTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(DiagramTicks, CountOutsideOneToHundredSuppresses) {
  const TickCase& c = GetParam();
  Diagram d;
  fixedRange(d, 0, 100, 0, 100);
  d.xStep = c.xStep;
  d.yStep = c.yStep;
  d.axisOffset = 6;
  const QImage image = renderAt(d, 430, 240);
  // Vertical grid lines cross row 101 (no horizontal one lies there);
  // horizontal ones cross column 31 (no vertical one lies there).
  EXPECT_EQ(countColour(image, QRect(L + 1, 101, R - L - 1, 1), GRID) > 0, c.xPart);
  EXPECT_EQ(countColour(image, QRect(L + 1, T + 1, 1, B - T - 1), GRID) > 0, c.yPart);
  EXPECT_EQ(countDark(image, QRect(L - 10, B + 10, R - L + 20, 19)) > 0, c.xPart);
  EXPECT_EQ(countDark(image, QRect(0, T + 5, L - 10, B - T - 10)) > 0, c.yPart);
  // Frame and axes stay.
  EXPECT_EQ(pixel(image, L, T), rgbText(FRAME));
  EXPECT_EQ(pixel(image, 200, B + 6), rgb(0, 0, 0));
  EXPECT_EQ(pixel(image, L - 6, 100), rgb(0, 0, 0));
  if (c.xPart && c.xStep == 10) {
    // 11 ticks 0, 10, ..., 100 (3.8 pixels per unit); the grid lines at 0
    // and 100 are under the frame.
    EXPECT_EQ(countColour(image, QRect(L + 1, 101, R - L - 1, 1), GRID), 9);
    for (int k = 1; k < 10; ++k) EXPECT_EQ(pixel(image, L + 38 * k, 101), rgbText(GRID)) << k;
    // One label per tick, each centred under its tick: 11 separate runs of
    // columns holding text.
    EXPECT_EQ(darkColumnRuns(image, QRect(0, B + 10, W, 19)), 11);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DiagramTicks,
    ::testing::Values(TickCase{"both_11", 10, 10, true, true},
                      TickCase{"x_201_suppresses_both", 0.5, 10, false, false},
                      TickCase{"y_201_suppresses_y", 10, 0.5, true, false},
                      TickCase{"x_100", 100.0 / 99.0, 10, true, true},
                      TickCase{"x_zero_step_only_x", 0, 10, false, true},
                      TickCase{"y_negative_step_only_y", 10, -5, true, false},
                      TickCase{"x_nan_step_only_x", std::numeric_limits<double>::quiet_NaN(), 10,
                               false, true}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST(DiagramTicksSave, HundredTicksPngs) {
  Diagram d;
  fixedRange(d, 0, 100, 0, 100);
  d.axisOffset = 6;
  d.xStep = 0.5;
  savePng(renderAt(d, 430, 240), "diagram_201_ticks.png");
}

// ---------------------------------------------------------------------------
// Picking

struct PickCase {
  const char* name;
  int x;
  int y;
  bool found;
};

class DiagramPick : public ::testing::TestWithParam<PickCase> {};

// A point at data (10,10) is pixel (130,120); one at (0,4) is (30,180), on
// the left edge of the plot.
TEST_P(DiagramPick, NeedsTenPixelsAndThreeDataUnits) {
  const PickCase& c = GetParam();
  RecordingDiagram d;
  fixedRange(d, 0, 38, 0, 20);
  d.setNumLists(1);
  d.appendPoint(0, 10, 10, 42);
  d.appendPoint(0, 0, 4, 7);
  renderAt(d, W, H);
  DebugCapture capture;
  DebugCapture::lines().clear();
  press(d, c.x, c.y);
  EXPECT_EQ(!d.picked.empty(), c.found);
  if (c.found) {
    ASSERT_EQ(d.picked.size(), 1u);
    EXPECT_TRUE(d.picked[0] == 42 || d.picked[0] == 7);
  } else {
    EXPECT_TRUE(DebugCapture::lines().contains("Diagram::mousePressEvent(...) [no point found]"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, DiagramPick,
    ::testing::Values(PickCase{"on_point", 130, 120, true}, PickCase{"ten_right", 140, 120, true},
                      PickCase{"ten_up_left", 120, 110, true},
                      PickCase{"eleven_right", 141, 120, false},
                      PickCase{"eleven_down", 130, 131, false}, PickCase{"far", 300, 50, false},
                      PickCase{"edge_point_itself", 30, 180, true},
                      PickCase{"left_of_plot", 25, 180, false},
                      PickCase{"left_of_plot_one_pixel", 29, 180, false},
                      PickCase{"far_left_of_plot", 0, 180, false}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST(DiagramPickDetails, HiddenListsPickAndEarliestPointWinsTies) {
  RecordingDiagram d;
  fixedRange(d, 0, 38, 0, 20);
  d.setNumLists(3);
  d.appendPoint(0, 30, 3, 1);
  d.setShown(1, false);
  d.appendPoint(1, 10, 10, 2);
  d.appendPoint(2, 10, 10, 3);  // same place, later list
  d.appendPoint(2, 10, 10, 4);
  renderAt(d, W, H);
  press(d, 131, 121);
  ASSERT_EQ(d.picked.size(), 1u);
  EXPECT_EQ(d.picked[0], 2u);
  press(d, 330, 190);
  ASSERT_EQ(d.picked.size(), 2u);
  EXPECT_EQ(d.picked[1], 1u);
}

TEST(DiagramPickDetails, SmallScaleStillNeedsThreeDataUnits) {
  // y 0..2000: 0.1 pixel per unit; one pixel off is 10 data units away.
  RecordingDiagram d;
  fixedRange(d, 0, 38, 0, 2000);
  d.setNumLists(1);
  d.appendPoint(0, 10, 1000, 5);
  renderAt(d, W, H);
  press(d, 130, 120);
  press(d, 130, 121);
  EXPECT_EQ(d.picked, std::vector<unsigned>{5u});
}

TEST(DiagramPickDetails, TipEmitsSelectedAsTipOnAHit) {
  Diagram d;
  fixedRange(d, 0, 38, 0, 20);
  d.setNumLists(2);
  d.appendPoint(1, 20, 12.5, -3);
  renderAt(d, W, H);
  std::vector<std::tuple<uint, uint, double>> seen;
  QObject::connect(&d, &Diagram::selectedAsTip,
                   [&](uint list, uint id, double y) { seen.emplace_back(list, id, y); });
  d.tip()->showTipAt(QPoint(228, 97), QPoint(0, 0));
  d.tip()->showTipAt(QPoint(50, 200), QPoint(0, 0));  // nothing there
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(std::get<0>(seen[0]), 1u);
  EXPECT_EQ(std::get<1>(seen[0]), static_cast<uint>(-3));
  EXPECT_DOUBLE_EQ(std::get<2>(seen[0]), 12.5);
}

TEST(DiagramPickDetails, UnpaintedOrDegenerateChartPicksTheMiddle) {
  RecordingDiagram d;
  d.setNumLists(1);
  fixedRange(d, 4, 4, 0, 20);  // zero x scale
  d.appendPoint(0, 4, 10, 9);
  renderAt(d, W, H);
  press(d, L + 3, 120);  // x falls back to 4; the point sits on the left edge
  EXPECT_EQ(d.picked, std::vector<unsigned>{9u});
}

// ---------------------------------------------------------------------------
// Lists and misuse

TEST(DiagramLists, DefaultsAndClear) {
  Diagram d;
  EXPECT_EQ(d.numLists(), 0u);
  d.setNumLists(100);
  EXPECT_EQ(d.numLists(), 100u);
  const DiagramList& l = d.list(99);
  EXPECT_TRUE(l.shown);
  EXPECT_EQ(l.color, QColor(0, 0, 0, 255));
  EXPECT_EQ(l.lineWidth, 1);
  EXPECT_EQ(l.pointSize, 1);
  EXPECT_EQ(l.dataStyle, 1);
  d.setNumLists(2);
  d.setColor(1, Qt::red);
  d.appendPoint(1, 1, 2, 3);
  d.appendPoint(5, 1, 2, 3);  // beyond numLists: kept by clearLists
  d.clearLists();
  EXPECT_TRUE(d.points(1).empty());
  EXPECT_EQ(d.points(5).size(), 1u);
  EXPECT_EQ(d.list(1).color, QColor(Qt::red));
}

TEST(DiagramDeathTest, ListCountOutsideOneToHundredEndsTheProcess) {
  const char* msg = "FATAL: DorOded::setNumLists\\(\\.\\.\\.\\) : parameter out of bounds!";
  EXPECT_EXIT(
      {
        Diagram d;
        d.setNumLists(0);
      },
      ::testing::ExitedWithCode(1), msg);
  EXPECT_EXIT(
      {
        Diagram d;
        d.setNumLists(101);
      },
      ::testing::ExitedWithCode(1), msg);
}

TEST(DiagramDeathTest, ListIndexAboveNinetyNineEndsTheProcess) {
  // The bound is the 100 slots, not numLists.
  EXPECT_EXIT(
      {
        Diagram d;
        d.setNumLists(1);
        d.setColor(100, Qt::red);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::setColor\\(\\.\\.\\.\\) : parameter out of bounds!");
  EXPECT_EXIT(
      {
        Diagram d;
        d.setShown(100, true);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::setShown\\(\\.\\.\\.\\) : parameter out of bounds!");
  EXPECT_EXIT(
      {
        Diagram d;
        d.setDataStyle(100, 1);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::setDataStyle\\(\\.\\.\\.\\) : parameter out of bounds!");
  EXPECT_EXIT(
      {
        Diagram d;
        d.setPointSize(100, 1);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::setPointSize\\(\\.\\.\\.\\) : parameter out of bounds!");
  EXPECT_EXIT(
      {
        Diagram d;
        d.setLineWidth(4000000000u, 1);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::setLineWidth\\(\\.\\.\\.\\) : parameter out of bounds!");
  EXPECT_EXIT(
      {
        Diagram d;
        d.appendPoint(static_cast<unsigned>(-1), 0, 0, 0);
      },
      ::testing::ExitedWithCode(1),
      "FATAL: DorOded::appendPoint\\(\\.\\.\\.\\) : parameter out of bounds!");
}

}  // namespace
