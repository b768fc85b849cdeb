// The Gamut tab in the window, offscreen: computed only once shown, figures
// equal to the gamut computations on the same files, comparison with itself
// and with a sub-gamut, refused comparison files, and pictures of the tab
// under build/screenshots/.

#include "GamutComparison.h"
#include "GamutSurface.h"
#include "GamutTab.h"
#include "GamutView.h"
#include "ProfileInfoForm.h"
#include "WindowMessage.h"

#include "csICCLog.h"
#include "csICCProfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QLatin1String(name));
}

QString labelText(QWidget* window, const char* name) { return child<QLabel>(window, name)->text(); }

// A message as the window shows it: its text, and below it the detail (file
// name, reason, what the program opens) after a blank line.
using Message = testsupport::WindowMessage;

// The surface and comparison the tab should show, computed here on the file.
GamutSurface surfaceOf(const QString& path, int intent, int whiteMode = 0) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return GamutSurface();
  const QByteArray bytes = file.readAll();
  csICCProfile profile;
  if (profile.setProfile(reinterpret_cast<const uint8_t*>(bytes.constData()),
                         uint32_t(bytes.size())) != 0)
    return GamutSurface();
  GamutSurfaceOptions options;
  options.whiteMode = whiteMode;
  return buildGamutSurface(profile, intent, options);
}

// The window as a person sees it: the layouts updated to the new texts first.
bool save(QWidget& w, const QString& file) {
  QCoreApplication::processEvents();
  return w.grab().save(file);
}

void showTab(ProfileInfoForm& w, const char* name) {
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  tabs->setCurrentWidget(child<QWidget>(&w, name));
}

// The window shown on the Gamut tab with a profile loaded.
void openOnGamutTab(ProfileInfoForm& w, const QString& path) {
  w.show();
  showTab(w, "tabGamut");
  w.setProfile(path);
}

}  // namespace

class GamutTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void placedAfterGamutMapping();
  void computedOnlyWhenShown();
  void intentsGiveTheirSurfaces();
  void comparedWithItselfAndASubGamut();
  void refusedComparisonKeepsTheState();
  void foldedComparisonNotComputed();
  void screenshots();

 private:
  QString generate(const QString& name, const QStringList& args);

  QTemporaryDir settingsDir_, dir_;
  QString cmyk_, cmy_;  // model profiles: the CMY one is the CMYK one without black
  QList<Message> messages_;
  QStringList dialogAnswers_;
  QStringList dialogCaptions_;
};

void GamutTabTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QVERIFY(dir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  cmyk_ = generate("cmyk.icc", {"--space", "cmyk"});
  cmy_ = generate("cmy.icc", {"--space", "cmy"});
  QVERIFY(!cmyk_.isEmpty() && !cmy_.isEmpty());
}

void GamutTabTest::init() {
  messages_.clear();
  dialogAnswers_.clear();
  dialogCaptions_.clear();
  ProfileInfoForm::messageHook = [this](const QString& title, const QString& text) {
    messages_.append(testsupport::windowMessage(title, text));
  };
  ProfileInfoForm::fileDialogHook = [this](QWidget*, const QString& caption, const QString&) {
    dialogCaptions_ << caption;
    return dialogAnswers_.isEmpty() ? QString() : dialogAnswers_.takeFirst();
  };
}

void GamutTabTest::cleanup() {
  ProfileInfoForm::messageHook = nullptr;
  ProfileInfoForm::fileDialogHook = nullptr;
  clearLog();
}

// A model profile from the generator, small grids (quick to build).
QString GamutTabTest::generate(const QString& name, const QStringList& args) {
  const QString path = dir_.filePath(name);
  if (QFileInfo::exists(path)) return path;
  QProcess tool;
  tool.start(QStringLiteral(GAMUTRY_MKPROFILE),
             QStringList{"-o", path, "--a2b-grid", "9", "--b2a-grid", "9"} + args);
  if (!tool.waitForFinished(-1) || tool.exitCode() != 0) return QString();
  return path;
}

