/*
 * Attaches an export object to a chart widget as its child, named so that of() and under() can
 * find it, and filters the chart's events to offer a save and copy context menu and to handle the
 * Copy keys. Numbers come from the DataSource callback and become CSV text with quoted fields and
 * shortest round-trip numbers. Pictures are rendered from the widget itself, into a QImage for PNG
 * or a QSvgGenerator for SVG. Saving asks through saveDialogHook when it is set, else the file
 * dialog, and failures warn through warningHook, else a message box.
 */
#include "ChartExport.h"

#include "Diagram.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>

// Both hooks start empty, so the real file dialog and message box are used until a test sets them.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
    ChartExport::saveDialogHook;
std::function<void(const QString&, const QString&)> ChartExport::warningHook;

namespace {

// Every export object carries this object name, and of() and under() search by it.
const char* const EXPORT_NAME = "chartExport";

// The text is returned unchanged unless it holds a comma, a quote, a CR or an LF. For example,
// `dark, 5%` becomes `"dark, 5%"` and `say "hi"` becomes `"say ""hi"""`.
QString csvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The shortest text that reads back as the same double, in the C locale.
QString csvNumber(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// When warningHook is set, only the hook gets the title and text and no box opens. Plain text
// format shows a path containing markup characters literally.
void warn(QWidget* parent, const QString& title, const QString& text) {
  if (ChartExport::warningHook) {
    ChartExport::warningHook(title, text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

// Parenting to the chart makes Qt delete this object together with the chart.
ChartExport::ChartExport(QWidget* chart, const QString& name, const QString& title, DataSource data)
    : QObject(chart), chart_(chart), name_(name), title_(title), data_(std::move(data)) {
  setObjectName(QLatin1String(EXPORT_NAME));
}

ChartExport* ChartExport::attach(QWidget* chart, const QString& name, const QString& title,
                                 DataSource data) {
  auto* e = new ChartExport(chart, name, title, std::move(data));
  // The filter lets eventFilter see the chart's context-menu and key events before the chart
  // handles them.
  chart->installEventFilter(e);
  // Ctrl+C needs the focus: a click gives it.
  if (chart->focusPolicy() == Qt::NoFocus) chart->setFocusPolicy(Qt::ClickFocus);
  // DefaultContextMenu makes the chart receive the QContextMenuEvent that eventFilter intercepts.
  chart->setContextMenuPolicy(Qt::DefaultContextMenu);
  return e;
}

// Only direct children are searched, so a chart never reports the export object of a chart nested
// inside it.
ChartExport* ChartExport::of(const QWidget* chart) {
  return chart ? chart->findChild<ChartExport*>(QLatin1String(EXPORT_NAME),
                                                Qt::FindDirectChildrenOnly)
               : nullptr;
}

// findChildren searches recursively, so charts at any depth under `root` are found.
std::vector<ChartExport*> ChartExport::under(const QWidget* root) {
  std::vector<ChartExport*> all;
  if (!root) return all;
  for (ChartExport* e : root->findChildren<ChartExport*>(QLatin1String(EXPORT_NAME)))
    all.push_back(e);
  return all;
}

// Hidden lists, empty lists and lists whose name comes back empty are skipped. Without `name`,
// lists are called by index plus one, so shown lists 0 and 2 become "Curve 1" and "Curve 3".
// Non-finite points are dropped, so a list whose points are all non-finite still gives a series
// with no points.
ChartData ChartExport::diagramData(const Diagram& chart, const QString& title,
                                   const std::function<QString(unsigned)>& name) {
  ChartData d;
  d.title = title;
  d.columns = {chart.xLabel.isEmpty() ? QStringLiteral("x") : chart.xLabel,
               chart.yLabel.isEmpty() ? QStringLiteral("y") : chart.yLabel};
  for (unsigned l = 0; l < chart.numLists(); ++l) {
    const DiagramList& list = chart.list(l);
    if (!list.shown || list.points.empty()) continue;
    ChartSeries s;
    s.name = name ? name(l) : QStringLiteral("Curve %1").arg(l + 1);
    if (s.name.isEmpty()) continue;
    for (const DiagramPoint& p : list.points)
      if (std::isfinite(p.x) && std::isfinite(p.y)) s.points.push_back({p.x, p.y});
    d.series.push_back(std::move(s));
  }
  return d;
}

// chart_ becomes null once the widget is deleted. The background fill comes first so that areas
// the widget leaves unpainted get its background colour. A device pixel ratio of 1 gives one image
// pixel per logical pixel.
QImage ChartExport::image() const {
  if (!chart_) return QImage();
  QImage image(chart_->size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  image.fill(chart_->palette().color(chart_->backgroundRole()));
  QPainter painter(&image);
  chart_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

bool ChartExport::savePng(const QString& path) const {
  const QImage picture = image();
  return !picture.isNull() && picture.save(path, "PNG");
}

// Success needs both a clean painter.end() and a non-empty file on disk. With data title "T" and
// series A and B, the description reads "T: A; B".
bool ChartExport::saveSvg(const QString& path) const {
  if (!chart_) return false;
  const ChartData d = data();
  const QString title = d.title.isEmpty() ? title_ : d.title;
  QStringList names;
  for (const ChartSeries& s : d.series) names << s.name;
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(chart_->size());
  svg.setViewBox(QRect(QPoint(), chart_->size()));
  svg.setResolution(96);  // CSS pixels: a viewer shows the chart at its size on screen
  svg.setTitle(title);
  svg.setDescription(
      names.isEmpty() ? title : title + QStringLiteral(": ") + names.join(QStringLiteral("; ")));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  painter.fillRect(QRect(QPoint(), chart_->size()),
                   chart_->palette().color(chart_->backgroundRole()));
  chart_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  return painter.end() && QFileInfo(path).size() > 0;
}

// The check ignores case, so "chart.SVG" is written as SVG; any other name, including one with no
// extension, is written as PNG.
bool ChartExport::save(const QString& path) const {
  return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? saveSvg(path) : savePng(path);
}

// The header is "curve" followed by the columns, then one row per point. For example, columns x
// and y with series "C" holding the point {1, 0.1} give "curve,x,y\nC,1,0.1\n".
QString ChartExport::csv(const ChartData& data) {
  QStringList header{QStringLiteral("curve")};
  for (const QString& c : data.columns) header << csvField(c);
  QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
  for (const ChartSeries& s : data.series) {
    const QString name = csvField(s.name);
    for (const std::vector<double>& p : s.points) {
      QString line = name;
      for (double v : p) line += QLatin1Char(',') + csvNumber(v);
      out += line + QLatin1Char('\n');
    }
  }
  return out;
}

void ChartExport::copyCsv() const { QApplication::clipboard()->setText(csv()); }

// The start path lies in the home directory: base "profile" with name "tone" gives
// profile-tone.png there. Only QFileDialog updates `filter`, so a hooked dialog path without a png
// or svg suffix gets ".png".
bool ChartExport::exportChart(const QString& suggestedBase) const {
  if (!chart_) return false;
  const QString png = tr("PNG image (*.png)"), svg = tr("SVG drawing (*.svg)");
  const QString start = QDir::home().filePath(
      (suggestedBase.isEmpty() ? QString() : suggestedBase + QLatin1Char('-')) + name_ +
      QStringLiteral(".png"));
  QString filter = png;
  QString path = saveDialogHook
                     ? saveDialogHook(chart_->window(), tr("Export chart"), start,
                                      png + QStringLiteral(";;") + svg)
                     : QFileDialog::getSaveFileName(chart_->window(), tr("Export chart"), start,
                                                    png + QStringLiteral(";;") + svg, &filter);
  if (path.isEmpty()) return false;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
    path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  if (save(path)) return true;
  warn(chart_->window(), tr("Export chart"),
       tr("The chart could not be written to %1.").arg(QDir::toNativeSeparators(path)));
  return false;
}

QMenu* ChartExport::contextMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("chartContextMenu"));
  const QString png = tr("PNG image (*.png)"), svg = tr("SVG drawing (*.svg)");
  // Each menu entry fixes its own format. The suffix is appended unless the path already ends with
  // it, ignoring case, so "x" becomes "x.png" while "x.PNG" is kept.
  auto saveAs = [this](const QString& filter, const QString& suffix) {
    const QString start = QDir::home().filePath(name_ + suffix);
    const QString path =
        saveDialogHook
            ? saveDialogHook(chart_->window(), tr("Export chart"), start, filter)
            : QFileDialog::getSaveFileName(chart_->window(), tr("Export chart"), start, filter);
    if (path.isEmpty()) return;
    const QString file = path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
    const bool ok = suffix == QLatin1String(".svg") ? saveSvg(file) : savePng(file);
    if (!ok)
      warn(chart_->window(), tr("Export chart"),
           tr("The chart could not be written to %1.").arg(QDir::toNativeSeparators(file)));
  };
  menu->addAction(tr("Save as PNG\u2026"), menu, [=] { saveAs(png, QStringLiteral(".png")); });
  menu->addAction(tr("Save as SVG\u2026"), menu, [=] { saveAs(svg, QStringLiteral(".svg")); });
  menu->addSeparator();
  QAction* copy = menu->addAction(tr("Copy data as CSV"), menu, [this] { copyCsv(); });
  // Labels the entry with the Copy keys; while the chart has focus, eventFilter handles those keys
  // itself.
  copy->setShortcut(QKeySequence::Copy);
  return menu;
}

// Only the chart's context-menu event and the Copy key press are consumed; every other event, and
// every other watched object, passes on.
bool ChartExport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == chart_) {
    if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      QMenu* menu = contextMenu(chart_);
      // contextMenu leaves the menu to its caller, so it deletes itself once it closes.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(e->globalPos());
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      copyCsv();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
