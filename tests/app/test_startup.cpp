// Start-up order inside one QApplication: the splash panel only without
// arguments, no file dialog, and messages about a refused profile before the
// window appears.

#include "AppSettings.h"
#include "Entry.h"
#include "ProfileInfoForm.h"

#include <QSettings>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Counts splash panels being shown.
class SplashWatch : public QObject {
 public:
  // Incremented once for each Show event that any QSplashScreen object in the application receives
  // while the filter is installed.
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->inherits("QSplashScreen")) ++shown;
    // Returning false lets every event go on to its receiver; the filter only watches.
    return false;
  }
};

// True when at least one window from ProfileInfoForm::windowList() is visible; the message hook
// uses it to check that the window came up before a message.
bool anyWindowVisible() {
  for (ProfileInfoForm* w : ProfileInfoForm::windowList())
    if (w->isVisible()) return true;
  return false;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void startUp_data();
  void startUp();

 private:
  QTemporaryDir settingsDir_;
};

void StartupTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  // Points user-scope native settings at the temporary directory, so the last profile path that
  // startUp reads is only what each row stores.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void StartupTest::startUp_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("lastProfilePath");  // null: unset
  QTest::addColumn<bool>("splash");
  QTest::addColumn<QStringList>("messages");

  // The empty list serves both as "no arguments" and as "no messages expected".
  const QStringList none;
  QTest::newRow("no arguments, nothing stored") << none << QString() << true << none;
  QTest::newRow("no arguments, deleted last profile")
      << none << QStringLiteral("/nonexistent/last.icc") << true << none;
  QTest::newRow("-i and a missing file")
      << QStringList{"-i", "/nonexistent/x.icc"} << QString() << false
      << QStringList{"Failed to open profile /nonexistent/x.icc"};
  QTest::newRow("-i joined to a missing file")
      << QStringList{"-i/nonexistent/x.icc"} << QString() << false
      << QStringList{"Failed to open profile /nonexistent/x.icc"};
  // "-i" with nothing after it opens no file and shows no message, even though a last profile is
  // stored, and there is still no splash.
  QTest::newRow("-i alone") << QStringList{"-i"} << QStringLiteral("/nonexistent/last.icc") << false
                            << none;
  QTest::newRow("file name without -i")
      << QStringList{"/nonexistent/x.icc"} << QString() << false << none;
  // With "-x" first, the "-i" and file after it lead to no message.
  QTest::newRow("stop before -i") << QStringList{"-x", "-i", "/nonexistent/x.icc"} << QString()
                                  << false << none;
  // Only the file after the last -i is tried, so one message, naming b.icc.
  QTest::newRow("second -i wins") << QStringList{"-i", "/nonexistent/a.icc", "-i",
                                                 "/nonexistent/b.icc"}
                                  << QString() << false
                                  << QStringList{"Failed to open profile /nonexistent/b.icc"};
}

void StartupTest::startUp() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, lastProfilePath);
  QFETCH(bool, splash);
  QFETCH(QStringList, messages);

  // Drops what the previous row stored, so a null column really means no stored path.
  QSettings().clear();
  if (!lastProfilePath.isNull()) AppSettings::setLastProfilePath(lastProfilePath);

  QStringList received;
  bool shownBeforeMessage = true;
  // The hook captures locals by reference and is reset right after startUp returns, before they go
  // out of scope; a failed QCOMPARE or QVERIFY records the failure and returns from the lambda
  // only.
  ProfileInfoForm::messageHook = [&](const QString& title, const QString& text) {
    QCOMPARE(title, QStringLiteral("Failed to open file"));
    // Keeps only the text before the first blank line; that part is compared with the messages
    // column.
    received << text.section(QStringLiteral("\n\n"), 0, 0);
    // The message names the file and why it was refused.
    QVERIFY(text.contains(QStringLiteral(".icc: the file does not exist.")));
    // Stays true only if a window was visible at every message.
    shownBeforeMessage = shownBeforeMessage && anyWindowVisible();
  };
  int dialogs = 0;
  // Any call counts as a file dialog shown; the empty name it returns acts like a cancelled
  // dialog.
  ProfileInfoForm::fileDialogHook = [&](QWidget*, const QString&, const QString&) {
    ++dialogs;
    return QString();
  };
  SplashWatch watch;
  qApp->installEventFilter(&watch);

  // The program name comes first, then each argument as UTF-8; bytes owns the storage for the
  // whole call.
  std::vector<QByteArray> bytes{"gamutry"};
  for (const QString& a : arguments) bytes.push_back(a.toUtf8());
  std::vector<char*> argv;
  // Pointers are taken only once bytes is complete, so no later push_back can move the buffers
  // they point into; argv ends with a null pointer after argc entries.
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);

  // The :: selects the free startUp function, not this test's slot of the same name; argc counts
  // the program name but not the trailing null.
  std::unique_ptr<ProfileInfoForm> window = ::startUp(static_cast<int>(bytes.size()), argv.data());
  qApp->removeEventFilter(&watch);
  ProfileInfoForm::messageHook = nullptr;
  ProfileInfoForm::fileDialogHook = nullptr;

  QVERIFY(window);
  QVERIFY(window->isVisible());
  QCOMPARE(ProfileInfoForm::windowList().size(), 1);
  QCOMPARE(watch.shown, splash ? 1 : 0);
  QCOMPARE(received, messages);
  // Messages appear over the window: it is shown before them.
  QVERIFY(shownBeforeMessage);
  QCOMPARE(dialogs, 0);
  // The splash panel is gone once the window is up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets())
    QVERIFY(!(w->inherits("QSplashScreen") && w->isVisible()));
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
