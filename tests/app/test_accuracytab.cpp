// The Accuracy tab in the window, offscreen: it computes when it is first
// shown (and at once when a profile is loaded while it is shown), its figures
// are the analysis's, a click on a worst colour shows that colour's hue on
// the Gamut mapping tab, intents without a table of their own are greyed;
// and pictures of it for a person to look at (build/screenshots/).

#include "AccuracyAnalysis.h"
#include "AccuracyTab.h"
#include "Diagram.h"
#include "DiagramLAB.h"
#include "GamutMappingAnalysis.h"
#include "ProfileInfoForm.h"
#include "SpinLineEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QLatin1String(name));
}

const QString DEFAULT_CMYK = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
const QString PRESS = QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-cmyk.icc");
const QString RGB = QStringLiteral(GAMUTRY_SAMPLES_DIR "/printer-rgb.icc");

QTabWidget* tabs(ProfileInfoForm& w) { return child<QTabWidget>(&w, "tabWidget"); }
QWidget* page(ProfileInfoForm& w) { return child<QWidget>(&w, "tabAccuracy"); }
QString text(ProfileInfoForm& w, const char* label) { return child<QLabel>(&w, label)->text(); }

// The analysis of a file, computed here on a profile of its own.
AccuracyAnalysis analyse(const QString& path) {
  AccuracyAnalysis a;
  csICCProfile profile;
  FILE* f = std::fopen(path.toUtf8().constData(), "rb");
  if (!f) return a;
  const int status = profile.setProfile(f);
  std::fclose(f);
  const DeviceKind* device = DeviceKind::forSpace(profile.header().colorSpace());
  if (status == 0 && device) computeAccuracy(&profile, *device, &a, 1);
  return a;
}

QString de(double v) { return QString::number(v, 'f', 2); }

}  // namespace

class AccuracyTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void placedAfterGamutMapping();
  void computesWhenFirstShownNotOnEveryLoad();
  void figuresAreTheAnalysis();
  void clickingAWorstColourShowsItsHue();
  void intentsWithoutATableAreGreyed();
  void screenshots();

 private:
  QTemporaryDir settingsDir_;
};

void AccuracyTabTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  QVERIFY(QFileInfo::exists(PRESS));
}

void AccuracyTabTest::cleanup() {
  const QList<ProfileInfoForm*> windows = ProfileInfoForm::windowList();
  qDeleteAll(windows);
}

void AccuracyTabTest::placedAfterGamutMapping() {
  ProfileInfoForm w;
  QTabWidget* t = tabs(w);
  const int at = t->indexOf(page(w));
  QVERIFY(at > 0);
  QCOMPARE(t->tabText(at), QStringLiteral("Accuracy"));
  // Right after the Gamut tab where the window has one, else after Gamut mapping.
  QWidget* before = t->widget(at - 1);
  QVERIFY(before->objectName() == QLatin1String("tabGamut") ||
          before->objectName() == QLatin1String("tabMapping"));
}

void AccuracyTabTest::computesWhenFirstShownNotOnEveryLoad() {
  ProfileInfoForm w;
  w.show();
  const AccuracyTab& tab = w.accuracyTab();
  // Loads while another tab is shown compute nothing.
  w.setProfile(PRESS);
  w.setProfile(RGB);
  QCOMPARE(tab.computations(), 0u);
  QVERIFY(tab.isStale());
  QCOMPARE(text(w, "textLabelAccuracySamples"), QStringLiteral("-"));

  // Shown: one sweep, of the profile loaded last (RGB: the whole grid).
  tabs(w)->setCurrentWidget(page(w));
  QCOMPARE(tab.computations(), 1u);
  QVERIFY(!tab.isStale());
  QCOMPARE(text(w, "textLabelAccuracySamples"), QStringLiteral("1331"));
  // Going away and back, or choosing an intent, computes nothing again.
  tabs(w)->setCurrentIndex(0);
  tabs(w)->setCurrentWidget(page(w));
  auto* box = child<QComboBox>(&w, "comboBoxAccuracyIntent");
  box->setCurrentIndex(0);
  emit box->activated(0);
  QCOMPARE(tab.computations(), 1u);

  // A load while the tab is shown computes at once.
  w.setProfile(PRESS);
  QCOMPARE(tab.computations(), 2u);
  QCOMPARE(text(w, "textLabelAccuracySamples"),
           QString::number(qulonglong(analyse(PRESS).forIntent(0)->samples)));
  // A refused file changes nothing.
  ProfileInfoForm::messageHook = [](const QString&, const QString&) {};
  w.setProfile(QStringLiteral("/nonexistent.icc"));
  ProfileInfoForm::messageHook = nullptr;
  QCOMPARE(tab.computations(), 2u);
  QVERIFY(!tab.isStale());
}

