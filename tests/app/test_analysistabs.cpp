// The three analysis tabs in the window, offscreen: the hue spin across
// windows, the slots without a profile, and the charts and texts of model
// profiles with known answers.

#include "AnalysisModels.h"
#include "DiagramLAB.h"
#include "DiagramTip.h"
#include "GamutMappingAnalysis.h"
#include "HueSpin.h"
#include "ProfileInfoForm.h"
#include "SpinLineEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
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

QString sample(const char* name) {
  return QStringLiteral(GAMUTRY_SAMPLES_DIR "/") + QLatin1String(name);
}

// The charts of the analysis tabs.
const char* const CHARTS[] = {"diagramTVI", "diagramGray", "diagramMap", "diagramAccuracyHistogram",
                              "diagramAccuracyGray"};

// The readout at the pixel of point `index` of list `list`, as the mouse
// would find it (after a paint at the chart's size).
QString readoutAt(Diagram* d, unsigned list, unsigned index) {
  d->grab();
  const DiagramPoint& p = d->points(list)[index];
  return d->tip()->textAt(QPoint(d->px(p.x), d->py(p.y)));
}

// No tick label of the painted chart touches a caption or another label.
bool labelsApart(const Diagram* d, QString* why) {
  const DiagramAxisLayout& l = d->axisLayout();
  for (const auto* labels : {&l.xTickLabels, &l.yTickLabels})
    for (size_t i = 0; i < labels->size(); ++i) {
      for (const QRect& title : {l.xTitle, l.yTitle})
        if (!title.isNull() && (*labels)[i].intersects(title)) {
          *why = QStringLiteral("label %1 on a caption").arg(i);
          return false;
        }
      for (size_t j = i + 1; j < labels->size(); ++j)
        if ((*labels)[i].intersects((*labels)[j])) {
          *why = QStringLiteral("labels %1 and %2 overlap").arg(i).arg(j);
          return false;
        }
    }
  return true;
}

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
  void devicesInTheirOwnTerms();
  void chartsSayHowToOpenAProfile();
  void hoverReadouts();
  void toneValueAxisAtAnyCorrection();
  void mappingLegendCasingAndEqualScales();
  void proofingOnlyProfile();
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

// The slice model is an RGB device: reference line, percent of the device
// value, no total ink, no black rows.
void AnalysisTabsTest::graySeparationOfAnRgbProfile() {
  ProfileInfoForm w;
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "slice.icc", analysistest::sliceProfile(60)));
  auto* d = child<Diagram>(&w, "diagramGray");
  QCOMPARE(listColor(d, 0), QColor(255, 0, 0));
  QCOMPARE(listColor(d, 3), QColor(96, 96, 96));
  QCOMPARE(d->points(3).size(), size_t(2));
  QCOMPARE(d->points(3)[0].y, 0.0);
  QCOMPARE(d->points(3)[1].y, 100.0);
  QCOMPARE(d->points(0).size(), size_t(250));
  QCOMPARE(d->yMax, 100.0);
  QCOMPARE(d->yStep, 10.0);
  for (const char* name :
       {"textKMax", "textLabelKMax", "textKStart", "textLabelKStart", "textTAC", "textLabelTAC"})
    QVERIFY(child<QWidget>(&w, name)->isHidden());
  // The device is the Lab codes: L* 100 on the gray axis is 65535 in channel 0, a*/b* neutral.
  QVERIFY(std::fabs(d->points(1)[249].y - 32896 / 655.35) < 0.5);
  QVERIFY(std::fabs(d->points(0)[249].y - 100.0) < 0.5);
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
  QCOMPARE(d->xLabel, QStringLiteral("C*"));
  QCOMPARE(d->yLabel, QStringLiteral("L*"));
  QCOMPARE(d->fillColor, QColor(128, 128, 128, 255));

  auto* box = child<QComboBox>(&w, "comboBoxMapIntent");
  box->setCurrentIndex(0);
  w.mapIntentChange();
  QCOMPARE(QSettings().value(QStringLiteral("/Quorvane/Gamutry/lastMapIntent")).toInt(), 0);
}

