// Helpers shared by the widget tests: offscreen rendering and pixel checks.
#ifndef GAMUTRY_TESTS_VIEWS_SUPPORT_H
#define GAMUTRY_TESTS_VIEWS_SUPPORT_H

#include "Diagram.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

namespace views_test {

// Reference chart of 430 x 240 pixels: plot area (30,20)-(410,220), 380 x 200
// pixels. With x 0..38 and y 0..20 fixed, one data unit is 10 pixels on both
// axes, so px(x) = 30 + 10x and py(y) = 220 - 10y.
constexpr int W = 430;
constexpr int H = 240;
constexpr int L = 30;
constexpr int T = 20;
constexpr int R = 410;
constexpr int B = 220;

inline void fixedRange(Diagram& d, double x0, double x1, double y0, double y1) {
  d.autoXMin = d.autoXMax = d.autoYMin = d.autoYMax = false;
  d.xMin = x0;
  d.xMax = x1;
  d.yMin = y0;
  d.yMax = y1;
}

inline void press(QWidget& w, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF p(x, y);
  QMouseEvent event(QEvent::MouseButtonPress, p, p, p, button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &event);
}

// Renders the widget at the given size into an image, as a paint would.
inline QImage renderAt(QWidget& widget, int width, int height) {
  widget.resize(width, height);
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

inline std::string rgbText(QRgb rgb) { return QColor(rgb).name().toStdString(); }

// RGB of a pixel as "#rrggbb", so that failures print readable colours.
inline std::string pixel(const QImage& image, int x, int y) { return rgbText(image.pixel(x, y)); }

inline std::string rgb(int r, int g, int b) { return rgbText(qRgb(r, g, b)); }

inline std::string rgb(const QColor& c) { return rgbText(c.rgb()); }

// Number of pixels of exactly this colour inside the rectangle.
inline int countColour(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++n;
  return n;
}

// Number of pixels darker than the given grey level (text, ticks, axes).
inline int countDark(const QImage& image, const QRect& area, int below = 100) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < below) ++n;
  return n;
}

// Number of text blocks in a band: runs of columns holding dark pixels,
// where a gap narrower than minGap columns (between glyphs) joins two runs.
inline int darkColumnRuns(const QImage& image, const QRect& area, int minGap = 4, int below = 100) {
  int runs = 0;
  int gap = minGap;
  const QRect r = area.intersected(image.rect());
  for (int x = r.left(); x <= r.right(); ++x) {
    if (countDark(image, QRect(x, r.top(), 1, r.height()), below) > 0) {
      if (gap >= minGap) ++runs;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return runs;
}

inline void savePng(const QImage& image, const char* name) {
  image.save(QString::fromUtf8(VIEWS_TEST_OUTPUT_DIR) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace views_test

#endif