void GamutTabTest::placedAfterGamutMapping() {
  ProfileInfoForm w;
  auto* tabs = child<QTabWidget>(&w, "tabWidget");
  const int mapping = tabs->indexOf(child<QWidget>(&w, "tabMapping"));
  QCOMPARE(tabs->widget(mapping + 1)->objectName(), QStringLiteral("tabGamut"));
  QCOMPARE(tabs->tabText(mapping + 1), QStringLiteral("Gamut"));
  auto* box = child<QComboBox>(&w, "comboBoxGamutIntent");
  QCOMPARE(box->count(), 4);
  QCOMPARE(box->currentText(), QStringLiteral("Relative colorimetric"));
  QCOMPARE(box->itemText(3), QStringLiteral("Absolute colorimetric"));
  QVERIFY(!child<QPushButton>(&w, "pushButtonGamutClear")->isEnabled());
  // Nothing to compare without a profile.
  QVERIFY(!child<QPushButton>(&w, "pushButtonGamutCompare")->isEnabled());

  // Shown without a profile: nothing computed, the view says so.
  w.show();
  showTab(w, "tabGamut");
  QCOMPARE(w.gamutTab().surfacesBuilt(), 0u);
  QCOMPARE(labelText(&w, "textLabelGamutVolume"), QStringLiteral("-"));
  QCOMPARE(child<GamutView>(&w, "gamutView")->message(), QStringLiteral("No profile"));
}

// A load marks the figures stale; showing the tab computes them; a load
// while the tab is shown computes at once.
void GamutTabTest::computedOnlyWhenShown() {
  const QString &cmyk = cmyk_, &cmy = cmy_;
  ProfileInfoForm w;
  w.show();
  w.setProfile(cmyk);
  QCOMPARE(w.windowTitle(), QStringLiteral("cmyk.icc \u2014 Gamutry"));
  const GamutTab& tab = w.gamutTab();
  QVERIFY(tab.stale());
  QCOMPARE(tab.surfacesBuilt(), 0u);
  QCOMPARE(labelText(&w, "textLabelGamutVolume"), QStringLiteral("-"));
  QVERIFY(child<QPushButton>(&w, "pushButtonGamutCompare")->isEnabled());

  showTab(w, "tabGamut");
  QCOMPARE(tab.surfacesBuilt(), 1u);
  QVERIFY(!tab.stale());
  const GamutSurface expected = surfaceOf(cmyk, 1);
  QVERIFY(expected.valid);
  QCOMPARE(tab.surface().volume, expected.volume);
  QCOMPARE(labelText(&w, "textLabelGamutVolume"), GamutTab::volumeText(expected.volume));
  auto* view = child<GamutView>(&w, "gamutView");
  QVERIFY(view->hasSolid());
  QVERIFY(!tab.surface().shell.triangles.empty());
  QVERIFY(tab.surface().shell.triangles.size() <= size_t(GamutTab::DISPLAY_TRIANGLES));
  // Coming back to a tab that is up to date computes nothing.
  showTab(w, "tabGeneral");
  showTab(w, "tabGamut");
  QCOMPARE(tab.surfacesBuilt(), 1u);

  // Loaded while shown: at once.
  w.setProfile(cmy);
  QCOMPARE(tab.surfacesBuilt(), 2u);
  QCOMPARE(tab.surface().volume, surfaceOf(cmy, 1).volume);
  QCOMPARE(tab.surface().channels, 3);

  // Loaded while another tab is shown: waits.
  showTab(w, "tabGeneral");
  w.setProfile(cmyk);
  QCOMPARE(tab.surfacesBuilt(), 2u);
  QVERIFY(tab.stale());
  showTab(w, "tabGamut");
  QCOMPARE(tab.surfacesBuilt(), 3u);
  QCOMPARE(tab.surface().volume, expected.volume);

  // A refused file changes nothing.
  w.setProfile(dir_.filePath("missing.icc"));
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(tab.surfacesBuilt(), 3u);
  QCOMPARE(labelText(&w, "textLabelGamutVolume"), GamutTab::volumeText(expected.volume));
}