// Each device in its own terms: channel names on the tone value tab and in
// the gray separation's legend, the separation in percent of the device
// value, total ink only for devices whose values are ink.
void AnalysisTabsTest::devicesInTheirOwnTerms() {
  const struct {
    const char* file;
    QStringList channels;
    QList<QColor> toneColors;
    bool totalInk, kRows, reference;
  } cases[] = {
      {"press-cmyk.icc",
       {"Cyan", "Magenta", "Yellow", "Black"},
       {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0), QColor(0, 0, 0)},
       true,
       true,
       false},
      {"printer-cmy.icc",
       {"Cyan", "Magenta", "Yellow"},
       {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0)},
       true,
       false,
       true},
      {"printer-rgb.icc",
       {"Red", "Green", "Blue"},
       {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)},
       false,
       false,
       true},
      {"display-rgb.icc",
       {"Red", "Green", "Blue"},
       {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)},
       false,
       false,
       true},
      {"press-gray-v4.icc", {"Gray"}, {QColor(0, 0, 0)}, true, false, true},
  };
  ProfileInfoForm w;
  w.show();
  const char* boxes[] = {"checkBoxTVIDev1", "checkBoxTVIDev2", "checkBoxTVIDev3",
                         "checkBoxTVIDev4"};
  for (const auto& c : cases) {
    w.setProfile(sample(c.file));
    QCOMPARE(w.windowTitle(), QLatin1String(c.file) + QStringLiteral(" \u2014 Gamutry"));
    const int n = int(c.channels.size());
    for (int k = 0; k < 4; ++k) {
      auto* box = child<QCheckBox>(&w, boxes[k]);
      QCOMPARE(box->isHidden(), k >= n);
      if (k < n) QCOMPARE(box->text(), c.channels[k]);
    }
    auto* tvi = child<Diagram>(&w, "diagramTVI");
    for (int k = 0; k < n; ++k) QCOMPARE(listColor(tvi, unsigned(k)), c.toneColors[k]);

    auto* gray = child<Diagram>(&w, "diagramGray");
    QCOMPARE(gray->yMax, 100.0);
    QCOMPARE(gray->yLabel, QStringLiteral("%"));
    for (int k = 0; k < n; ++k)
      for (const DiagramPoint& p : gray->points(unsigned(k))) QVERIFY(p.y >= 0 && p.y <= 100.001);
    QStringList legend;
    for (const DiagramLegendEntry& e : gray->legend) legend << e.text;
    QCOMPARE(legend.mid(0, n), c.channels);
    // The reference diagonal is drawn only with its legend entry.
    QCOMPARE(legend.size(), n + (c.reference ? 1 : 0));
    QCOMPARE(gray->points(3).size() == 2, c.reference);
    if (c.reference) QVERIFY(legend.last().startsWith(QStringLiteral("Linear reference")));

    QCOMPARE(child<QWidget>(&w, "textTAC")->isHidden(), !c.totalInk);
    QCOMPARE(child<QWidget>(&w, "textLabelTAC")->isHidden(), !c.totalInk);
    QCOMPARE(child<QWidget>(&w, "textLabelKMax")->isHidden(), !c.kRows);
  }
}

// A window without a profile says how to open one on every chart and in the
// File row of the General tab it starts on; a loaded profile replaces the
// texts with the charts and its path.
void AnalysisTabsTest::chartsSayHowToOpenAProfile() {
  ProfileInfoForm w;
  w.show();
  auto* path = child<QLabel>(&w, "textLabelPath");
  QVERIFY(path->text().contains(QStringLiteral("Ctrl+O")));
  for (const char* name : CHARTS) {
    auto* d = child<Diagram>(&w, name);
    QVERIFY2(d, name);
    QVERIFY2(d->emptyText.contains(QStringLiteral("Ctrl+O")), name);
    QVERIFY2(d->emptyText.contains(QStringLiteral("drop")), name);
  }
  QVERIFY(loadModel(w, settingsDir_.path(), "print.icc", analysistest::printProfile({})));
  QVERIFY(path->text().endsWith(QStringLiteral("print.icc")));
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  tabs->setCurrentWidget(child<QWidget>(&w, "tabAccuracy"));
  for (const char* name : CHARTS) QVERIFY2(child<Diagram>(&w, name)->emptyText.isEmpty(), name);
}

