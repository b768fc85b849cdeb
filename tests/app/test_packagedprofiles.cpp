// Every output and display profile that Debian's packages install opens in
// the window, offscreen, with every tab filled; the others are refused with
// the window's messages. Pictures of every tab on the kinds of profile the
// program now opens (matrix/TRC display, gray, XYZ connection space,
// version 4 tables) under build/screenshots/.

#include "AccuracyTab.h"
#include "Diagram.h"
#include "DiagramLAB.h"
#include "GamutTab.h"
#include "GamutView.h"
#include "ProfileBytes.h"
#include "ProfileInfoForm.h"
#include "ProfileSession.h"
#include "WindowMessage.h"

#include "csICCLog.h"
#include "csICCProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>

namespace {

template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QLatin1String(name));
}

QString labelText(QWidget* window, const char* name) { return child<QLabel>(window, name)->text(); }

void showTab(ProfileInfoForm& w, const char* name) {
  child<QTabWidget>(&w, "tabWidget")->setCurrentWidget(child<QWidget>(&w, name));
  QCoreApplication::processEvents();
}

// A message as the window shows it: its text, and below it the detail (file
// name, reason, what the program opens) after a blank line.
using Message = testsupport::WindowMessage;

// The packaged profiles the window refuses, by file name, with its message
// and the start of its detail (the file's name and the reason).
const std::map<QString, Message>& refusedProfiles() {
  static const std::map<QString, Message> refused = {
      {QStringLiteral("CineLogCurve.icc"),
       {QStringLiteral("Not an output profile"),
        QStringLiteral("Profile is not an output profile, but 'abst'"),
        QStringLiteral("CineLogCurve.icc: it is an abstract profile.")}},
      {QStringLiteral("ITULab.icc"),
       {QStringLiteral("Not an output profile"),
        QStringLiteral("Profile is not an output profile, but 'spac'"),
        QStringLiteral("ITULab.icc: it is a colour space profile.")}},
      {QStringLiteral("lab.icc"),
       {QStringLiteral("Not an output profile"),
        QStringLiteral("Profile is not an output profile, but 'spac'"),
        QStringLiteral("lab.icc: it is a colour space profile.")}},
      {QStringLiteral("Crayons.icc"),
       {QStringLiteral("Not an output profile"),
        QStringLiteral("Profile is not an output profile, but 'nmcl'"),
        QStringLiteral("Crayons.icc: it is a named colour profile.")}},
      {QStringLiteral("x11-colors.icc"),
       {QStringLiteral("Not an output profile"),
        QStringLiteral("Profile is not an output profile, but 'nmcl'"),
        QStringLiteral("x11-colors.icc: it is a named colour profile.")}},
      // Display class, but the device is a colour encoding, not a device
      // with channels to analyse.
      {QStringLiteral("LCMSLABI.ICM"),
       {QStringLiteral("Unsupported device space"),
        QStringLiteral("Profile is not a CMYK, CMY, or RGB output profile, but 'Lab '"),
        QStringLiteral("LCMSLABI.ICM: its device space is 'Lab'.")}},
      {QStringLiteral("LCMSXYZI.ICM"),
       {QStringLiteral("Unsupported device space"),
        QStringLiteral("Profile is not a CMYK, CMY, or RGB output profile, but 'XYZ '"),
        QStringLiteral("LCMSXYZI.ICM: its device space is 'XYZ'.")}},
  };
  return refused;
}

