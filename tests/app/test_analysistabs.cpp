// The three analysis tabs in the window, offscreen: the hue spin across
// windows, the slots without a profile, and the charts and texts of model
// profiles with known answers.

#include "AnalysisModels.h"
#include "DiagramLAB.h"
#include "GamutMappingAnalysis.h"
#include "HueSpin.h"
#include "ProfileInfoForm.h"
#include "SpinLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace {

template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QLatin1String(name));
}

// The one timer of the hue spin, shared by every window.
const QTimer& spinTimer(const ProfileInfoForm* window) { return window->hueSpin().timer(); }

void tick(const ProfileInfoForm* window) {
  QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(&spinTimer(window)), "timeout"));
}

// Writes a model profile into the settings folder and loads it into the window.
bool loadModel(ProfileInfoForm& w, const QString& dir, const char* name,
               const testsupport::Bytes& bytes) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(name);
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  w.setProfile(path);
  return w.windowTitle() == QLatin1String(name) + QStringLiteral(" \u2014 Gamutry");
}

QColor listColor(Diagram* d, unsigned list) { return d->list(list).color; }

}  // namespace

class AnalysisTabsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void spinStepsEveryWindowAndWraps();
  void leavingTheTabStopsEveryTimer();
  void slotsWithoutProfileChangeNothing();
  void toneValueChart();
  void grayTextsAndChart();
  void graySeparationOfAnRgbProfile();
  void mappingChart();
  void screenshots();

 private:
  QTemporaryDir settingsDir_;
};

void AnalysisTabsTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  // "result 1" of a window that goes is checked; it needs debug output on.
  QLoggingCategory::setFilterRules(QStringLiteral("gamutry.window.debug=true"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void AnalysisTabsTest::cleanup() {
  const QList<ProfileInfoForm*> windows = ProfileInfoForm::windowList();
  qDeleteAll(windows);
  QVERIFY(ProfileInfoForm::windowList().isEmpty());
}

// Checking Spin in one window checks it in every window, gives them its hue
// and starts the one timer; each tick steps every window's hue by one
// degree, 359.0 on to 0.0.
void AnalysisTabsTest::spinStepsEveryWindowAndWraps() {
  auto* a = new ProfileInfoForm;
  auto* b = new ProfileInfoForm;
  auto* c = new ProfileInfoForm;
  for (ProfileInfoForm* w : {a, b, c})
    child<QTabWidget>(w, "tabWidget")->setCurrentWidget(child<QWidget>(w, "tabMapping"));
  QCOMPARE(&a->hueSpin(), &c->hueSpin());
  child<SpinLineEdit>(b, "lineEditMapHue")->setText(QStringLiteral("12"));
  child<SpinLineEdit>(a, "lineEditMapHue")->setText(QStringLiteral("358"));

  child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
  for (ProfileInfoForm* w : {a, b, c}) {
    QVERIFY(child<QCheckBox>(w, "checkBoxMapSpin")->isChecked());
    QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QStringLiteral("358"));
  }
  QVERIFY(a->hueSpin().isSpinning());
  QVERIFY(spinTimer(a).isActive());
  QCOMPARE(spinTimer(a).interval(), 100);
  // No window keeps a timer of its own.
  for (ProfileInfoForm* w : {a, b, c}) QVERIFY(w->findChildren<QTimer*>().isEmpty());

  const char* expected[] = {"359.0", "0.0", "1.0"};
  for (const char* text : expected) {
    tick(a);
    for (ProfileInfoForm* w : {a, b, c})
      QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QLatin1String(text));
  }
  // The window's own slot steps every window too.
  b->timerSpin();
  for (ProfileInfoForm* w : {a, b, c})
    QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QStringLiteral("2.0"));

  // Another window restarting the spin gives its hue to all, one timer still.
  child<QCheckBox>(b, "checkBoxMapSpin")->setChecked(false);
  QVERIFY(!spinTimer(a).isActive());
  QVERIFY(!child<QCheckBox>(a, "checkBoxMapSpin")->isChecked());
  child<SpinLineEdit>(b, "lineEditMapHue")->setText(QStringLiteral("90"));
  child<QCheckBox>(b, "checkBoxMapSpin")->setChecked(true);
  QVERIFY(spinTimer(b).isActive());
  for (ProfileInfoForm* w : {a, b, c})
    QCOMPARE(child<SpinLineEdit>(w, "lineEditMapHue")->text(), QStringLiteral("90"));

  // A hue text that is not a number is left alone by the ticks.
  child<SpinLineEdit>(c, "lineEditMapHue")->setText(QStringLiteral("abc"));
  tick(b);
  QCOMPARE(child<SpinLineEdit>(c, "lineEditMapHue")->text(), QStringLiteral("abc"));
  QCOMPARE(child<SpinLineEdit>(a, "lineEditMapHue")->text(), QStringLiteral("91.0"));

  // The window that started the spin goes: the others spin on.
  QTest::ignoreMessage(QtDebugMsg, "result 1");
  delete b;
  QVERIFY(spinTimer(a).isActive());
  tick(a);
  QCOMPARE(child<SpinLineEdit>(a, "lineEditMapHue")->text(), QStringLiteral("92.0"));
}

