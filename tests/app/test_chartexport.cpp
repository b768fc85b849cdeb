// Charts leaving the window, offscreen: every chart of every tab saved as
// PNG (the chart's size) and SVG (well-formed XML naming the chart and its
// curves), its CSV read back to the very numbers the chart plots; Ctrl+C on
// a chart and on the General tab, File, Export chart… on the current tab;
// and a picture of a chart's context menu (build/screenshots/).

#include "ChartExport.h"
#include "Diagram.h"
#include "GamutTab.h"
#include "ProfileInfoForm.h"
#include "TagsTab.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <map>

namespace {

// Opens the press profile in a ProfileInfoForm and drives its charts through ChartExport.
// forEveryChart walks the tabs, selecting on the Tags tab the first tag drawn as a chart, and
// hands each visible chart's exporter to a check. The checks compare what the exporter writes
// against the chart itself: the PNG size, the SVG title and desc, and the CSV numbers, which
// csvFields and readCsv parse back and which are set against plotted. initTestCase points
// QSettings at a temporary directory before any window exists. cleanup resets the two static hooks
// and deletes the remaining windows, so each test starts with the real dialog and warning paths
// unless it sets them itself.
const QString PRESS = QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-cmyk.icc");

// Looks the tab widget up by object name on every call.
QTabWidget* tabs(ProfileInfoForm& w) {
  return w.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
}

// Fields of one CSV line (quotes as the export writes them).
QStringList csvFields(const QString& line) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one literal quote and the second one is skipped,
      // so "a ""b"", c" yields a "b", c.
      if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it, so it is appended after the loop; an empty line gives
  // one empty field.
  fields << field;
  return fields;
}

// The CSV read back: per curve name, its points.
std::map<QString, std::vector<std::vector<double>>> readCsv(const QString& text, int columns) {
  std::map<QString, std::vector<std::vector<double>>> curves;
  QStringList lines = text.split(QLatin1Char('\n'));
  // Text ending in a newline splits into a trailing empty line, which is dropped so that it is not
  // parsed as a row.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return curves;
  lines.removeFirst();  // header
  for (const QString& line : lines) {
    const QStringList f = csvFields(line);
    // Each row must hold the curve name plus one field per column. Any row that is short, long or
    // not numeric empties the whole result, so a bad export fails the later size comparison
    // instead of being partly read.
    if (f.size() != columns + 1) return {};
    std::vector<double> p;
    for (int i = 1; i < f.size(); ++i) {
      bool ok = false;
      p.push_back(f[i].toDouble(&ok));
      if (!ok) return {};
    }
    // Rows with the same name gather under one key in file order; the map keys come out sorted by
    // name, not in export order.
    curves[f[0]].push_back(p);
  }
  return curves;
}

// What the chart itself plots: a Diagram's finite points of its shown
// lists, or the gamut's surface vertices.
std::vector<std::vector<double>> plotted(ProfileInfoForm& w, const ChartExport& e) {
  std::vector<std::vector<double>> all;
  // A Diagram contributes the x and y of the points in its shown lists and skips non-finite ones.
  // Any other chart is read as the gamut view, whose points are the three coordinates of the gamut
  // tab's surface mesh vertices.
  if (auto* d = qobject_cast<Diagram*>(e.chart())) {
    for (unsigned l = 0; l < d->numLists(); ++l) {
      if (!d->list(l).shown) continue;
      for (const DiagramPoint& p : d->points(l))
        if (std::isfinite(p.x) && std::isfinite(p.y)) all.push_back({p.x, p.y});
    }
  } else {
    for (const Point3& p : w.gamutTab().surface().mesh.vertices) all.push_back({p[0], p[1], p[2]});
  }
  // Sorting lets this be compared with the pooled CSV points whatever the curve order.
  std::sort(all.begin(), all.end());
  return all;
}

// Shows each tab (the Tags tab with its first tag that is drawn) and hands
// over the charts it holds.
template <class Check>
void forEveryChart(ProfileInfoForm& w, const Check& check) {
  for (int i = 0; i < tabs(w)->count(); ++i) {
    tabs(w)->setCurrentIndex(i);
    QWidget* page = tabs(w)->currentWidget();
    if (page == w.tagsTab().page()) {
      // tagsTab() is used here through a const reference; select changes which tag the tab shows.
      auto& tags = const_cast<TagsTab&>(w.tagsTab());
      for (int row = 0; row < int(tags.inventory().entries().size()); ++row) {
        tags.select(row);
        // Stops at the first row whose detail is a chart; if no row is, the last row stays
        // selected.
        if (tags.detail() == TagsTab::Detail::Chart) break;
      }
    }
    // Lets the tab switch and the tag selection take effect before chart visibility is tested.
    QCoreApplication::processEvents();
    // Charts on the page that are not visible after the switch are skipped.
    for (ChartExport* e : ChartExport::under(page))
      if (e->chart()->isVisible()) check(e);
  }
}

}  // namespace

class ChartExportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void everyChartSavesAndCopies();
  void csvQuotesNames();
  void copyKeysAndGeneralText();
  void fileMenuExportsTheCurrentChart();
  void unwritableFileWarns();
  void contextMenuScreenshot();

 private:
  // settingsDir_ holds the redirected QSettings user files, and out_ receives the PNG and SVG
  // exports of the whole run.
  QTemporaryDir settingsDir_, out_;
};

void ChartExportTest::initTestCase() {
  QVERIFY(settingsDir_.isValid() && out_.isValid());
  // Native and INI user-scope settings both go to the temporary directory, so the tests neither
  // read nor write the user's real settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void ChartExportTest::cleanup() {
  // The hooks are static, so a lambda that captures a finished test's locals would otherwise
  // remain in place for the next test.
  ChartExport::saveDialogHook = nullptr;
  ChartExport::warningHook = nullptr;
  const QList<ProfileInfoForm*> windows = ProfileInfoForm::windowList();
  // Deletes every window that ProfileInfoForm::windowList still reports, so none carries over into
  // the next test.
  qDeleteAll(windows);
}

void ChartExportTest::everyChartSavesAndCopies() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(PRESS);
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QStringList seen;
  forEveryChart(w, [&](ChartExport* e) {
    seen << e->name();
    const ChartData data = e->data();
    QVERIFY2(!data.series.empty(), qPrintable(e->name()));

    const QString png = out_.filePath(e->name() + QStringLiteral(".png"));
    QVERIFY(e->savePng(png));
    // The PNG must have the chart widget's size in pixels; a 600 by 400 chart gives a 600 by 400
    // image.
    QCOMPARE(QImage(png).size(), e->chart()->size());

    const QString svg = out_.filePath(e->name() + QStringLiteral(".svg"));
    QVERIFY(e->saveSvg(svg));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString title, desc;
    int elements = 0;
    // Visits every start element, counting them and keeping the text of title and desc; if either
    // appears more than once, the last one wins.
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      ++elements;
      if (xml.name() == QLatin1String("title")) title = xml.readElementText();
      if (xml.name() == QLatin1String("desc")) desc = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(e->name() + QStringLiteral(": ") + xml.errorString()));
    // Requires more than three start elements, so a file holding little more than its root, title
    // and desc fails.
    QVERIFY(elements > 3);
    QCOMPARE(title, data.title);
    // The SVG title equals data.title, and data.title must begin with the exporter's own title.
    QVERIFY(title.startsWith(e->title()));
    for (const ChartSeries& s : data.series) QVERIFY2(desc.contains(s.name), qPrintable(s.name));

    // The CSV holds exactly the numbers plotted, curve by curve.
    const auto curves = readCsv(e->csv(), int(data.columns.size()));
    // Equal counts also catch two series with the same name, which readCsv would merge under one
    // key, and an empty map from a malformed row.
    QCOMPARE(curves.size(), data.series.size());
    std::vector<std::vector<double>> back;
    for (const ChartSeries& s : data.series) {
      QVERIFY(curves.count(s.name));
      QCOMPARE(curves.at(s.name).size(), s.points.size());
      for (const auto& p : curves.at(s.name)) back.push_back(p);
    }
    // Each curve's row count is checked, and the points of all curves are then pooled and sorted
    // to compare with plotted as one sorted list.
    std::sort(back.begin(), back.end());
    std::vector<std::vector<double>> all = plotted(w, *e);
    // The histogram's fill strokes (list 0) are drawing, not data.
    if (e->name() == QLatin1String("accuracy-histogram")) {
      // Only list 1 is compared here, read without plotted's filters for shown lists and finite
      // points.
      all.clear();
      auto* d = qobject_cast<Diagram*>(e->chart());
      for (const DiagramPoint& p : d->points(1)) all.push_back({p.x, p.y});
      std::sort(all.begin(), all.end());
    }
    // Exact double equality: the CSV text must carry each plotted number back to the very same
    // value.
    QVERIFY2(back == all, qPrintable(e->name()));
  });
  seen.sort();
  // Seven names, so every chart the form shows for this profile must have been reached, including
  // the Tags tab's curve.
  QCOMPARE(seen,
           QStringList({"accuracy-gray-balance", "accuracy-histogram", "gamut", "gamut-mapping",
                        "gray-separation", "tag-curve", "tone-value-increase"}));
}

void ChartExportTest::csvQuotesNames() {
  // A column name containing a comma and a series name containing quotes and a comma exercise the
  // quoting; 1e-300 and 1/3 check that numbers pass through text without losing digits.
  ChartData d{QStringLiteral("t"), {QStringLiteral("x, in %"), QStringLiteral("y")}, {}};
  d.series.push_back({QStringLiteral("a \"b\", c"), {{0.1, 1e-300}, {-2.5, 1.0 / 3.0}}});
  const QString text = ChartExport::csv(d);
  // Only the header is compared here: the column name with a comma is quoted, and the plain names
  // are not.
  QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("curve,\"x, in %\",y"));
  const auto curves = readCsv(text, 2);
  QCOMPARE(curves.size(), size_t(1));
  QCOMPARE(curves.begin()->first, d.series[0].name);
  QVERIFY(curves.begin()->second == d.series[0].points);
}