// Hovering a curve reads its point off: tone value at a percentage, every
// ink at an L*, where a line of the slice started and landed.
void AnalysisTabsTest::hoverReadouts() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "print.icc", analysistest::printProfile({})));
  auto* tabs = child<QTabWidget>(&w, "tabWidget");

  tabs->setCurrentWidget(child<QWidget>(&w, "tabTVI"));
  auto* tvi = child<Diagram>(&w, "diagramTVI");
  const QString increase = QString::number(tvi->points(1)[25].y, 'f', 1);
  QCOMPARE(readoutAt(tvi, 1, 25),
           QStringLiteral("Magenta at tone value 50 %: increase %1 %").arg(increase));

  tabs->setCurrentWidget(child<QWidget>(&w, "tabGray"));
  auto* gray = child<Diagram>(&w, "diagramGray");
  const QString text = readoutAt(gray, 3, 0);  // L* 0: 80 % CMY, 60 % black
  QVERIFY2(text.startsWith(QStringLiteral("L* 0.0: Cyan 80.")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral(", Black 60.")), qPrintable(text));

  QVERIFY(loadModel(w, settingsDir_.path(), "slice.icc", analysistest::sliceProfile(60)));
  tabs->setCurrentWidget(child<QWidget>(&w, "tabMapping"));
  child<SpinLineEdit>(&w, "lineEditMapHue")->setText(QStringLiteral("30"));
  w.updateMap();
  auto* map = child<DiagramLAB>(&w, "diagramMap");
  // L* 50, C* 30 lies inside the gamut: it stays where it is.
  QCOMPARE(readoutAt(map, 5, 16), QStringLiteral("L* 50.0, C* 30.0 maps to L* 50.0, C* 30.0"));
  // C* 120 at L* 50 lies outside and is pulled in to the gamut's edge,
  // where the clipped colours of the L* 50 line land too: the readout names
  // one of them, and where they all land.
  const DiagramPoint& edge = map->points(23)[27];
  QVERIFY(edge.x < 61.0);
  const QString out = readoutAt(map, 23, 27);
  QVERIFY2(out.startsWith(QStringLiteral("L* 50.0, C* ")), qPrintable(out));
  QVERIFY2(out.endsWith(QStringLiteral(" maps to L* %1, C* %2")
                            .arg(QString::number(edge.y, 'f', 1), QString::number(edge.x, 'f', 1))),
           qPrintable(out));

  tabs->setCurrentWidget(child<QWidget>(&w, "tabAccuracy"));
  auto* histogram = child<Diagram>(&w, "diagramAccuracyHistogram");
  QVERIFY(histogram->points(1).size() > 2);
  const QString bin = readoutAt(histogram, 1, 1);
  QVERIFY2(
      QRegularExpression(QStringLiteral("^\u0394E00 0\\.00 to \\d+\\.\\d\\d: \\d+\\.\\d % of the "
                                        "samples$"))
          .match(bin)
          .hasMatch(),
      qPrintable(bin));
  auto* balance = child<Diagram>(&w, "diagramAccuracyGray");
  QVERIFY(readoutAt(balance, 0, 0).startsWith(QStringLiteral("L* ")));
}