void GamutTabTest::intentsGiveTheirSurfaces() {
  const QString& cmy = cmy_;
  ProfileInfoForm w;
  openOnGamutTab(w, cmy);
  auto* box = child<QComboBox>(&w, "comboBoxGamutIntent");
  const struct {
    int index, intent, whiteMode;
  } cases[] = {{0, 0, 0}, {2, 2, 0}, {3, 1, 1}, {1, 1, 0}};
  for (const auto& c : cases) {
    box->setCurrentIndex(c.index);
    emit box->activated(c.index);
    const GamutSurface expected = surfaceOf(cmy, c.intent, c.whiteMode);
    QVERIFY(expected.valid);
    QCOMPARE(w.gamutTab().surface().volume, expected.volume);
    QCOMPARE(labelText(&w, "textLabelGamutVolume"), GamutTab::volumeText(expected.volume));
  }
  // Perceptual scales the black point down: a larger gamut.
  QVERIFY(surfaceOf(cmy, 0).volume > surfaceOf(cmy, 1).volume * 1.01);
}

void GamutTabTest::comparedWithItselfAndASubGamut() {
  const QString &cmyk = cmyk_, &cmy = cmy_;
  ProfileInfoForm w;
  openOnGamutTab(w, cmyk);
  auto* compare = child<QPushButton>(&w, "pushButtonGamutCompare");
  auto* clear = child<QPushButton>(&w, "pushButtonGamutClear");
  const GamutTab& tab = w.gamutTab();
  auto* view = child<GamutView>(&w, "gamutView");

  dialogAnswers_ << cmyk;
  compare->click();
  QCOMPARE(dialogCaptions_, QStringList{"Choose ICC profile to compare with"});
  QVERIFY(messages_.isEmpty());
  QVERIFY(tab.comparing());
  QCOMPARE(tab.comparison().coveredByOther, 100.0);
  QCOMPARE(labelText(&w, "textLabelGamutCovered"), QStringLiteral("100.0 %"));
  QCOMPARE(labelText(&w, "textLabelGamutOtherCovered"), QStringLiteral("100.0 %"));
  QCOMPARE(labelText(&w, "textLabelGamutShared"), labelText(&w, "textLabelGamutVolume"));
  QCOMPARE(labelText(&w, "textLabelGamutOtherVolume"), labelText(&w, "textLabelGamutVolume"));
  QCOMPARE(labelText(&w, "textLabelGamutOtherName"), QStringLiteral("cmyk.icc"));
  QVERIFY(view->hasWireframe());
  QVERIFY(clear->isEnabled());
  QVERIFY(child<QLabel>(&w, "textLabelGamutShared")->isVisible());

  // The CMY device is the CMYK one without black: its gamut lies inside.
  dialogAnswers_ << cmy;
  compare->click();
  const GamutSurface a = surfaceOf(cmyk, 1), b = surfaceOf(cmy, 1);
  const GamutComparison expected = compareGamuts(a, b, comparisonThreads());
  QCOMPARE(tab.otherSurface().volume, b.volume);
  QVERIFY(std::fabs(tab.comparison().intersection - expected.intersection) <
          1e-6 * expected.intersection);
  QVERIFY(std::fabs(tab.comparison().coversOther - expected.coversOther) < 1e-6);
  QVERIFY(expected.coversOther > 99.9);
  QVERIFY(expected.coveredByOther < 95);
  QCOMPARE(labelText(&w, "textLabelGamutOtherVolume"), GamutTab::volumeText(b.volume));
  QCOMPARE(labelText(&w, "textLabelGamutCovered"), GamutTab::shareText(expected.coveredByOther));
  QCOMPARE(labelText(&w, "textLabelGamutOtherCovered"), GamutTab::shareText(expected.coversOther));
  QCOMPARE(labelText(&w, "textLabelGamutShared"), GamutTab::volumeText(expected.intersection));

  // Another intent: both surfaces again.
  const unsigned before = tab.surfacesBuilt();
  auto* box = child<QComboBox>(&w, "comboBoxGamutIntent");
  box->setCurrentIndex(0);
  emit box->activated(0);
  QCOMPARE(tab.surfacesBuilt(), before + 2);
  QCOMPARE(tab.otherSurface().volume, surfaceOf(cmy, 0).volume);

  clear->click();
  QVERIFY(!tab.comparing());
  QVERIFY(!view->hasWireframe());
  QVERIFY(!clear->isEnabled());
  QVERIFY(!child<QLabel>(&w, "textLabelGamutShared")->isVisible());
  QVERIFY(!child<QLabel>(&w, "textLabelGamutOtherVolume")->isVisible());
}