// Leaving the mapping tab in any window unchecks Spin everywhere and stops
// the timer, also when another window started it.
void AnalysisTabsTest::leavingTheTabStopsEveryTimer() {
  auto* a = new ProfileInfoForm;
  auto* b = new ProfileInfoForm;
  for (ProfileInfoForm* w : {a, b}) {
    w->show();
    child<QTabWidget>(w, "tabWidget")->setCurrentWidget(child<QWidget>(w, "tabMapping"));
  }
  child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
  QVERIFY(spinTimer(a).isActive());

  child<QTabWidget>(b, "tabWidget")->setCurrentWidget(child<QWidget>(b, "tabGeneral"));
  for (ProfileInfoForm* w : {a, b}) QVERIFY(!child<QCheckBox>(w, "checkBoxMapSpin")->isChecked());
  QVERIFY(!spinTimer(a).isActive());
  QVERIFY(!a->hueSpin().isSpinning());
  // Checking again starts afresh.
  child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(true);
  QVERIFY(spinTimer(a).isActive());
  child<QCheckBox>(a, "checkBoxMapSpin")->setChecked(false);
  QVERIFY(!spinTimer(a).isActive());
}

void AnalysisTabsTest::slotsWithoutProfileChangeNothing() {
  ProfileInfoForm w;
  auto* tac = child<QLabel>(&w, "textLabelTAC");
  const QString before = tac->text();
  w.updateTVI();
  w.grayIntentChange();
  w.updateTotalInkBlackMax();
  w.updateGray();
  w.mapIntentChange();
  w.updateMap();
  QCOMPARE(tac->text(), before);
  QCOMPARE(child<Diagram>(&w, "diagramTVI")->points(0).size(), size_t(0));
  QCOMPARE(child<Diagram>(&w, "diagramMap")->points(0).size(), size_t(0));
  QVERIFY(!QSettings().contains(QStringLiteral("/Quorvane/Gamutry/lastGrayIntent")));
}

