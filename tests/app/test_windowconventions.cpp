// The window as a user meets it, offscreen: number fields that apply on
// Return, the keypad's Enter and leaving them; a window opened for a refused
// file that goes again; recent files and Reload; the settings store's names;
// the platform's keys, file filter and start folder; panels centred on their
// window; the General tab's header facts; and pictures of the General tab and
// of a refusal under build/screenshots/.

#include "AppSettings.h"
#include "Diagram.h"
#include "ProfileFixtures.h"
#include "ProfileInfoForm.h"
#include "QvrnFramework.h"
#include "SpinLineEdit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace fixtures;

namespace {

const QString samples = QStringLiteral(GAMUTRY_SAMPLES_DIR);
const QString shots = QStringLiteral(GAMUTRY_SCREENSHOT_DIR);

template <class T>
T* child(QWidget* window, const char* name) {
  T* w = window->findChild<T*>(QLatin1String(name));
  if (!w) qFatal("no widget %s", name);
  return w;
}

QString labelText(QWidget* w, const char* name) { return child<QLabel>(w, name)->text(); }

// Every point of a chart's lists, to see whether it was redrawn.
QList<double> chartPoints(Diagram* d) {
  QList<double> values;
  for (unsigned k = 0; k < d->numLists(); ++k)
    for (const DiagramPoint& p : d->points(k)) values << p.x << p.y;
  return values;
}

void focusOut(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(w, &out);
}

}  // namespace

class WindowConventionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void fieldsApplyOnEveryKey_data();
  void fieldsApplyOnEveryKey();
  void fieldsTakeOnlyNumbers();
  void refusedNewWindowGoesAgain();
  void newWindowTakesTheSizeOfItsOrigin();
  void recentFiles();
  void reload();
  void shortcutsFilterAndStartFolder();
  void panelsCentredOnTheirWindow();
  void exitLineOnlyWithDebugOutput();
  void headerFacts();
  void screenshots();
  void settingsStoreNamesAndCarryOver();  // last: it renames the application

 private:
  QString write(const QString& name, const QByteArray& bytes) {
    return writeFile(QDir(dir_.path()), name, bytes);
  }

  QTemporaryDir settingsDir_;
  QTemporaryDir dir_;
  QList<QStringList> messages_;  // title, text
  QString dialogAnswer_;
  QString dialogDir_;
};

void WindowConventionsTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  QVERIFY(dir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  QVERIFY(QFileInfo::exists(samples + QStringLiteral("/press-cmyk.icc")));
}

void WindowConventionsTest::init() {
  QSettings().clear();
  messages_.clear();
  dialogAnswer_.clear();
  ProfileInfoForm::messageHook = [this](const QString& title, const QString& text) {
    messages_.append({title, text});
  };
  ProfileInfoForm::fileDialogHook = [this](QWidget*, const QString&, const QString& dir) {
    dialogDir_ = dir;
    return dialogAnswer_;
  };
}

void WindowConventionsTest::cleanup() {
  qDeleteAll(ProfileInfoForm::windowList());
  QApplication::closeAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ProfileInfoForm::messageHook = nullptr;
  ProfileInfoForm::fileDialogHook = nullptr;
}

// Every number field of the window against every way of applying it: the
// field shows the value in its format and its chart is redrawn at once.
void WindowConventionsTest::fieldsApplyOnEveryKey_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("chart");
  QTest::addColumn<int>("how");  // 0 Return, 1 keypad Enter, 2 leaving the field
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  const char* const hows[] = {"Return", "Enter", "focus out"};
  for (int how = 0; how < 3; ++how) {
    for (int n = 1; n <= 4; ++n)
      QTest::addRow("correction %d, %s", n, hows[how])
          << QStringLiteral("lineEditCorrTVIDev%1").arg(n) << QStringLiteral("diagramTVI") << how
          << QStringLiteral("2") << QStringLiteral("2.0");
    QTest::addRow("hue, %s", hows[how])
        << QStringLiteral("lineEditMapHue") << QStringLiteral("diagramMap") << how
        << QStringLiteral("400") << QStringLiteral("40.0");
  }
}

