// Diagram: where labels and captions go (never on each other), the step the
// y axis chooses from its range, equal scales, the empty-state text, the
// legend and casings, and the hover readout.
#include "Diagram.h"
#include "DiagramTip.h"
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cmath>
#include <string>
#include <vector>

using namespace views_test;

namespace {

std::string box(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// No tick label overlaps a caption, another label of its axis, or leaves
// the widget; captions lie inside the widget (all but the font's descent,
// which digits and the captions' letters do not reach).
void expectNoCollisions(const Diagram& d, const QSize& size) {
  const DiagramAxisLayout& l = d.axisLayout();
  const QRect widget(QPoint(0, 0), size);
  const int descent = QFontMetrics(QFont(QFont().family(), 8)).descent();
  for (const QRect& title : {l.xTitle, l.yTitle}) {
    if (title.isNull()) continue;
    EXPECT_TRUE(widget.contains(title.adjusted(0, 0, 0, -descent))) << "caption " << box(title);
    for (const auto* labels : {&l.xTickLabels, &l.yTickLabels})
      for (const QRect& r : *labels)
        EXPECT_FALSE(r.intersects(title)) << box(r) << " / " << box(title);
  }
  for (const auto* labels : {&l.xTickLabels, &l.yTickLabels}) {
    for (size_t i = 0; i < labels->size(); ++i) {
      EXPECT_GE((*labels)[i].left(), -1) << box((*labels)[i]);  // a side bearing may go
      EXPECT_LE((*labels)[i].right(), size.width() - 1) << box((*labels)[i]);
      for (size_t j = i + 1; j < labels->size(); ++j)
        EXPECT_FALSE((*labels)[i].intersects((*labels)[j]))
            << box((*labels)[i]) << " / " << box((*labels)[j]);
    }
  }
}

struct LayoutCase {
  const char* name;
  double xMax, xStep, yLo, yHi, yStep;
  const char* xLabel;
  const char* yLabel;
};

}  // namespace

// The charts of the tabs: gray separation (L*, %), tone value (%, %) with
// wide y ranges, gamut mapping (C*, L*) and a negative y range, at the
// window's smallest to large sizes.
TEST(DiagramLayout, LabelsNeverTouchCaptions) {
  const LayoutCase cases[] = {
      {"gray separation", 100, 10, 0, 100, 10, "L*", "%"},
      {"tone value", 100, 10, -4, 40, 2, "%", "%"},
      {"tone value, wide", 100, 10, -150, 1200, 100, "%", "%"},
      {"gamut mapping", 120, 10, 0, 100, 10, "C*", "L*"},
      {"long captions", 1000, 100, -1000, 1000, 250, "DeltaE00", "C*ab"},
  };
  const QSize sizes[] = {{200, 120}, {430, 240}, {640, 300}, {1200, 700}};
  for (const LayoutCase& c : cases) {
    for (const QSize& s : sizes) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(s.width()) + "x" +
                   std::to_string(s.height()));
      Diagram d;
      d.setNumLists(1);
      fixedRange(d, 0, c.xMax, c.yLo, c.yHi);
      d.xStep = c.xStep;
      d.yStep = c.yStep;
      d.axisOffset = 6;
      d.xLabel = QString::fromLatin1(c.xLabel);
      d.yLabel = QString::fromLatin1(c.yLabel);
      renderAt(d, s.width(), s.height());
      ASSERT_FALSE(d.axisLayout().xTickLabels.empty());
      ASSERT_FALSE(d.axisLayout().xTitle.isNull());
      expectNoCollisions(d, s);
      // The caption follows the last label, past the arrow.
      EXPECT_GE(d.axisLayout().xTitle.left(), d.axisLayout().plot.right() + 10);
    }
  }
}

// The step the y axis chooses from its range: labels at least 2.5 text
// heights apart, at least one label's worth of ticks, and never a step
// below 1 (labels carry no decimals).
TEST(DiagramLayout, AutomaticYStepFollowsTheRange) {
  const double ranges[][2] = {{0, 2}, {-3, 30}, {-10, 90}, {-60, 400}, {-400, 3000}, {0, 1e6}};
  for (const QSize& s : {QSize(430, 240), QSize(800, 500)}) {
    for (const auto& r : ranges) {
      SCOPED_TRACE(std::to_string(r[0]) + ".." + std::to_string(r[1]));
      Diagram d;
      d.setNumLists(1);
      fixedRange(d, 0, 100, r[0], r[1]);
      d.autoYStep = true;
      d.yStep = 2;
      d.axisOffset = 6;
      d.xLabel = "%";
      d.yLabel = "%";
      renderAt(d, s.width(), s.height());
      EXPECT_GE(d.yStep, 1.0);
      const std::vector<QRect>& y = d.axisLayout().yTickLabels;
      ASSERT_GE(y.size(), 2u);
      EXPECT_LE(y.size(), 16u);
      const int th = y.front().height();
      for (size_t i = 1; i < y.size(); ++i)
        EXPECT_GE(std::abs(y[i].top() - y[i - 1].top()), 2.5 * th - 1);
      expectNoCollisions(d, s);
    }
  }
}

TEST(DiagramLayout, EqualScalesKeepOneUnitTheSameOnBothAxes) {
  Diagram d;
  d.setNumLists(1);
  fixedRange(d, 0, 120, 0, 100);
  d.equalScales = true;
  for (const QSize& s : {QSize(900, 300), QSize(300, 700), QSize(640, 480)}) {
    renderAt(d, s.width(), s.height());
    EXPECT_NEAR(d.sx(), d.sy(), 0.02 * d.sx()) << s.width() << "x" << s.height();
    EXPECT_LE(d.axisLayout().plot.right(), s.width() - d.marginRight());
    EXPECT_LE(d.axisLayout().plot.bottom(), s.height() - d.marginBottom());
  }
  d.equalScales = false;
  renderAt(d, 900, 300);
  EXPECT_GT(d.sx(), 2 * d.sy());
}

