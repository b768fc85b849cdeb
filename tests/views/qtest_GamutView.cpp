// The gamut view offscreen: a picture of the right size with the solid in
// its colours, L* up, +a* to the right and +b* away from the viewer; a
// wireframe that shows where it lies outside the solid and only faintly
// where inside; turning by a drag, zooming by the wheel, and the reset.

#include "LabToSrgb.h"
#include "GamutView.h"
#include "MeshShapes.h"

#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// L* 20..90, a* -40..40, b* -30..50, each corner in its own colour.
const Point3 LOW = {20, -40, -30}, HIGH = {90, 40, 50};

void setBox(GamutView& view) {
  const TriangleMesh box = meshshapes::box(LOW, HIGH);
  view.setSolid(box, displayColors(box.vertices), QStringLiteral("box.icc"));
}

int lightness(QRgb c) { return qGray(c); }

// Pixels that differ from the background by more than `by` on some channel.
int painted(const QImage& image, int by = 24) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (std::abs(qRed(c) - 128) > by || std::abs(qGreen(c) - 128) > by ||
          std::abs(qBlue(c) - 128) > by)
        ++n;
    }
  return n;
}

// The first pixel along a line of the picture that is coloured (the solid:
// the background, grid, axes and labels are gray).
QRgb firstSolid(const QImage& image, QPoint from, QPoint step) {
  for (QPoint p = from; image.rect().contains(p); p += step) {
    const QRgb c = image.pixel(p);
    if (std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 30)
      return c;
  }
  return 0;
}

// Pixels that differ by more than `by` on some channel, the legend's lines
// at the bottom left out.
int changed(const QImage& a, const QImage& b, int by) {
  int n = 0;
  for (int y = 0; y < a.height() - 50; ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q))}) > by)
        ++n;
    }
  return n;
}

}  // namespace

class GamutViewTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureOfTheSolid();
  void orientation();
  void wireframeOutsideAndInside();
  void dragTurnsWheelZoomsResetRestores();
};

void GamutViewTest::pictureOfTheSolid() {
  GamutView view;
  const QImage empty = view.picture(QSize(320, 240));
  QCOMPARE(empty.size(), QSize(320, 240));
  QCOMPARE(view.message(), QString());
  setBox(view);
  QVERIFY(view.hasSolid());
  const QImage image = view.picture(QSize(320, 240));
  QCOMPARE(image.size(), QSize(320, 240));
  // The solid covers a good part of the picture, in many colours.
  QVERIFY2(painted(image) > 320 * 240 / 10, qPrintable(QString::number(painted(image))));
  QSet<QRgb> colours;
  for (int y = 0; y < 240; y += 3)
    for (int x = 0; x < 320; x += 3) colours.insert(image.pixel(x, y));
  QVERIFY(colours.size() > 200);
  // On a screen of two device pixels a pixel: twice the pixels, the same
  // picture.
  const QImage sharp = view.picture(QSize(320, 240), 2, 2.0);
  QCOMPARE(sharp.size(), QSize(640, 480));
  QCOMPARE(sharp.devicePixelRatio(), 2.0);
  QVERIFY(painted(sharp) > 3 * painted(image));
  QVERIFY(painted(sharp) < 5 * painted(image));
  if (qEnvironmentVariableIsSet("GAMUTRY_SAVE_PICTURES")) sharp.save("gamutview-ratio2.png");
  view.clearSolid();
  QVERIFY(!view.hasSolid());
  QVERIFY(painted(view.picture(QSize(320, 240))) < painted(image) / 4);
}

// Seen from the front (+a* right, L* up): the top is light, the bottom
// dark, the right red, the left green. Seen from above: +b* (yellow) at
// the top of the picture, -b* (blue) at the bottom.
void GamutViewTest::orientation() {
  GamutView view;
  setBox(view);
  view.setView(0, 0, 1);
  QImage front = view.picture(QSize(300, 300));
  const QRgb top = firstSolid(front, QPoint(160, 0), QPoint(0, 1));
  const QRgb bottom = firstSolid(front, QPoint(160, 299), QPoint(0, -1));
  QVERIFY2(lightness(top) > lightness(bottom) + 80,
           qPrintable(QColor(top).name() + " " + QColor(bottom).name()));
  const QRgb right = firstSolid(front, QPoint(299, 150), QPoint(-1, 0));
  const QRgb left = firstSolid(front, QPoint(0, 150), QPoint(1, 0));
  QVERIFY2(qRed(right) > qGreen(right) && qGreen(left) > qRed(left),
           qPrintable(QColor(right).name() + " " + QColor(left).name()));

  view.setView(0, 90, 1);
  const QImage above = view.picture(QSize(300, 300));
  const QRgb far = firstSolid(above, QPoint(150, 0), QPoint(0, 1));
  const QRgb near = firstSolid(above, QPoint(150, 299), QPoint(0, -1));
  QVERIFY2(qBlue(far) < qRed(far) && qBlue(near) > qRed(near),
           qPrintable(QColor(far).name() + " " + QColor(near).name()));
}