void AccuracyTabTest::figuresAreTheAnalysis() {
  ProfileInfoForm w;
  w.show();
  w.setProfile(PRESS);
  tabs(w)->setCurrentWidget(page(w));
  const AccuracyAnalysis expected = analyse(PRESS);
  QCOMPARE(expected.intents.size(), size_t(3));
  auto* box = child<QComboBox>(&w, "comboBoxAccuracyIntent");
  auto* table = child<QTableWidget>(&w, "tableAccuracyWorst");
  auto* histogram = child<Diagram>(&w, "diagramAccuracyHistogram");
  auto* gray = child<Diagram>(&w, "diagramAccuracyGray");
  for (int intent = 0; intent < 3; ++intent) {
    box->setCurrentIndex(intent);
    emit box->activated(intent);
    const IntentAccuracy& r = *expected.forIntent(intent);
    QCOMPARE(text(w, "textLabelAccuracySamples"), QString::number(qulonglong(r.samples)));
    QCOMPARE(text(w, "textLabelAccuracyMean"), de(r.mean));
    QCOMPARE(text(w, "textLabelAccuracyMedian"), de(r.median));
    QCOMPARE(text(w, "textLabelAccuracyP95"), de(r.p95));
    QCOMPARE(text(w, "textLabelAccuracyMax"), de(r.max));
    QCOMPARE(text(w, "textLabelAccuracyInk"), QString::number(r.inkLimit, 'f', 1) + "% ");
    QCOMPARE(table->rowCount(), 10);
    for (int row = 0; row < 10; ++row)
      QCOMPARE(table->item(row, 0)->text(), de(r.worst[size_t(row)].dE));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("%1 %2 %3 %4")
                                            .arg(r.worst[0].device[0], 0, 'f', 0)
                                            .arg(r.worst[0].device[1], 0, 'f', 0)
                                            .arg(r.worst[0].device[2], 0, 'f', 0)
                                            .arg(r.worst[0].device[3], 0, 'f', 0));
    QVERIFY(!table->item(0, 1)->icon().isNull());
    // The histogram's bars hold every sample (percent), the gray balance every ramp step.
    const AccuracyHistogram h = accuracyHistogram(r.errors);
    QCOMPARE(histogram->points(1).size(), 2 * h.percent.size() + 2);
    double total = 0;
    for (size_t i = 1; i + 1 < histogram->points(1).size(); i += 2)
      total += histogram->points(1)[i].y;
    QVERIFY(std::fabs(total - 100.0) < 1e-6);
    QCOMPARE(histogram->xMax, h.axis.max);
    QCOMPARE(gray->points(0).size(), size_t(250));
    QCOMPARE(gray->points(0)[100].y, r.grayChroma[100]);
  }
}