// The tone value chart's y labels stay apart and off the captions however
// far a correction factor stretches the range, at the window's sizes.
void AnalysisTabsTest::toneValueAxisAtAnyCorrection() {
  ProfileInfoForm w;
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "print.icc", analysistest::printProfile({})));
  child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabTVI"));
  auto* d = child<Diagram>(&w, "diagramTVI");
  const char* fields[] = {"lineEditCorrTVIDev1", "lineEditCorrTVIDev2", "lineEditCorrTVIDev3",
                          "lineEditCorrTVIDev4"};
  for (const QSize& size : {QSize(900, 552), QSize(1366, 768), QSize(760, 520)}) {
    w.resize(size);
    for (const char* factor : {"1", "3", "20"}) {
      for (const char* f : fields) child<QLineEdit>(&w, f)->setText(QLatin1String(factor));
      w.updateTVI();
      d->grab();
      const QString where = QStringLiteral("%1x%2, factor %3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(QLatin1String(factor));
      QString why;
      QVERIFY2(labelsApart(d, &why), qPrintable(where + QStringLiteral(": ") + why));
      QVERIFY2(d->axisLayout().yTickLabels.size() >= 3, qPrintable(where));
      QVERIFY2(d->axisLayout().yTickLabels.size() <= 15, qPrintable(where));
      QVERIFY2(!d->axisLayout().xTitle.isNull() && !d->axisLayout().yTitle.isNull(),
               qPrintable(where));
    }
  }
}