// A wireframe of a larger box shows clearly; one of a smaller box, inside
// the solid, only faintly (a fifth of the way from the solid's colours to
// the lines'; darker only where its lines crowd, at the poles).
void GamutViewTest::wireframeOutsideAndInside() {
  GamutView view;
  setBox(view);
  const QImage plain = view.picture(QSize(300, 300));
  view.setWireframe(meshshapes::box({10, -60, -50}, {98, 60, 70}), QStringLiteral("big.icc"));
  QVERIFY(view.hasWireframe());
  const int outside = changed(plain, view.picture(QSize(300, 300)), 60);
  QVERIFY2(outside > 1000, qPrintable(QString::number(outside)));
  view.setWireframe(meshshapes::box({30, -20, -10}, {80, 20, 30}), QStringLiteral("small.icc"));
  const QImage inside = view.picture(QSize(300, 300));
  const int faint = changed(plain, inside, 60);
  QVERIFY2(faint < outside / 20 && changed(plain, inside, 8) > 500,
           qPrintable(QString::number(faint)));
  view.clearWireframe();
  QVERIFY(!view.hasWireframe());
  QCOMPARE(view.picture(QSize(300, 300)), plain);
  QCOMPARE(view.picture(QSize(300, 300)).size(), QSize(300, 300));
}

void GamutViewTest::dragTurnsWheelZoomsResetRestores() {
  GamutView view;
  setBox(view);
  view.resize(320, 260);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QImage first = view.grab().toImage();
  QCOMPARE(first.size(), QSize(320, 260));

  const QPoint from(100, 100);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(&view, from + QPoint(40, 0));
  QTest::mouseMove(&view, from + QPoint(60, -20));
  // Half a degree a pixel; while the button is down, frames of one sample
  // a pixel.
  QCOMPARE(view.yaw(), GamutView::DEFAULT_YAW + 30);
  QCOMPARE(view.pitch(), GamutView::DEFAULT_PITCH - 10);
  QCOMPARE(view.grab().toImage(), view.picture(view.size(), 1));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, -20));
  const QImage turned = view.grab().toImage();
  QCOMPARE(turned, view.picture(view.size()));
  QVERIFY(turned != first);
  // Moving without the button turns nothing.
  QTest::mouseMove(&view, QPoint(10, 10));
  QCOMPARE(view.yaw(), GamutView::DEFAULT_YAW + 30);

  QWheelEvent wheel(QPointF(160, 130), view.mapToGlobal(QPointF(160, 130)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view, &wheel);
  QCOMPARE(view.zoom(), std::pow(2.0, 0.25));
  for (int i = 0; i < 40; ++i) QCoreApplication::sendEvent(&view, &wheel);
  QCOMPARE(view.zoom(), 6.0);

  // Keys: arrows turn by 5 degrees, minus zooms out, Home resets.
  QTest::keyClick(&view, Qt::Key_Left);
  QTest::keyClick(&view, Qt::Key_Down);
  QTest::keyClick(&view, Qt::Key_Minus);
  QCOMPARE(view.yaw(), GamutView::DEFAULT_YAW + 25);
  QCOMPARE(view.pitch(), GamutView::DEFAULT_PITCH - 5);
  QCOMPARE(view.zoom(), 6.0 / std::pow(2.0, 0.25));
  QTest::keyClick(&view, Qt::Key_Home);
  QCOMPARE(view.zoom(), GamutView::DEFAULT_ZOOM);
  QCOMPARE(view.grab().toImage(), first);
  view.setView(10, 10, 2);
  view.resetView();
  QCOMPARE(view.grab().toImage(), first);
  // Tilting stops at straight above.
  view.setView(0, 200, 1);
  QCOMPARE(view.pitch(), 90.0);
}

QTEST_MAIN(GamutViewTest)
#include "qtest_GamutView.moc"