void AccuracyTabTest::clickingAWorstColourShowsItsHue() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(PRESS);
  tabs(w)->setCurrentWidget(page(w));
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  auto* table = child<QTableWidget>(&w, "tableAccuracyWorst");
  const IntentAccuracy* r = w.accuracyTab().shown();
  QVERIFY(r);
  const int row = 3;
  const double hue = AccuracyTab::hueOf(r->worst[row].lab);
  const QRect cell = table->visualRect(table->model()->index(row, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());

  QCOMPARE(tabs(w)->currentWidget(), child<QWidget>(&w, "tabMapping"));
  QCOMPARE(child<SpinLineEdit>(&w, "lineEditMapHue")->text(), QString::number(hue, 'f', 1));
  // The slice was drawn at that hue.
  GamutMapping expected;
  QVERIFY(computeGamutMapping(const_cast<csICCProfileConverter*>(w.mapConverter()),
                              const_cast<csICCProfileConverter*>(w.tviConverter()), hue,
                              &expected));
  auto* map = child<DiagramLAB>(&w, "diagramMap");
  QCOMPARE(map->points(5).size(), size_t(expected.lightnessLines[5].samples));
  for (int s = 0; s < expected.lightnessLines[5].samples; ++s)
    QCOMPARE(map->points(5)[size_t(s)].x, expected.lightnessLines[5].chroma[s]);
}

void AccuracyTabTest::intentsWithoutATableAreGreyed() {
  const QString path = settingsDir_.path() + QStringLiteral("/b2a1.icc");
  const QString cmd =
      QStringLiteral(GAMUTRY_MKPROFILE " -o '%1' --space cmy --b2a 1 2> /dev/null").arg(path);
  QCOMPARE(std::system(cmd.toUtf8().constData()), 0);
  ProfileInfoForm w;
  w.show();
  auto* box = child<QComboBox>(&w, "comboBoxAccuracyIntent");
  box->setCurrentIndex(2);
  tabs(w)->setCurrentWidget(page(w));
  w.setProfile(path);
  QCOMPARE(w.windowTitle(), QStringLiteral("b2a1.icc \u2014 Gamutry"));
  auto* model = qobject_cast<QStandardItemModel*>(box->model());
  QVERIFY(model);
  QVERIFY(!model->item(0)->isEnabled());
  QVERIFY(model->item(1)->isEnabled());
  QVERIFY(!model->item(2)->isEnabled());
  // The box moved from the missing saturation table to the one there is.
  QCOMPARE(box->currentIndex(), 1);
  QCOMPARE(text(w, "textLabelAccuracySamples"), QStringLiteral("1331"));
  // No ink limit row for a device without black.
  QVERIFY(child<QLabel>(&w, "textLabelAccuracyInk")->isHidden());
}

// Pictures for a person to look at: the window's default size and a larger
// one, the Ghostscript press profile and the generator's sample, and the
// Gamut mapping tab after a click on a worst colour.
void AccuracyTabTest::screenshots() {
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/");
  const struct {
    QString path;
    const char* name;
    QSize size;
  } shots[] = {{DEFAULT_CMYK, "accuracy-default_cmyk.png", QSize(900, 700)},
               {DEFAULT_CMYK, "accuracy-default_cmyk-small.png", QSize()},
               {PRESS, "accuracy-press-cmyk.png", QSize(900, 700)},
               {RGB, "accuracy-printer-rgb.png", QSize(900, 700)}};
  for (const auto& s : shots) {
    if (!QFileInfo::exists(s.path)) continue;
    ProfileInfoForm w;
    if (s.size.isValid()) w.resize(s.size);
    w.show();
    w.setProfile(s.path);
    tabs(w)->setCurrentWidget(page(w));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(dir + QLatin1String(s.name)));
    if (s.path == DEFAULT_CMYK && s.size.isValid()) {
      auto* table = child<QTableWidget>(&w, "tableAccuracyWorst");
      const QRect cell = table->visualRect(table->model()->index(0, 0));
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
      QVERIFY(w.grab().save(dir + QStringLiteral("accuracy-worst-on-mapping.png")));
    }
  }
}

QTEST_MAIN(AccuracyTabTest)
#include "test_accuracytab.moc"