// The slice tells source lines (the grid) from mapped ones, cases its light
// lines, and can draw C* and L* on equal scales.
void AnalysisTabsTest::mappingLegendCasingAndEqualScales() {
  ProfileInfoForm w;
  w.resize(1000, 600);
  w.show();
  QVERIFY(loadModel(w, settingsDir_.path(), "slice.icc", analysistest::sliceProfile(60)));
  child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, "tabMapping"));
  auto* d = child<DiagramLAB>(&w, "diagramMap");
  QCOMPARE(d->legend.size(), size_t(3));
  QVERIFY(d->legend[0].text.startsWith(QStringLiteral("Grid")));
  // L* 50 and lighter are cased, darker lines are not.
  for (unsigned k = 0; k < 11; ++k) QCOMPARE(d->list(k).casing.isValid(), k >= 5);
  d->grab();
  QVERIFY(d->sx() > 1.5 * d->sy());  // a wide window stretches C*
  auto* equal = child<QCheckBox>(&w, "checkBoxMapEqualScales");
  QVERIFY(equal && equal->isVisible());
  equal->setChecked(true);
  d->grab();
  QVERIFY(std::fabs(d->sx() - d->sy()) < 0.02 * d->sx());
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  QVERIFY(w.grab().save(QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/mapping-equal-scales.png")));
  equal->setChecked(false);
}

// A profile with proofing tables only opens: tone value increase works, the
// separating tabs say why they are empty, the Gamut tab measures the A2B.
void AnalysisTabsTest::proofingOnlyProfile() {
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(sample("proof-cmyk.icc"));
  QCOMPARE(w.windowTitle(), QStringLiteral("proof-cmyk.icc \u2014 Gamutry"));
  auto* tvi = child<Diagram>(&w, "diagramTVI");
  QVERIFY(tvi->emptyText.isEmpty());
  for (unsigned k = 0; k < 4; ++k) QCOMPARE(tvi->points(k).size(), size_t(51));

  for (const char* name : {"diagramGray", "diagramMap"}) {
    auto* d = child<Diagram>(&w, name);
    QVERIFY2(d->emptyText.contains(QStringLiteral("no separation (B2A) tables")), name);
    for (unsigned k = 0; k < d->numLists(); ++k) QCOMPARE(d->points(k).size(), size_t(0));
  }
  QCOMPARE(child<QLabel>(&w, "textLabelTAC")->text(), QStringLiteral("-"));
  QVERIFY(!child<QComboBox>(&w, "comboBoxGrayIntent")->isEnabled());
  QVERIFY(!child<QComboBox>(&w, "comboBoxMapIntent")->isEnabled());
  // The intent slots run without a converter and without a note of failure.
  child<QComboBox>(&w, "comboBoxGrayIntent")->setCurrentIndex(0);
  w.grayIntentChange();
  w.mapIntentChange();
  QCOMPARE(QSettings().value(QStringLiteral("/Quorvane/Gamutry/lastGrayIntent")).toInt(), 0);

  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  tabs->setCurrentWidget(child<QWidget>(&w, "tabAccuracy"));
  QVERIFY(child<Diagram>(&w, "diagramAccuracyHistogram")
              ->emptyText.contains(QStringLiteral("no separation (B2A) tables")));
  tabs->setCurrentWidget(child<QWidget>(&w, "tabGamut"));
  QTRY_VERIFY(child<QLabel>(&w, "textLabelGamutVolume")->text() != QStringLiteral("-"));

  // The next profile with separation tables brings everything back.
  w.setProfile(sample("press-cmyk.icc"));
  QVERIFY(child<Diagram>(&w, "diagramGray")->emptyText.isEmpty());
  QVERIFY(child<QComboBox>(&w, "comboBoxGrayIntent")->isEnabled());
  QCOMPARE(child<Diagram>(&w, "diagramGray")->points(0).size(), size_t(250));
}

// Pictures of every tab for a person to look at (build/screenshots/): a
// first start, a CMYK press, an RGB printer, a display, a gray press and a
// proofing-only press, at the window's default size and at 1366 x 768; and
// a readout on each chart with its tip.
void AnalysisTabsTest::screenshots() {
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/");
  const struct {
    const char* name;
    QString path;
  } profiles[] = {{"first-start", QString()},
                  {"press-cmyk", sample("press-cmyk.icc")},
                  {"printer-rgb", sample("printer-rgb.icc")},
                  {"display-srgb", QStringLiteral("/usr/share/color/icc/colord/sRGB.icc")},
                  {"press-gray", sample("press-gray.icc")},
                  {"proof-cmyk", sample("proof-cmyk.icc")}};
  for (const auto& p : profiles) {
    if (!p.path.isEmpty() && !QFileInfo::exists(p.path)) continue;
    for (const QSize& size : {QSize(), QSize(1366, 768)}) {
      ProfileInfoForm w;
      if (size.isValid()) w.resize(size);
      w.show();
      if (!p.path.isEmpty()) w.setProfile(p.path);
      child<SpinLineEdit>(&w, "lineEditMapHue")->setText(QStringLiteral("250"));
      w.updateMap();
      auto* tabs = child<QTabWidget>(&w, "tabWidget");
      const QString suffix =
          size.isValid() ? QStringLiteral("-1366x768") : QStringLiteral("-default");
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString tab = tabs->widget(i)->objectName();
        QVERIFY(w.grab().save(dir + QLatin1String(p.name) + QLatin1Char('-') + tab + suffix +
                              QStringLiteral(".png")));
      }
    }
  }

  // The readout over each chart of the press, with the tip pasted beside the
  // marked point.
  ProfileInfoForm w;
  w.resize(1366, 768);
  w.show();
  w.setProfile(sample("press-cmyk.icc"));
  child<SpinLineEdit>(&w, "lineEditMapHue")->setText(QStringLiteral("250"));
  w.updateMap();
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  const struct {
    const char *tab, *chart;
    unsigned list, index;
  } hovers[] = {{"tabTVI", "diagramTVI", 1, 20},
                {"tabGray", "diagramGray", 0, 120},
                {"tabMapping", "diagramMap", 7, 30},
                {"tabAccuracy", "diagramAccuracyHistogram", 1, 3}};
  for (const auto& h : hovers) {
    tabs->setCurrentWidget(child<QWidget>(&w, h.tab));
    QCoreApplication::processEvents();
    auto* d = child<Diagram>(&w, h.chart);
    d->grab();
    const DiagramPoint& p = d->points(h.list)[h.index];
    const QPoint at(d->px(p.x), d->py(p.y));
    d->tip()->showTipAt(at, d->mapToGlobal(at));
    QImage image = w.grab().toImage();
    QPainter painter(&image);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->inherits("QTipLabel") && top->isVisible())
        painter.drawPixmap(d->mapTo(&w, at) + QPoint(12, 16), top->grab());
    painter.end();
    QVERIFY(image.save(dir + QStringLiteral("readout-") + QLatin1String(h.chart) +
                       QStringLiteral(".png")));
  }
}

QTEST_MAIN(AnalysisTabsTest)
#include "test_analysistabs.moc"