// Print model: dot gain 20, 15, 12, 18 % at 50 %.
void AnalysisTabsTest::toneValueChart() {
  ProfileInfoForm w;
  QVERIFY(loadModel(w, settingsDir_.path(), "print.icc", analysistest::printProfile({})));
  auto* d = child<Diagram>(&w, "diagramTVI");
  QCOMPARE(d->numLists(), 4u);
  const QColor colors[4] = {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0),
                            QColor(0, 0, 0)};
  const double gain[4] = {20, 15, 12, 18}, factor[4] = {1.1, 1.0, 1.0, 1.0};
  for (unsigned k = 0; k < 4; ++k) {
    QCOMPARE(d->points(k).size(), size_t(51));
    QCOMPARE(listColor(d, k), colors[k]);
    QCOMPARE(d->list(k).dataStyle, 1);
    QCOMPARE(d->points(k)[10].x, 20.0);
    QCOMPARE(d->points(k)[0].y, 0.0);
    QCOMPARE(d->points(k)[50].y, 0.0);
    QVERIFY(std::fabs(d->points(k)[25].y - gain[k] * factor[k]) < 0.2 * factor[k]);
  }
  QCOMPARE(d->xLabel, QStringLiteral("%"));
  QCOMPARE(d->yStep, 2.0);
  QVERIFY(!d->autoXMax);
  QVERIFY(d->autoYMax);

  // Factor 2, applied with Return, doubles the curve at once; a text that is
  // no number keeps the factor last applied, never 0.
  const double at25 = d->points(1)[25].y;
  auto* corr2 = child<SpinLineEdit>(&w, "lineEditCorrTVIDev2");
  corr2->setText(QStringLiteral("2"));
  QTest::keyClick(corr2, Qt::Key_Return);
  QCOMPARE(corr2->text(), QStringLiteral("2.0"));
  QCOMPARE(d->points(1)[25].y, 2 * at25);
  corr2->setText(QStringLiteral("two"));
  w.updateTVI();
  QCOMPARE(d->points(1)[25].y, 2 * at25);
  // A hidden channel keeps its points (they still set the y range).
  child<QCheckBox>(&w, "checkBoxTVIDev3")->setChecked(false);
  QVERIFY(!d->list(2).shown);
  QCOMPARE(d->points(2).size(), size_t(51));
}

void AnalysisTabsTest::grayTextsAndChart() {
  ProfileInfoForm w;
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "print.icc", analysistest::printProfile({})));
  // 3 x 80 % + 60 % black; black starts at grid node 10 (L* 62.7).
  QCOMPARE(child<QLabel>(&w, "textLabelTAC")->text(), QStringLiteral("300.0% "));
  QCOMPARE(child<QLabel>(&w, "textLabelKMax")->text(), QStringLiteral("60.0% "));
  const QString kStart = child<QLabel>(&w, "textLabelKStart")->text();
  QVERIFY2(QRegularExpression(QStringLiteral("^6[12]\\.\\d L\\* / [23]\\d\\.\\d %C$"))
               .match(kStart)
               .hasMatch(),
           qPrintable(kStart));
  for (const char* name : {"textKMax", "textLabelKMax", "textKStart", "textLabelKStart"})
    QVERIFY(!child<QWidget>(&w, name)->isHidden());
  auto* d = child<Diagram>(&w, "diagramGray");
  QCOMPARE(d->numLists(), 4u);
  for (unsigned k = 0; k < 4; ++k) QCOMPARE(d->points(k).size(), size_t(250));
  QCOMPARE(listColor(d, 3), QColor(0, 0, 0));
  QCOMPARE(d->yMax, 100.0);
  QCOMPARE(d->points(0)[249].x, 100.0);
  QVERIFY(std::fabs(d->points(0)[0].y - 80.0) < 0.5);

  // The intent box is stored at once.
  auto* box = child<QComboBox>(&w, "comboBoxGrayIntent");
  box->setCurrentIndex(2);
  w.grayIntentChange();
  QCOMPARE(QSettings().value(QStringLiteral("/Quorvane/Gamutry/lastGrayIntent")).toInt(), 2);
}