void WindowConventionsTest::fieldsApplyOnEveryKey() {
  QFETCH(QString, field);
  QFETCH(QString, chart);
  QFETCH(int, how);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  ProfileInfoForm w;
  w.show();
  w.setProfile(samples + QStringLiteral("/press-cmyk.icc"));
  QVERIFY(messages_.isEmpty());
  auto* edit = w.findChild<SpinLineEdit*>(field);
  auto* d = w.findChild<Diagram*>(chart);
  QVERIFY(edit && d);
  const QList<double> before = chartPoints(d);
  edit->selectAll();
  QTest::keyClicks(edit, typed);
  QCOMPARE(chartPoints(d), before);  // typing alone changes nothing
  if (how == 0) QTest::keyClick(edit, Qt::Key_Return);
  if (how == 1) QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  if (how == 2) focusOut(edit);
  QCOMPARE(edit->text(), shown);
  QVERIFY(chartPoints(d) != before);
}

// Typing goes through the validator; an unusable text reverts to the value
// last applied and the chart keeps it.
void WindowConventionsTest::fieldsTakeOnlyNumbers() {
  ProfileInfoForm w;
  w.show();
  w.setProfile(samples + QStringLiteral("/press-cmyk.icc"));
  auto* cyan = child<SpinLineEdit>(&w, "lineEditCorrTVIDev1");
  auto* d = child<Diagram>(&w, "diagramTVI");
  QCOMPARE(cyan->text(), QStringLiteral("1.1"));
  QVERIFY(cyan->toolTip().contains(QStringLiteral("Cyan starts at 1.1")));
  cyan->selectAll();
  QTest::keyClicks(cyan, QStringLiteral("1a,5x"));
  QCOMPARE(cyan->text(), QStringLiteral("1,5"));
  QTest::keyClick(cyan, Qt::Key_Return);
  QCOMPARE(cyan->text(), QStringLiteral("1.5"));
  const QList<double> at15 = chartPoints(d);
  cyan->selectAll();
  QTest::keyClick(cyan, Qt::Key_Delete);
  QTest::keyClick(cyan, Qt::Key_Return);
  QCOMPARE(cyan->text(), QStringLiteral("1.5"));  // empty is no 0
  QCOMPARE(chartPoints(d), at15);
}

// File, Open with a profile shown: a refused file leaves no window behind and
// the first window keeps what it showed; an accepted one opens beside it.
void WindowConventionsTest::refusedNewWindowGoesAgain() {
  auto* first = new ProfileInfoForm;
  first->show();
  first->setProfile(samples + QStringLiteral("/press-cmyk.icc"));
  QVERIFY(first->heldProfile());
  const QString title = first->windowTitle();
  const csICCProfile* profile = first->heldProfile();

  dialogAnswer_ = write(QStringLiteral("notes.icc"), QByteArray(300, 'x'));
  first->fileOpen();
  QCOMPARE(ProfileInfoForm::windowList(), QList<ProfileInfoForm*>{first});
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0][0], QStringLiteral("Failed to read profile"));
  QVERIFY(messages_[0][1].contains(QStringLiteral("notes.icc: it is not an ICC profile")));
  QCOMPARE(first->heldProfile(), profile);
  QCOMPARE(first->windowTitle(), title);
  for (QWidget* top : QApplication::topLevelWidgets())
    QVERIFY(!(qobject_cast<ProfileInfoForm*>(top) && top != first && top->isVisible()));

  dialogAnswer_ = samples + QStringLiteral("/printer-rgb.icc");
  first->fileOpen();
  QCOMPARE(ProfileInfoForm::windowList().size(), 2);
  QVERIFY(ProfileInfoForm::windowList().last()->isVisible());
  QCOMPARE(first->heldProfile(), profile);
}

void WindowConventionsTest::newWindowTakesTheSizeOfItsOrigin() {
  auto* first = new ProfileInfoForm;
  first->resize(1000, 700);
  first->show();
  first->setProfile(samples + QStringLiteral("/press-cmyk.icc"));
  ProfileInfoForm* second = first->openInNewWindow(samples + QStringLiteral("/display-rgb.icc"));
  QVERIFY(second);
  QCOMPARE(second->size(), first->size());
  QCOMPARE(second->windowTitle(), QStringLiteral("display-rgb.icc \u2014 Gamutry"));
}