// While the empty text is set, the widget shows it and nothing of a chart:
// no frame, no "0" labels.
TEST(DiagramLayout, EmptyTextReplacesTheChart) {
  Diagram d;
  d.axisOffset = 6;
  d.background = QColor(128, 128, 128);
  d.emptyText = "Open a profile with File, Open (Ctrl+O)";
  const QImage image = renderAt(d, W, H);
  EXPECT_EQ(countColour(image, image.rect(), qRgb(100, 100, 100)), 0);  // frame
  EXPECT_EQ(countColour(image, image.rect(), qRgb(128, 128, 128)), 0);  // fill
  // The text sits in the middle band, nothing in the corners.
  EXPECT_GT(countDark(image, QRect(0, H / 3, W, H / 3), 128), 20);
  EXPECT_EQ(countDark(image, QRect(0, 0, 40, 40), 128), 0);
  EXPECT_EQ(countDark(image, QRect(0, H - 40, 40, 40), 128), 0);
  savePng(image, "diagram-empty.png");
  d.emptyText.clear();
  d.setNumLists(1);
  const QImage chart = renderAt(d, W, H);
  EXPECT_GT(countColour(chart, chart.rect(), qRgb(100, 100, 100)), 100);
}

// A cased line keeps its casing on both sides; the legend lies inside the
// plot, at the chosen corner, and shows its line samples.
TEST(DiagramLayout, CasingAndLegend) {
  Diagram d;
  d.setNumLists(1);
  fixedRange(d, 0, 38, 0, 20);
  d.background = QColor(128, 128, 128);
  d.setColor(0, QColor(225, 225, 225));
  d.setCasing(0, QColor(30, 30, 30));
  d.appendPoint(0, 0, 10, 0);  // y pixel 120
  d.appendPoint(0, 38, 10, 0);
  d.legend = {{QColor(255, 0, 0), "Red", 2}, {QColor(0, 0, 255), "Blue", 2}};
  QImage image = renderAt(d, W, H);
  EXPECT_EQ(pixel(image, 100, 120), rgb(225, 225, 225));
  EXPECT_EQ(pixel(image, 100, 119), rgb(30, 30, 30));
  EXPECT_EQ(pixel(image, 100, 121), rgb(30, 30, 30));
  const QRect legend = d.axisLayout().legend;
  EXPECT_TRUE(d.axisLayout().plot.contains(legend));
  EXPECT_GT(legend.center().x(), d.axisLayout().plot.center().x());
  EXPECT_GT(countColour(image, legend, qRgb(255, 0, 0)), 10);
  EXPECT_GT(countColour(image, legend, qRgb(0, 0, 255)), 10);
  d.legendLeft = true;
  image = renderAt(d, W, H);
  EXPECT_LT(d.axisLayout().legend.center().x(), d.axisLayout().plot.center().x());
  savePng(image, "diagram-legend.png");
}

// The readout names the nearest point of a shown list within 12 pixels.
TEST(DiagramLayout, HoverReadoutOfTheNearestShownPoint) {
  Diagram d;
  d.setNumLists(2);
  fixedRange(d, 0, 38, 0, 20);
  d.appendPoint(0, 10, 10, 0);  // pixel (130, 120)
  d.appendPoint(0, 12, 10, 0);  // (150, 120)
  d.appendPoint(1, 11, 10, 0);  // (140, 120), hidden
  d.setShown(1, false);
  d.tip()->setReadout([&](unsigned list, unsigned index) {
    const DiagramPoint& p = d.points(list)[index];
    return QStringLiteral("%1/%2 at %3").arg(list).arg(index).arg(p.x);
  });
  renderAt(d, W, H);
  EXPECT_EQ(d.tip()->textAt(QPoint(131, 122)), QStringLiteral("0/0 at 10"));
  EXPECT_EQ(d.tip()->textAt(QPoint(141, 120)), QStringLiteral("0/1 at 12"));  // not the hidden one
  EXPECT_EQ(d.tip()->textAt(QPoint(130, 132)), QStringLiteral("0/0 at 10"));  // 12 pixels off
  EXPECT_EQ(d.tip()->textAt(QPoint(130, 133)), QString());
  // Column search: anywhere over the plot, the points nearest in x, and of
  // those the one nearest in y; nothing above or below the plot.
  d.tip()->setSearch(DiagramTip::Search::Column);
  d.appendPoint(0, 12, 2, 0);  // (150, 200)
  EXPECT_EQ(d.tip()->textAt(QPoint(149, 30)), QStringLiteral("0/1 at 12"));
  EXPECT_EQ(d.tip()->textAt(QPoint(151, 190)), QStringLiteral("0/2 at 12"));
  EXPECT_EQ(d.tip()->textAt(QPoint(162, 100)), QStringLiteral("0/1 at 12"));  // 12 pixels off in x
  EXPECT_EQ(d.tip()->textAt(QPoint(163, 100)), QString());
  EXPECT_EQ(d.tip()->textAt(QPoint(150, 10)), QString());  // above the plot
  d.tip()->setSearch(DiagramTip::Search::Nearest);
  // Without a readout the fixed tip text is shown.
  d.tip()->setReadout(nullptr);
  d.tip()->setText("fixed");
  EXPECT_EQ(d.tip()->textAt(QPoint(130, 120)), QStringLiteral("fixed"));
}
