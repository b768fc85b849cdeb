// Opens every file of the regression corpus in one window, offscreen, on the
// Gamut tab: each is either shown or refused with one of the window's
// messages, and a refused file leaves the window showing what it showed
// before.

#include "MalformedProfiles.h"
#include "ProfileInfoForm.h"
#include "WindowMessage.h"
#include "csICCLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// A message as the window shows it: its text, and below it the detail (file
// name, reason, what the program opens) after a blank line.
using Message = testsupport::WindowMessage;

// The window title, every label of the General tab and the channel boxes: what
// a user sees of the profile shown.
QStringList shownState(ProfileInfoForm& window) {
  QStringList s{window.windowTitle()};
  for (QLabel* label : window.findChildren<QLabel*>())
    s << label->objectName() + QLatin1Char('=') + label->text();
  for (QCheckBox* box : window.findChildren<QCheckBox*>())
    s << box->objectName() + QLatin1Char('=') + box->text() +
             (box->isHidden() ? QStringLiteral(" hidden") : QString());
  return s;
}

QString writeCase(const QTemporaryDir& dir, const regress::Case& c) {
  const QString path = dir.filePath(QString::fromStdString(c.name) + QStringLiteral(".icc"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(reinterpret_cast<const char*>(c.bytes.data()), qint64(c.bytes.size()));
  return path;
}

}  // namespace

class RegressWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void everyFileIsShownOrRefusedAndRefusalsKeepTheWindow();

 private:
  QTemporaryDir settingsDir_;
};

// The window stores settings (lastProfilePath and the intents): keep them in
// a folder of the test's own.
void RegressWindowTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  QSettings().clear();
}

void RegressWindowTest::everyFileIsShownOrRefusedAndRefusalsKeepTheWindow() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const std::vector<regress::Case> cases = regress::malformedCases();
  QCOMPARE(cases.front().name, std::string("base"));
  const QString basePath = writeCase(dir, cases.front());

  QList<Message> messages;
  ProfileInfoForm::messageHook = [&](const QString& title, const QString& text) {
    messages << testsupport::windowMessage(title, text);
  };
  // The engine's log dumps after refusals go to stderr; keep them out of
  // the test output.
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  Q_UNUSED(quiet);

  // Shown on the Gamut tab, which computes each profile's gamut as it loads.
  ProfileInfoForm window;
  window.show();
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
  tabs->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tabGamut")));
  window.setProfile(basePath);
  QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).title));
  QCOMPARE(window.windowTitle(), QStringLiteral("base.icc \u2014 Gamutry"));

  const QStringList refusals{QStringLiteral("Failed to open file"),
                             QStringLiteral("Failed to read profile"),
                             QStringLiteral("Not an output profile"),
                             QStringLiteral("Unsupported device space"),
                             QStringLiteral("Unsupported profile connection space"),
                             QStringLiteral("No A2B tables found"),
                             QStringLiteral("Internal error")};

  int shown = 0, refused = 0;
  for (const regress::Case& c : cases) {
    const QString path = writeCase(dir, c);
    const QString name = QString::fromStdString(c.name);
    // Start each file from the base profile, so that a refusal can be
    // told from a file shown before it.
    window.setProfile(basePath);
    messages.clear();
    const QStringList before = shownState(window);

    window.setProfile(path);
    QApplication::processEvents();

    if (messages.isEmpty()) {
      ++shown;
      QCOMPARE(window.windowTitle(), name + QStringLiteral(".icc \u2014 Gamutry"));
      continue;
    }
    ++refused;
    QVERIFY2(messages.size() == 1, qPrintable(name));
    QVERIFY2(refusals.contains(messages.front().title),
             qPrintable(name + QStringLiteral(": ") + messages.front().title));
    QVERIFY2(shownState(window) == before, qPrintable(name));
    // A file the engine refuses is reported as unreadable.
    if (!c.expect.loads) QCOMPARE(messages.front().title, QStringLiteral("Failed to read profile"));
  }
  qInfo("%d files shown, %d refused with a message", shown, refused);
  QVERIFY(shown > 0);
  QVERIFY(refused > 0);
  clearLog();
  ProfileInfoForm::messageHook = nullptr;
}

QTEST_MAIN(RegressWindowTest)
#include "test_regress_window.moc"
