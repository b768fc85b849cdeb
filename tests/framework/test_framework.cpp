// The framework stand-in: the context object, the style elements and the panels.

#include "QvrnFramework.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>

namespace {

// Runs the pending deleteLater deletions, so checks after a close see panels that scheduled their
// own removal already gone.
void processDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts only visible top-level widgets. A QMessageBox also inherits QDialog, so the update box
// counts under both names.
int countTopLevel(const char* className) {
  int n = 0;
  const QWidgetList widgets = QApplication::topLevelWidgets();
  for (QWidget* w : widgets)
    if (w->inherits(className) && w->isVisible()) ++n;
  return n;
}

}  // namespace

// QtTest runs private slots in declaration order, and the framework context carries over from slot
// to slot. Later slots therefore use the context the first one created.
class FrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  // Must run first: nothing may call the glue before it.
  void contextIsCreatedByTheFirstCall();
  // Supplies the rows that styleElements runs with, one run per row.
  void styleElements_data();
  void styleElements();
  void aboutPanelShowsNameVersionAndLicence();
  void panelsExistOnceEach();
  void helpExplainsEveryTabAndFigure();
  void searchUpdateSaysThereIsNoService();
  void supportSaysWhereToReport();
  void splashClosesWhenAMainWindowAppears();
  void screenshots();
};

void FrameworkTest::contextIsCreatedByTheFirstCall() {
  QVERIFY(!QvrnFramework::exists());
  Qvrn_findStyleElement("product");
  QVERIFY(QvrnFramework::exists());
  // Repeated calls to context return the same object.
  QVERIFY(QvrnFramework::context() == QvrnFramework::context());
}

void FrameworkTest::styleElements_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<bool>("isNull");
  QTest::addColumn<QByteArray>("text");
  QTest::newRow("vendor") << QByteArray("vendor") << false << QByteArray("Quorvane");
  QTest::newRow("product") << QByteArray("product") << false << QByteArray("Gamutry");
  // No update service: the Help menu leaves the entry out.
  QTest::newRow("updater") << QByteArray("updater") << false << QByteArray("false");
  QTest::newRow("unknown") << QByteArray("colour") << true << QByteArray();
  QTest::newRow("case matters") << QByteArray("Vendor") << true << QByteArray();
  QTest::newRow("empty name") << QByteArray("") << true << QByteArray();
}

void FrameworkTest::styleElements() {
  QFETCH(QByteArray, name);
  QFETCH(bool, isNull);
  QFETCH(QByteArray, text);
  const char* found = Qvrn_findStyleElement(name.constData());
  QCOMPARE(found == nullptr, isNull);
  if (!isNull) QCOMPARE(QByteArray(found), text);
  // A null name must give null as well. This is checked once for each row.
  QVERIFY(Qvrn_findStyleElement(nullptr) == nullptr);
}

void FrameworkTest::aboutPanelShowsNameVersionAndLicence() {
  QCOMPARE(Qvrn_aboutPanel("1.0.1"), 0);
  QWidget* panel = QvrnFramework::context()->aboutWindow();
  QVERIFY(panel);
  QVERIFY(panel->isVisible());
  // The about panel is not modal, so the test goes on without entering a dialog loop.
  QVERIFY(!panel->isModal());
  auto* text = panel->findChild<QLabel*>(QStringLiteral("aboutText"));
  QVERIFY(text);
  QVERIFY(text->text().contains(QLatin1String("Gamutry")));
  QVERIFY(text->text().contains(QLatin1String("Version 1.0.1")));
  QVERIFY(text->text().contains(QLatin1String("MIT License")));
  panel->close();
  processDeferredDeletes();
  // Once closed and deleted, the panel is no longer reported.
  QVERIFY(!QvrnFramework::context()->aboutWindow());
  // A null version does not crash the panel.
  Qvrn_aboutPanel(nullptr);
  QVERIFY(QvrnFramework::context()->aboutWindow());
  QvrnFramework::context()->aboutWindow()->close();
  processDeferredDeletes();
}