// A file the window would refuse is refused here too, with the window's
// message; the comparison shown before stays. Cancelling does nothing.
void GamutTabTest::refusedComparisonKeepsTheState() {
  const QString &cmyk = cmyk_, &cmy = cmy_;
  ProfileInfoForm w;
  openOnGamutTab(w, cmyk);
  auto* compare = child<QPushButton>(&w, "pushButtonGamutCompare");
  dialogAnswers_ << cmy;
  compare->click();
  const GamutTab& tab = w.gamutTab();
  QVERIFY(tab.comparing());
  const QString shared = labelText(&w, "textLabelGamutShared");
  const unsigned built = tab.surfacesBuilt();

  const QString text = dir_.filePath("notes.txt");
  {
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a profile at all, just some text that is long enough to be read");
  }
  const struct {
    QString path, title;
  } cases[] = {{dir_.filePath("missing.icc"), "Failed to open file"},
               {text, "Failed to read profile"},
               {QString(), QString()}};
  for (const auto& c : cases) {
    messages_.clear();
    dialogAnswers_ << c.path;
    compare->click();
    QCOMPARE(messages_.size(), c.title.isEmpty() ? 0 : 1);
    if (!c.title.isEmpty()) {
      QCOMPARE(messages_[0].title, c.title);
      // Worded as the window's own refusals: the file's name and the reason.
      QVERIFY2(messages_[0].detail.startsWith(QFileInfo(c.path).fileName() + QStringLiteral(": ")),
               qPrintable(messages_[0].detail));
    }
    QVERIFY(tab.comparing());
    QCOMPARE(labelText(&w, "textLabelGamutOtherName"), QStringLiteral("cmy.icc"));
    QCOMPARE(labelText(&w, "textLabelGamutShared"), shared);
    QCOMPARE(tab.surfacesBuilt(), built);
    QVERIFY(child<GamutView>(&w, "gamutView")->hasWireframe());
  }
  QCOMPARE(w.windowTitle(), QStringLiteral("cmyk.icc \u2014 Gamutry"));

  // A proofing-only profile (no separation tables) has a gamut to compare.
  const QString noSeparation =
      generate("no-b2a.icc", {"--space", "cmyk", "--b2a", "none", "--no-gamt"});
  QVERIFY(!noSeparation.isEmpty());
  messages_.clear();
  dialogAnswers_ << noSeparation;
  compare->click();
  QVERIFY(messages_.isEmpty());
  QVERIFY(tab.comparing());
  QCOMPARE(labelText(&w, "textLabelGamutOtherName"), QStringLiteral("no-b2a.icc"));
}
// A damaged display profile (kept from fuzzing) whose surface folds over
// itself so often that comparing it would take hours: its volume is shown,
// the shared volume says "not computed" and the tooltips say why.
void GamutTabTest::foldedComparisonNotComputed() {
  const QString folded = QStringLiteral(
      GAMUTRY_SOURCE_DIR "/tests/regress/findings/analysis-slow-gamut-comparison.icc");
  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  openOnGamutTab(w, folded);
  dialogAnswers_ << folded;
  child<QPushButton>(&w, "pushButtonGamutCompare")->click();
  QVERIFY(messages_.isEmpty());
  const GamutTab& tab = w.gamutTab();
  QVERIFY(tab.comparing());
  QVERIFY(tab.otherSurface().valid);
  QVERIFY(!tab.comparison().valid);
  QCOMPARE(labelText(&w, "textLabelGamutShared"), QStringLiteral("not computed"));
  QCOMPARE(labelText(&w, "textLabelGamutCovered"), QStringLiteral("-"));
  QCOMPARE(labelText(&w, "textLabelGamutOtherVolume"), labelText(&w, "textLabelGamutVolume"));
  QVERIFY(child<QLabel>(&w, "textLabelGamutShared")->toolTip().contains("fold over themselves"));
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  QVERIFY(save(w, QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/gamut-compare-not-computed.png")));

  // An ordinary comparison afterwards shows its figures and no tooltip.
  child<QPushButton>(&w, "pushButtonGamutClear")->click();
  w.setProfile(cmyk_);
  dialogAnswers_ << cmyk_;
  child<QPushButton>(&w, "pushButtonGamutCompare")->click();
  QVERIFY(tab.comparison().valid);
  QVERIFY(child<QLabel>(&w, "textLabelGamutShared")->toolTip().isEmpty());
}

// Pictures for a person to look at: the tab on Ghostscript's press profile,
// alone, compared with the ArgyllCMS profile of the build (or the press
// sample), and turned by a drag.
void GamutTabTest::screenshots() {
  const QString path = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  if (!QFileInfo::exists(path)) QSKIP("ghostscript profiles not installed");
  QString other = QStringLiteral(GAMUTRY_TEST_DATA_DIR "/argyll-cmyk.icc");
  if (!QFileInfo::exists(other)) other = QStringLiteral(GAMUTRY_SAMPLES_DIR "/press-cmyk.icc");
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR "/");

  ProfileInfoForm w;
  w.resize(900, 700);
  w.show();
  w.setProfile(path);
  showTab(w, "tabGamut");
  QVERIFY(save(w, dir + "gamut-default_cmyk.png"));

  dialogAnswers_ << other;
  child<QPushButton>(&w, "pushButtonGamutCompare")->click();
  QVERIFY(w.gamutTab().comparing());
  QVERIFY(save(w, dir + "gamut-compare.png"));

  auto* view = child<GamutView>(&w, "gamutView");
  const QPoint from = view->rect().center();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view, from + QPoint(120, -40));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(120, -40));
  QVERIFY(view->yaw() != GamutView::DEFAULT_YAW);
  QVERIFY(save(w, dir + "gamut-compare-turned.png"));

  // An RGB display, perceptual, alone; and the window empty.
  const QString rgb = QStringLiteral(GAMUTRY_SAMPLES_DIR "/display-rgb.icc");
  if (QFileInfo::exists(rgb)) {
    ProfileInfoForm display;
    display.resize(900, 700);
    openOnGamutTab(display, rgb);
    auto* box = child<QComboBox>(&display, "comboBoxGamutIntent");
    box->setCurrentIndex(0);
    emit box->activated(0);
    QVERIFY(display.gamutTab().surface().valid);
    QVERIFY(save(display, dir + "gamut-display-rgb-perceptual.png"));
  }
  ProfileInfoForm empty;
  empty.show();
  showTab(empty, "tabGamut");
  QVERIFY(save(empty, dir + "gamut-no-profile.png"));

  // The window at its first size.
  ProfileInfoForm small;
  small.show();
  small.setProfile(path);
  showTab(small, "tabGamut");
  dialogAnswers_ << other;
  child<QPushButton>(&small, "pushButtonGamutCompare")->click();
  QVERIFY(save(small, dir + "gamut-compare-small.png"));
}

QTEST_MAIN(GamutTabTest)
#include "test_gamuttab.moc"
