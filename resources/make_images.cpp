// Draws the two images installed beside the program:
//   banner.png  the header banner of the main window (1000 x 160). Its outer
//               columns are solid edge colours, which the window stretches to its
//               own edges; keep them solid when changing the picture.
//   about.png   the program icon (256 x 256): a hue wheel with a gamut triangle.
// Usage: gamutry_make_images OUTPUT_DIR
// The PNGs in this folder were made by this program; rebuild them with the
// build target "gamutry_images" after changing it.

#include <QConicalGradient>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

const QColor leftEdge(24, 38, 92);    // deep ink blue
const QColor rightEdge(214, 84, 24);  // warm orange
const int edgeWidth = 12;             // solid columns at either end

// Hexagon of the six device primaries around a centre, as a gamut outline.
QPolygonF gamutOutline(QPointF centre, double radius) {
  QPolygonF polygon;
  for (int i = 0; i < 6; ++i) {
    const double angle = (i * 60.0 - 90.0) * M_PI / 180.0;
    const double r = (i % 2 == 0) ? radius : radius * 0.82;  // a real gamut is not regular
    polygon << QPointF(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
  }
  return polygon;
}

QImage drawBanner() {
  const int width = 1000;
  const int height = 160;
  QImage image(width, height, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient background(edgeWidth, 0, width - edgeWidth, 0);
  background.setColorAt(0.0, leftEdge);
  background.setColorAt(0.55, QColor(92, 40, 110));
  background.setColorAt(1.0, rightEdge);
  painter.fillRect(image.rect(), background);
  painter.fillRect(0, 0, edgeWidth, height, leftEdge);
  painter.fillRect(width - edgeWidth, 0, edgeWidth, height, rightEdge);

  // A hue wheel with a gamut outline on the right half.
  const QPointF centre(800, 80);
  QConicalGradient hues(centre, 0);
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 255));
  painter.setPen(Qt::NoPen);
  painter.setBrush(hues);
  painter.drawEllipse(centre, 62, 62);
  QRadialGradient fade(centre, 62);
  fade.setColorAt(0.0, QColor(255, 255, 255, 230));
  fade.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.setBrush(fade);
  painter.drawEllipse(centre, 62, 62);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(30, 30, 30, 200), 3));
  painter.drawPolygon(gamutOutline(centre, 48));

  // The name and a subtitle.
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(64);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(255, 255, 255));
  painter.drawText(QRect(48, 14, 620, 84), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Gamutry"));
  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(24);
  painter.setFont(subtitle);
  painter.setPen(QColor(235, 235, 245));
  painter.drawText(QRect(52, 98, 620, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ICC output profile inspector"));
  return image;
}

QImage drawIcon() {
  const int size = 256;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath tile;
  tile.addRoundedRect(QRectF(8, 8, size - 16, size - 16), 44, 44);
  QLinearGradient tileFill(0, 0, size, size);
  tileFill.setColorAt(0.0, leftEdge);
  tileFill.setColorAt(1.0, QColor(60, 30, 90));
  painter.fillPath(tile, tileFill);

  const QPointF centre(size / 2.0, size / 2.0);
  QConicalGradient hues(centre, 0);
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 255));
  painter.setPen(Qt::NoPen);
  painter.setBrush(hues);
  painter.drawEllipse(centre, 96, 96);
  QRadialGradient fade(centre, 96);
  fade.setColorAt(0.0, QColor(255, 255, 255, 255));
  fade.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.setBrush(fade);
  painter.drawEllipse(centre, 96, 96);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(20, 20, 20), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolygon(gamutOutline(centre, 74));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  // Text needs a GUI application; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.exists() && !QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  if (!drawBanner().save(dir.filePath(QStringLiteral("banner.png")), "PNG") ||
      !drawIcon().save(dir.filePath(QStringLiteral("about.png")), "PNG")) {
    std::fprintf(stderr, "cannot write the images to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