void FrameworkTest::panelsExistOnceEach() {
  // Three rounds of every call must still leave one window per panel, so repeat calls reuse the
  // open panel.
  for (int i = 0; i < 3; ++i) {
    Qvrn_showHelp();
    Qvrn_showSupport("1.0.1");
    Qvrn_aboutPanel("1.0.1");
    Qvrn_searchUpdate();
  }
  QCOMPARE(countTopLevel("QDialog"), 4);  // help, support, about, the update message
  QCOMPARE(countTopLevel("QMessageBox"), 1);
  // closeAllWindows closes every top-level window, and the deferred deletes then remove the
  // panels.
  QApplication::closeAllWindows();
  processDeferredDeletes();
  QCOMPARE(countTopLevel("QDialog"), 0);
}

void FrameworkTest::helpExplainsEveryTabAndFigure() {
  Qvrn_showHelp();
  QWidget* panel = QvrnFramework::context()->helpWindow();
  QVERIFY(panel);
  auto* browser = panel->findChild<QTextBrowser*>(QStringLiteral("helpText"));
  QVERIFY(browser);
  const QString text = browser->toPlainText();
  for (const char* word : {"General", "Tone value increase", "Gray separation", "Total ink",
                           "K max", "K start", "Gamut mapping", "Correction", "Spin"})
    QVERIFY2(text.contains(QLatin1String(word)), word);
  panel->close();
  processDeferredDeletes();
}

void FrameworkTest::searchUpdateSaysThereIsNoService() {
  QCOMPARE(Qvrn_searchUpdate(), 0);
  auto* box = qobject_cast<QMessageBox*>(QvrnFramework::context()->updateWindow());
  QVERIFY(box);
  QVERIFY(!box->isModal());
  QCOMPARE(box->text(), QvrnFramework::noUpdateServiceText());
  QVERIFY(box->text().startsWith(QLatin1String("No update service is configured")));
  box->close();
  processDeferredDeletes();
  QVERIFY(!QvrnFramework::context()->updateWindow());
}

void FrameworkTest::supportSaysWhereToReport() {
  Qvrn_showSupport("1.0.1");
  QWidget* panel = QvrnFramework::context()->supportWindow();
  QVERIFY(panel);
  auto* text = panel->findChild<QLabel*>(QStringLiteral("supportText"));
  QVERIFY(text);
  QVERIFY(text->text().contains(QLatin1String("report problems")));
  QVERIFY(text->text().contains(QLatin1String("(1.0.1)")));
  panel->close();
  processDeferredDeletes();
}

void FrameworkTest::splashClosesWhenAMainWindowAppears() {
  QCOMPARE(Qvrn_splashPanel(), 0);
  // A QPointer turns null when the splash is deleted, which lets the test see the removal.
  QPointer<QWidget> splash = QvrnFramework::context()->splash();
  QVERIFY(splash);
  QVERIFY(splash->isVisible());

  // Other windows do not end the splash.
  QWidget other;
  other.show();
  QVERIFY(splash && splash->isVisible());

  // Showing a main window, then processing deferred deletes, must leave the splash deleted.
  QMainWindow window;
  window.show();
  processDeferredDeletes();
  QVERIFY(!splash);
  QVERIFY(!QvrnFramework::context()->splash());

  // A later main window is not affected (the watch has ended).
  QMainWindow second;
  second.show();
  QVERIFY(second.isVisible());
}

// Pictures of the panels for a look by eye, under the build tree.
void FrameworkTest::screenshots() {
  // The directory comes from a macro set at build time, and mkpath creates it when missing.
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR);
  QVERIFY(QDir().mkpath(dir));
  Qvrn_splashPanel();
  Qvrn_aboutPanel("1.0.1");
  Qvrn_showHelp();
  Qvrn_showSupport("1.0.1");
  Qvrn_searchUpdate();
  QvrnFramework* framework = QvrnFramework::context();
  const struct {
    QWidget* panel;
    const char* name;
  } panels[] = {{framework->splash(), "splash"},
                {framework->aboutWindow(), "about"},
                {framework->helpWindow(), "help"},
                {framework->supportWindow(), "support"},
                {framework->updateWindow(), "update"}};
  for (const auto& p : panels) {
    QVERIFY2(p.panel, p.name);
    // grab renders the widget itself, and QVERIFY2 names any panel that is missing.
    QVERIFY(p.panel->grab().save(dir + QStringLiteral("/panel-") + QLatin1String(p.name) +
                                 QStringLiteral(".png")));
  }
  QApplication::closeAllWindows();
  processDeferredDeletes();
}

// QTEST_MAIN creates the application object and runs the slots.
QTEST_MAIN(FrameworkTest)
#include "test_framework.moc"