// The last ten profiles, most recent first, shared by every window; a file
// that went away stays listed but cannot be chosen.
void WindowConventionsTest::recentFiles() {
  ProfileInfoForm w;
  QVERIFY(AppSettings::recentFiles().isEmpty());
  const QByteArray image = profileImage(cmykTags());
  QStringList opened;
  for (int i = 0; i < 12; ++i) {
    opened.prepend(write(QStringLiteral("p%1.icc").arg(i), image));
    w.setProfile(opened.first());
  }
  w.setProfile(dir_.filePath(QStringLiteral("missing.icc")));  // refused: not listed
  QCOMPARE(AppSettings::recentFiles(), opened.mid(0, 10));
  w.setProfile(opened[5]);  // again: moves to the front, once
  QStringList expected = opened.mid(0, 10);
  expected.move(5, 0);
  QCOMPARE(AppSettings::recentFiles(), expected);

  QVERIFY(QFile::remove(expected[1]));
  emit w.recentMenu()->aboutToShow();
  const QList<QAction*> items = w.recentMenu()->actions();
  QCOMPARE(items.size(), 10);
  QCOMPARE(items[0]->data().toString(), expected[0]);
  QVERIFY(items[0]->text().startsWith(QStringLiteral("&1 ") + QFileInfo(expected[0]).fileName()));
  QVERIFY(items[0]->isEnabled());
  QVERIFY(!items[1]->isEnabled());
  // Chosen in a window that shows a profile, a recent file opens a new one.
  w.show();
  items[2]->trigger();
  QCOMPARE(ProfileInfoForm::windowList().size(), 2);
  QCOMPARE(ProfileInfoForm::windowList().last()->currentPath(), expected[2]);
}

// F5 reads the file shown again; a reload the program refuses keeps what was
// shown and says why.
void WindowConventionsTest::reload() {
  ProfileInfoForm w;
  QVERIFY(!w.reloadAction()->isEnabled());
  const QString path = write(QStringLiteral("changing.icc"), profileImage(cmykTags("Before")));
  w.setProfile(path);
  QVERIFY(w.reloadAction()->isEnabled());
  QCOMPARE(w.reloadAction()->shortcut(), QKeySequence(Qt::Key_F5));
  QCOMPARE(labelText(&w, "textLabelInternalName"), QStringLiteral("Before"));
  write(QStringLiteral("changing.icc"), profileImage(cmykTags("After")));
  w.reloadAction()->trigger();
  QCOMPARE(labelText(&w, "textLabelInternalName"), QStringLiteral("After"));
  const csICCProfile* profile = w.heldProfile();
  write(QStringLiteral("changing.icc"), QByteArray(300, 'x'));
  w.reloadAction()->trigger();
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0][0], QStringLiteral("Failed to read profile"));
  QCOMPARE(w.heldProfile(), profile);
  QCOMPARE(labelText(&w, "textLabelInternalName"), QStringLiteral("After"));
}

void WindowConventionsTest::shortcutsFilterAndStartFolder() {
  ProfileInfoForm w;
  QCOMPARE(child<QAction>(&w, "fileExitAction")->shortcut(),
           QKeySequence(QStringLiteral("Ctrl+Q")));
  QAction* help = nullptr;
  for (QAction* a : w.findChildren<QAction*>())
    if (a->text() == QLatin1String("Help")) help = a;
  QVERIFY(help);
  QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
  QCOMPARE(ProfileInfoForm::fileDialogFilter(),
           QStringLiteral("ICC profiles (*.icc *.icm *.ICC *.ICM);;All files (*)"));
  // The dialog starts at the last profile, else in the system's folder.
  QVERIFY(!w.chooseProfile());
  QCOMPARE(dialogDir_, AppSettings::systemProfileFolder());
  if (QFileInfo(QStringLiteral("/usr/share/color/icc")).isDir())
    QCOMPARE(dialogDir_, QStringLiteral("/usr/share/color/icc"));
  const QString last = samples + QStringLiteral("/press-cmyk.icc");
  AppSettings::setLastProfilePath(last);
  QVERIFY(!w.chooseProfile());
  QCOMPARE(dialogDir_, last);
  AppSettings::setLastProfilePath(QStringLiteral("/nonexistent/folder/x.icc"));
  QVERIFY(!w.chooseProfile());
  QCOMPARE(dialogDir_, AppSettings::systemProfileFolder());
}

void WindowConventionsTest::panelsCentredOnTheirWindow() {
  ProfileInfoForm w;
  w.move(150, 90);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.about();
  w.supportDialog();
  for (QWidget* panel :
       {QvrnFramework::context()->aboutWindow(), QvrnFramework::context()->supportWindow()}) {
    QVERIFY(panel);
    const QPoint off = panel->frameGeometry().center() - w.frameGeometry().center();
    QVERIFY2(off.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
    panel->close();
  }
}

// "result 1" when a window goes is a developer note: silent by default.
void WindowConventionsTest::exitLineOnlyWithDebugOutput() {
  static QStringList seen;
  seen.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { seen << text; });
  delete new ProfileInfoForm;
  qInstallMessageHandler(previous);
  QVERIFY2(!seen.join(QLatin1Char('\n')).contains(QStringLiteral("result")),
           qPrintable(seen.join(QLatin1Char('\n'))));
}