// The slice model is an RGB device: reference line, 0..255 scale, no black rows.
void AnalysisTabsTest::graySeparationOfAnRgbProfile() {
  ProfileInfoForm w;
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "slice.icc", analysistest::sliceProfile(60)));
  auto* d = child<Diagram>(&w, "diagramGray");
  QCOMPARE(listColor(d, 0), QColor(255, 0, 0));
  QCOMPARE(listColor(d, 3), QColor(96, 96, 96));
  QCOMPARE(d->points(3).size(), size_t(2));
  QCOMPARE(d->points(3)[1].y, 255.0);
  QCOMPARE(d->points(0).size(), size_t(250));
  QCOMPARE(d->yMax, 255.0);
  QCOMPARE(d->yStep, 25.0);
  for (const char* name : {"textKMax", "textLabelKMax", "textKStart", "textLabelKStart"})
    QVERIFY(child<QWidget>(&w, name)->isHidden());
  // The device is the Lab codes: L* 100 on the gray axis is 65535 in channel 0, a*/b* neutral.
  QVERIFY(std::fabs(d->points(1)[249].y - 32896 / 65535.0 * 255) < 1.0);
}

void AnalysisTabsTest::mappingChart() {
  ProfileInfoForm w;
  QVERIFY(loadModel(w, settingsDir_.path(), "slice.icc", analysistest::sliceProfile(60)));
  auto* hue = child<SpinLineEdit>(&w, "lineEditMapHue");
  auto* d = child<DiagramLAB>(&w, "diagramMap");
  const struct {
    const char* text;
    int colorIndex;
  } cases[] = {{"30", 30}, {"359.6", 0}, {"-362", 358}, {"none", 0}};
  for (const auto& c : cases) {
    hue->setText(QLatin1String(c.text));
    w.updateMap();
    QCOMPARE(d->numLists(), 24u);
    QCOMPARE(d->view(), 3);
    for (unsigned k = 0; k < 11; ++k) QCOMPARE(d->points(k).size(), size_t(65));
    for (unsigned m = 11; m < 24; ++m) QCOMPARE(d->points(m).size(), size_t(55));
    QCOMPARE(listColor(d, 0), QColor(17, 17, 17));
    QCOMPARE(listColor(d, 10), QColor(255, 255, 255));
    QCOMPARE(listColor(d, 11), QColor(0, 0, 0));
    const QColor full = w.hueColorTable()[size_t(c.colorIndex)];
    if (full.isValid()) QCOMPARE(listColor(d, 23), full);
    // Inside the gamut (C* 60) the lines keep their places.
    QVERIFY(std::fabs(d->points(5)[16].x - 30.0) < 0.1);
    QVERIFY(std::fabs(d->points(5)[16].y - 50.0) < 0.1);
    // Outside they are pulled in.
    QVERIFY(d->points(23)[27].x < 61.0);
  }
  QCOMPARE(d->xLabel, QStringLiteral("C"));
  QCOMPARE(d->fillColor, QColor(128, 128, 128, 255));

  auto* box = child<QComboBox>(&w, "comboBoxMapIntent");
  box->setCurrentIndex(0);
  w.mapIntentChange();
  QCOMPARE(QSettings().value(QStringLiteral("/Quorvane/Gamutry/lastMapIntent")).toInt(), 0);
}

// Pictures of the three tabs on Ghostscript's press profile, for a person to
// look at (build/screenshots/).
void AnalysisTabsTest::screenshots() {
  const QString path = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  if (!QFileInfo::exists(path)) QSKIP("ghostscript profiles not installed");
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(path);
  QCOMPARE(w.windowTitle(), QStringLiteral("default_cmyk.icc \u2014 Gamutry"));
  child<SpinLineEdit>(&w, "lineEditMapHue")->setText(QStringLiteral("250"));
  w.updateMap();
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  const char* names[] = {"tone-value", "gray", "mapping"};
  for (int i = 1; i <= 3; ++i) {
    tabs->setCurrentIndex(i);
    QVERIFY(w.grab().save(QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/") + QLatin1String(names[i - 1]) +
                          QStringLiteral("-default_cmyk.png")));
  }
}

QTEST_MAIN(AnalysisTabsTest)
#include "test_analysistabs.moc"
