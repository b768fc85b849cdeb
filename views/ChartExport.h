#ifndef GAMUTRY_VIEWS_CHARTEXPORT_H
#define GAMUTRY_VIEWS_CHARTEXPORT_H

// Charts that leave the program: any chart widget (a Diagram, the gamut
// view) saved as a PNG image at its size on screen or as an SVG drawing
// (QSvgGenerator; the title of its data, such as "Gamut mapping at hue 250",
// and the names of its curves in the drawing's title and description), and its numbers copied to the clipboard
// as CSV. attach() gives a chart a context menu with the three ("Save as
// PNG…", "Save as SVG…", "Copy data as CSV") and Ctrl+C (the standard Copy
// keys) while it has focus; the window's File, "Export chart…" calls
// exportChart() on the current tab's chart.
//
// CSV: a header line, then one line a point: the curve's name, then its
// numbers, in the shortest form that reads back to the same double (so the
// file round-trips the plotted values). Fields with a comma, a quote or a
// line break are quoted, quotes doubled. Non-finite points (gaps in a
// polyline) are left out.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Diagram;
class QMenu;
class QWidget;

// One curve of a chart: its name and its points, `columns` numbers each.
struct ChartSeries {
  QString name;
  std::vector<std::vector<double>> points;
};

// What a chart shows: its title, the names of the point columns (after the
// curve's name), and its curves.
struct ChartData {
  QString title;
  QStringList columns;
  std::vector<ChartSeries> series;
};

class ChartExport : public QObject {
  Q_OBJECT

 public:
  using DataSource = std::function<ChartData()>;

  // Gives `chart` the context menu and Ctrl+C (see above); `name` is the
  // chart's file name part ("tone-value-increase") and `title` its caption.
  // The export object is a child of the chart and lives as long as it.
  static ChartExport* attach(QWidget* chart, const QString& name, const QString& title,
                             DataSource data);
  // The export object of a chart, or null.
  static ChartExport* of(const QWidget* chart);
  // Every export object under `root` (a window or a page), in creation order.
  static std::vector<ChartExport*> under(const QWidget* root);

  // The data of a Diagram: every shown list with points, named by `name`
  // (an empty name leaves the list out); columns from its axis captions.
  static ChartData diagramData(const Diagram& chart, const QString& title,
                               const std::function<QString(unsigned list)>& name);

  QWidget* chart() const { return chart_; }
  QString name() const { return name_; }
  QString title() const { return title_; }
  ChartData data() const { return data_ ? data_() : ChartData{title_, {}, {}}; }

  // The chart drawn at its size (logical pixels, one device pixel each).
  QImage image() const;
  bool savePng(const QString& path) const;
  bool saveSvg(const QString& path) const;
  // By the file name's extension (.svg, otherwise PNG).
  bool save(const QString& path) const;

  static QString csv(const ChartData& data);
  QString csv() const { return csv(data()); }
  void copyCsv() const;

  // Asks for a file (saveDialogHook, else the save dialog) and saves the
  // chart in the format its name or the chosen filter says; false when
  // cancelled or the file cannot be written (a warning then goes through
  // warningHook, else a message box).
  bool exportChart(const QString& suggestedBase = QString()) const;
  // The context menu as the chart shows it; the caller owns it.
  QMenu* contextMenu(QWidget* parent) const;

  // Replace the save dialog (parent, caption, start path, filter; returns
  // the path, empty for cancel) and the warning box, for tests.
  static std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
      saveDialogHook;
  static std::function<void(const QString& title, const QString& text)> warningHook;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChartExport(QWidget* chart, const QString& name, const QString& title, DataSource data);

  QPointer<QWidget> chart_;
  QString name_, title_;
  DataSource data_;
};

#endif