void WindowConventionsTest::headerFacts() {
  ProfileInfoForm w;
  w.setProfile(samples + QStringLiteral("/press-cmyk.icc"));
  QCOMPARE(labelText(&w, "textLabelVersion"), QStringLiteral("2.1.0"));
  QCOMPARE(labelText(&w, "textLabelClass"), QStringLiteral("Output (prtr)"));
  QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
              .match(labelText(&w, "textLabelCreated"))
              .hasMatch());
  QCOMPARE(labelText(&w, "textLabelCopyright"), QStringLiteral("No copyright, use freely"));
  QVERIFY(labelText(&w, "textLabelWhitePoint").contains(QStringLiteral("(x 0.")));
  QVERIFY(child<QLabel>(&w, "textLabelBlackPoint")->isHidden());
  QCOMPARE(labelText(&w, "textLabelPath"), samples + QStringLiteral("/press-cmyk.icc"));
  QCOMPARE(labelText(&w, "textLabelHasA2B1"), QStringLiteral("Colorimetric table (A2B1)"));

  w.setProfile(samples + QStringLiteral("/display-rgb.icc"));
  QCOMPARE(labelText(&w, "textLabelClass"), QStringLiteral("Display (mntr)"));
}

// The General tab of a CMYK press, an RGB display and a gray press at the
// default size and at 1366x768, and a refusal's message box.
void WindowConventionsTest::screenshots() {
  QVERIFY(QDir().mkpath(shots));
  for (const char* name : {"press-cmyk", "display-rgb", "press-gray"}) {
    ProfileInfoForm w;
    w.show();
    w.setProfile(samples + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".icc"));
    QVERIFY(messages_.isEmpty());
    child<QTabWidget>(&w, "tabWidget")->setCurrentIndex(0);
    for (const QSize size : {w.size(), QSize(1366, 768)}) {
      w.resize(size);
      QCoreApplication::processEvents();
      QCOMPARE(w.size(), size);  // nothing on the tab forces the window larger
      QVERIFY(w.grab().save(shots + QStringLiteral("/general-%1-%2x%3.png")
                                        .arg(QLatin1String(name))
                                        .arg(size.width())
                                        .arg(size.height())));
    }
  }

  ProfileInfoForm::messageHook = nullptr;
  ProfileInfoForm w;
  w.show();
  bool grabbed = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    grabbed = box->grab().save(shots + QStringLiteral("/refusal-message.png"));
    QVERIFY(
        box->informativeText().contains(QStringLiteral("truncated.icc: it is truncated at byte")));
    box->accept();
  });
  const QByteArray whole = profileImage(cmykTags());
  w.setProfile(write(QStringLiteral("truncated.icc"), whole.left(whole.size() - 700)));
  QVERIFY(grabbed);
}

// The store is named after the organisation and the program; an older
// build's store (Qt's defaults) is carried over once, while the new one is
// empty.
void WindowConventionsTest::settingsStoreNamesAndCarryOver() {
  const QString program = QCoreApplication::applicationName();
  {
    QSettings old(QStringLiteral("Unknown Organization"), program);
    old.setValue(AppSettings::key("lastHue"), QStringLiteral("123.0"));
    old.setValue(AppSettings::key("lastCorr2"), QStringLiteral("1.4"));
  }
  AppSettings::useStore();
  QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quorvane"));
  QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Gamutry"));
  QVERIFY(QSettings().fileName().endsWith(QStringLiteral("/Quorvane/Gamutry.conf")));
  QCOMPARE(AppSettings::lastHue(), QStringLiteral("123.0"));
  QCOMPARE(AppSettings::lastCorr(2), QStringLiteral("1.4"));
  ProfileInfoForm w;
  QCOMPARE(child<SpinLineEdit>(&w, "lineEditMapHue")->text(), QStringLiteral("123.0"));

  // Once only: later changes to the old store are not carried again.
  AppSettings::setLastHue(QStringLiteral("10.0"));
  {
    QSettings old(QStringLiteral("Unknown Organization"), program);
    old.setValue(AppSettings::key("lastHue"), QStringLiteral("99.0"));
  }
  QCoreApplication::setOrganizationName(QString());
  QCoreApplication::setApplicationName(program);
  AppSettings::useStore();
  QCOMPARE(AppSettings::lastHue(), QStringLiteral("10.0"));
}

QTEST_MAIN(WindowConventionsTest)
#include "test_windowconventions.moc"