bool finite(const std::vector<DiagramPoint>& points) {
  for (const DiagramPoint& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace

class PackagedProfilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void everyOutputAndDisplayProfileOpens();
  void screenshots_data();
  void screenshots();

 private:
  // Loads `path` and checks every tab of the window (a failed check ends
  // the test function, as QVERIFY does).
  void checkEveryTab(ProfileInfoForm& w, const QString& path);

  QTemporaryDir settingsDir_;
  QTemporaryDir dir_;
  QList<Message> messages_;
};

void PackagedProfilesTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QVERIFY(dir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
}

void PackagedProfilesTest::init() {
  QSettings().clear();
  messages_.clear();
  clearLog();
  ProfileInfoForm::messageHook = [this](const QString& title, const QString& text) {
    messages_.append(testsupport::windowMessage(title, text));
  };
}

void PackagedProfilesTest::cleanup() {
  ProfileInfoForm::messageHook = nullptr;
  clearLog();
}

void PackagedProfilesTest::checkEveryTab(ProfileInfoForm& w, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  w.setProfile(path);
  QVERIFY2(messages_.isEmpty(), qPrintable(name + ": " + messages_.value(0).text));
  QCOMPARE(w.windowTitle(), name + QStringLiteral(" \u2014 Gamutry"));
  const DeviceKind* device = w.session().device();
  QVERIFY(device);
  const int n = device->channels;

  // General: the spaces and a proofing and a separation row.
  QCOMPARE(labelText(&w, "textLabelDeviceSpace"), QString::fromLatin1(device->name));
  const QString pcs = labelText(&w, "textLabelConnectionSpace");
  QVERIFY2(pcs == QLatin1String("Lab") || pcs == QLatin1String("XYZ"), qPrintable(pcs));
  for (const char* label :
       {"textLabelHasA2B1", "textLabelSizeA2B1", "textLabelHasB2A1", "textLabelSizeB2A1"})
    QVERIFY2(!labelText(&w, label).isEmpty(), label);

  // Tone value increase: a curve per channel, finite, 0 at both ends.
  auto* tvi = child<Diagram>(&w, "diagramTVI");
  QCOMPARE(tvi->numLists(), unsigned(n));
  for (int k = 0; k < n; ++k) {
    QCOMPARE(tvi->points(unsigned(k)).size(), size_t(51));
    QVERIFY(finite(tvi->points(unsigned(k))));
    QVERIFY(std::fabs(tvi->points(unsigned(k))[0].y) < 1e-9);
  }
  for (int k = 0; k < 4; ++k)
    QCOMPARE(
        child<QWidget>(&w, qPrintable(QStringLiteral("checkBoxTVIDev%1").arg(k + 1)))->isHidden(),
        k >= n);

  // Gray separation: the ramp on every channel, inside the chart's scale.
  auto* gray = child<Diagram>(&w, "diagramGray");
  for (int c = 0; c < std::min(n, 4); ++c) {
    const std::vector<DiagramPoint>& points = gray->points(unsigned(c));
    QCOMPARE(points.size(), size_t(250));
    QVERIFY(finite(points));
    for (const DiagramPoint& p : points) QVERIFY(p.y >= 0 && p.y <= gray->yMax + 1e-9);
  }
  const QString tac = labelText(&w, "textLabelTAC");
  QVERIFY2(tac == QLatin1String("-") || tac.endsWith(QLatin1String("% ")), qPrintable(tac));

  // Gamut mapping: every line of the slice, finite.
  auto* map = child<DiagramLAB>(&w, "diagramMap");
  QCOMPARE(map->numLists(), 24u);
  for (unsigned l = 0; l < 24; ++l) {
    QCOMPARE(map->points(l).size(), size_t(l < 11 ? 65 : 55));
    QVERIFY(finite(map->points(l)));
  }

  // Gamut: a solid with its volume, or for a gray device the reason there
  // is none.
  showTab(w, "tabGamut");
  const GamutSurface& surface = w.gamutTab().surface();
  auto* view = child<GamutView>(&w, "gamutView");
  if (device->spansVolume()) {
    QVERIFY2(surface.valid, surface.error.c_str());
    QVERIFY(surface.volume > 1000);
    QVERIFY(view->hasSolid());
    QVERIFY(labelText(&w, "textLabelGamutVolume") != QLatin1String("-"));
  } else {
    QVERIFY(surface.neutralAxis);
    QVERIFY(surface.axisLightness[0] < surface.axisLightness[1]);
    QVERIFY(!view->hasSolid());
    QVERIFY2(view->message().contains(QLatin1String("neutral axis")), qPrintable(view->message()));
  }

  // Accuracy: the intent shown has its figures and both charts.
  showTab(w, "tabAccuracy");
  const IntentAccuracy* shown = w.accuracyTab().shown();
  QVERIFY(shown);
  QVERIFY(shown->samples > 0);
  QVERIFY(std::isfinite(shown->mean));
  QVERIFY(!child<Diagram>(&w, "diagramAccuracyHistogram")->points(1).empty());
  QCOMPARE(child<Diagram>(&w, "diagramAccuracyGray")->points(0).size(), size_t(250));
  showTab(w, "tabGeneral");
}

// 46 output and display profiles open (38 RGB, 5 gray, 3 CMYK with Lab or
// XYZ connection space, version 2 and 4); the abstract, colour-space and
// named-colour profiles and the two display profiles whose device space is
// a colour encoding (Lab, XYZ) are refused with today's messages.
void PackagedProfilesTest::everyOutputAndDisplayProfileOpens() {
  const std::vector<std::string> paths = testsupport::allSystemProfiles();
  if (paths.empty()) QSKIP("no packaged profiles installed");
  int opened = 0;
  std::map<QString, int> refusedSeen;
  for (const std::string& p : paths) {
    const QString path = QString::fromStdString(p);
    const QString name = QFileInfo(path).fileName();
    messages_.clear();
    ProfileInfoForm w;
    w.resize(900, 700);
    w.show();
    const auto refused = refusedProfiles().find(name);
    if (refused != refusedProfiles().end()) {
      w.setProfile(path);
      QCOMPARE(messages_.size(), 1);
      QCOMPARE(messages_[0].title, refused->second.title);
      QCOMPARE(messages_[0].text, refused->second.text);
      QVERIFY2(messages_[0].detail.startsWith(refused->second.detail),
               qPrintable(messages_[0].detail));
      QVERIFY(!w.heldProfile());
      ++refusedSeen[name];
      continue;
    }
    checkEveryTab(w, path);
    if (QTest::currentTestFailed()) QFAIL(qPrintable(name + " failed"));
    ++opened;
  }
  qInfo("packaged profiles: %d opened, %d refused", opened, int(refusedSeen.size()));
  // The packages' own counts, when all three are installed.
  if (paths.size() == 53) {
    QCOMPARE(opened, 46);
    QCOMPARE(refusedSeen.size(), refusedProfiles().size());
  }
}

void PackagedProfilesTest::screenshots_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QStringList>("generate");
  const QString icc = QStringLiteral("/usr/share/color/icc/");
  QTest::newRow("sRGB") << icc + "colord/sRGB.icc" << QStringList();
  QTest::newRow("default_gray") << icc + "ghostscript/default_gray.icc" << QStringList();
  QTest::newRow("ps_cmyk") << icc + "ghostscript/ps_cmyk.icc" << QStringList();
  QTest::newRow("press-gray-v4") << QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-gray-v4.icc")
                                 << QStringList();
  QTest::newRow("cmyk-v4") << QString()
                           << QStringList{QStringLiteral("--lut"), QStringLiteral("v4")};
}

// Every tab of the window on each kind of profile, for a person to look at.
void PackagedProfilesTest::screenshots() {
  QFETCH(QString, path);
  QFETCH(QStringList, generate);
  if (!generate.isEmpty()) {
    path = dir_.filePath(QStringLiteral("cmyk-v4.icc"));
    QCOMPARE(QProcess::execute(QStringLiteral(GAMUTRY_MKPROFILE),
                               generate + QStringList{QStringLiteral("-o"), path}),
             0);
  }
  if (!QFileInfo::exists(path)) QSKIP("profile not installed");
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  checkEveryTab(w, path);
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  const QString stem = QFileInfo(path).completeBaseName();
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    const QString file = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/tabs-%1-%2-%3.png")
                             .arg(stem)
                             .arg(i)
                             .arg(tabs->widget(i)->objectName());
    QVERIFY(w.grab().save(file));
  }
}

QTEST_MAIN(PackagedProfilesTest)
#include "test_packagedprofiles.moc"