void ChartExportTest::copyKeysAndGeneralText() {
  ProfileInfoForm w;
  w.show();
  w.setProfile(PRESS);
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  tabs(w)->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("tabTVI")));
  auto* chart = w.findChild<Diagram*>(QStringLiteral("diagramTVI"));
  // Clearing first means that a Ctrl+C which writes nothing cannot pass on text left over in the
  // clipboard.
  QApplication::clipboard()->clear();
  chart->setFocus();
  QTest::keyClick(chart, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), ChartExport::of(chart)->csv());
  // The TVI export's header names both columns %, and its first row is the Cyan curve at 0.
  QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("curve,%,%\nCyan,0,")));

  tabs(w)->setCurrentIndex(0);
  QWidget* general = tabs(w)->currentWidget();
  // Ctrl+C on the General page copies the form's general text, one tab-separated label and value
  // per line.
  general->setFocus();
  QTest::keyClick(general, Qt::Key_C, Qt::ControlModifier);
  const QString text = QApplication::clipboard()->text();
  QCOMPARE(text, w.generalText());
  QVERIFY2(text.contains(QStringLiteral("Device space\tCMYK\n")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("Internal name\t")));
}

void ChartExportTest::fileMenuExportsTheCurrentChart() {
  ProfileInfoForm w;
  w.show();
  w.setProfile(PRESS);
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* action = w.findChild<QAction*>(QStringLiteral("fileExportChartAction"));
  tabs(w)->setCurrentIndex(0);
  QVERIFY(!action->isEnabled());  // General: no chart
  tabs(w)->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("tabGray")));
  QVERIFY(action->isEnabled());
  QString suggested;
  const QString path = out_.filePath(QStringLiteral("exported"));
  // Replaces the save dialog: it records the suggested start path and answers with an .svg name,
  // so the written format follows the extension returned.
  ChartExport::saveDialogHook = [&](QWidget*, const QString&, const QString& start,
                                    const QString&) {
    suggested = start;
    return path + QStringLiteral(".svg");
  };
  action->trigger();
  // The suggested name joins the profile's base name and the chart's name, with .png as its
  // extension.
  QVERIFY(suggested.endsWith(QStringLiteral("press-cmyk-gray-separation.png")));
  QFile svg(path + QStringLiteral(".svg"));
  QVERIFY(svg.open(QIODevice::ReadOnly));
  QVERIFY(svg.readAll().contains("<title>Gray separation</title>"));
}

void ChartExportTest::unwritableFileWarns() {
  ProfileInfoForm w;
  w.show();
  w.setProfile(PRESS);
  tabs(w)->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("tabTVI")));
  QStringList warnings;
  // Warnings are collected instead of shown; exportChart must fail, warn exactly once and name the
  // path it could not write.
  ChartExport::warningHook = [&](const QString&, const QString& text) { warnings << text; };
  ChartExport::saveDialogHook = [](QWidget*, const QString&, const QString&, const QString&) {
    return QStringLiteral("/nonexistent-dir/chart.png");
  };
  QVERIFY(!w.currentChart()->exportChart());
  QCOMPARE(warnings.size(), 1);
  QVERIFY(warnings[0].contains(QStringLiteral("/nonexistent-dir/chart.png")));
}

void ChartExportTest::contextMenuScreenshot() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(PRESS);
  tabs(w)->setCurrentWidget(w.findChild<QWidget*>(QStringLiteral("tabTVI")));
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* chart = w.findChild<Diagram*>(QStringLiteral("diagramTVI"));
  // A point inside the chart, halfway across and a third of the way down.
  const QPoint at(chart->width() / 2, chart->height() / 3);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
  QApplication::sendEvent(chart, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(menu);
  // Four actions, with Save as PNG… first and Copy data as CSV last.
  QCOMPARE(menu->actions().size(), 4);
  QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Save as PNG\u2026"));
  QCOMPARE(menu->actions()[3]->text(), QStringLiteral("Copy data as CSV"));
  // The window with the menu where it opened.
  QImage shot = w.grab().toImage();
  {
    // The menu is its own top-level widget, so its grab is painted onto the window's grab at its
    // position mapped into window coordinates. The painter's scope ends before the image is saved.
    QPainter p(&shot);
    p.drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
  }
  // mkpath also succeeds when the directory already exists.
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  QVERIFY(shot.save(QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/chart-context-menu.png")));
  menu->close();
}

// Creates the QApplication the widgets need, then runs each private slot in turn with cleanup
// after each.
QTEST_MAIN(ChartExportTest)
#include "test_chartexport.moc"
