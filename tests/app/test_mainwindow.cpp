// The main window offscreen: its widget tree, menus, settings, windows, drops and
// header banner.

#include "AppSettings.h"
#include "HueSpin.h"
#include "ProfileFixtures.h"
#include "ProfileInfoForm.h"
#include "QvrnFramework.h"
#include "SpinLineEdit.h"
#include "WindowMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// A message as the window shows it: its text, and below it the detail (file
// name, reason, what the program opens) after a blank line.
using Message = testsupport::WindowMessage;

// A window that behaves as if it held a profile, for File, Open.
class ShowingWindow : public ProfileInfoForm {
 protected:
  bool holdsProfile() const override { return true; }
};

// Looks up a descendant by object name through findChild and returns null when no object has that
// name. Callers that dereference the result at once rely on the name existing.
template <class T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QLatin1String(name));
}

// Reads one value through AppSettings::key, so a test compares against exactly what the window
// wrote under the same key mapping. A key that was never written gives an invalid QVariant, which
// the tests use to prove nothing was stored.
QVariant stored(const char* name) { return QSettings().value(AppSettings::key(name)); }

// Loads the banner from the resource directory and halves its height with smooth filtering;
// scaledToHeight keeps the aspect ratio, so a 200-pixel-tall banner comes back 100 pixels tall
// with its width halved too. The header label is expected to show this image pixel for pixel.
QImage scaledBanner() {
  const QImage banner(ProfileInfoForm::resourceDirectory() + QStringLiteral("banner.png"));
  return banner.scaledToHeight(banner.height() / 2, Qt::SmoothTransformation);
}

// True only when the column image is exactly one pixel wide, as tall as the source, and matches
// source column x at every row. The edge labels are checked with it against the banner's first and
// last columns.
bool sameColumn(const QImage& column, const QImage& source, int x) {
  // The size check comes first so the pixel loop never reads outside the column image.
  if (column.width() != 1 || column.height() != source.height()) return false;
  for (int y = 0; y < source.height(); ++y)
    if (column.pixel(0, y) != source.pixel(x, y)) return false;
  return true;
}

}  // namespace

// Qt Test runs each private slot as a test, calling init before and cleanup after each one. The
// two hooks set in init send message boxes and file dialogs into the fields below, so no modal
// window blocks an offscreen run.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // initTestCase runs once before all tests; init and cleanup run around every test and every data
  // row.
  void initTestCase();
  void init();
  void cleanup();

  void windowTitleSizeAndStatusBar();
  void widgetTree_data();
  void widgetTree();
  void generalGrid_data();
  void generalGrid();
  void tabsInOrder();
  void intentBoxes();
  void fileMenu();
  void helpMenuWithoutUpdate();
  void helpMenuCallsTheFramework();
  void hueFieldTurnsRound();
  void firstStartDefaults();
  void storedSettingsAreRestored();
  void unusableStoredIntentFallsBack_data();
  void unusableStoredIntentFallsBack();
  void closeAndExitWriteSettings_data();
  void closeAndExitWriteSettings();
  void titleBarCloseWritesNothing();
  void openWithoutProfileUsesThisWindow();
  void openWithProfileOpensSecondWindow();
  void openCancelledOpensNothing();
  void chooseLastProfile_data();
  void chooseLastProfile();
  void setParamsAndOpenFailures();
  void openDocuments();
  void dropsOpenTheFirstFile();
  void dragsWithoutLocalFilesAreRefused();
  void tabChangeUnchecksSpin_data();
  void tabChangeUnchecksSpin();
  void windowList();
  void bannerEdgeColumns();
  void bannerReachesTheWindowEdges();
  void missingImagesLeaveHeaderEmpty();
  void hueColorTable();
  void screenshot();

 private:
  // Temporary directory that QSettings is pointed at for the whole run, so no test reads or writes
  // the user's real store; it is removed when the test object is destroyed.
  QTemporaryDir settingsDir_;
  // Each message the window would have shown, in order, split into text and detail by the message
  // hook.
  QList<Message> messages_;
  // Number of file dialogs the window asked for since init; tests expect 0 or 1.
  int dialogCalls_ = 0;
  QString dialogCaption_;
  QString dialogDir_;
  // What the fake file dialog returns; init clears it, so a dialog counts as cancelled unless a
  // test sets a path first.
  QString dialogAnswer_;
};

// Redirects the settings store before any QSettings object is created, and checks that the banner
// the header tests compare against is present.
void MainWindowTest::initTestCase() {
  QVERIFY(settingsDir_.isValid());
  // Both the native and the INI format are pointed at the temporary directory, so the window's
  // writes land there whichever format it uses.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  QVERIFY(QFileInfo::exists(ProfileInfoForm::resourceDirectory() + QStringLiteral("banner.png")));
  // The window's developer notes ("result 1", "openDocs...") are checked
  // here; they are written only with debug output switched on.
  QLoggingCategory::setFilterRules(QStringLiteral("gamutry.window.debug=true"));
}

// Clears the store so each test, and each data row, starts as a first start with no saved values.
void MainWindowTest::init() {
  QSettings().clear();
  messages_.clear();
  dialogCalls_ = 0;
  dialogAnswer_.clear();
  // The hooks are set again for every test because cleanup resets them; each lambda captures this,
  // so it must not outlive the test object.
  ProfileInfoForm::messageHook = [this](const QString& title, const QString& text) {
    messages_.append(testsupport::windowMessage(title, text));
  };
  // The parent widget is ignored. The caption and start directory are recorded, and the preset
  // answer is returned, with an empty answer standing for Cancel.
  ProfileInfoForm::fileDialogHook = [this](QWidget*, const QString& caption, const QString& dir) {
    ++dialogCalls_;
    dialogCaption_ = caption;
    dialogDir_ = dir;
    return dialogAnswer_;
  };
}

// Frees every window a test created with new, so windowList is empty again before the next test
// begins.
void MainWindowTest::cleanup() {
  // The list is copied first because a deleted window leaves windowList, as the windowList test
  // shows, and that would change a list still being walked.
  const QList<ProfileInfoForm*> windows = ProfileInfoForm::windowList();
  qDeleteAll(windows);
  QApplication::closeAllWindows();
  // A window freed with deleteLater is destroyed only when its DeferredDelete event is delivered;
  // this delivers those events without running an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ProfileInfoForm::messageHook = nullptr;
  ProfileInfoForm::fileDialogHook = nullptr;
  // Any window still listed here would leak into the next test's window counts.
  QVERIFY(ProfileInfoForm::windowList().isEmpty());
}

// Checks the window's fixed object name, title, start size, icon and the names and spacing of the
// central layouts.
void MainWindowTest::windowTitleSizeAndStatusBar() {
  ProfileInfoForm window;
  QCOMPARE(window.objectName(), QStringLiteral("ProfileInfoFormBase"));
  QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane Gamutry"));
  // Large enough for legible charts, small enough for a 1366x768 screen with
  // its title bar and panel.
  QCOMPARE(window.size(), QSize(880, 640));
  // The size is checked again after show, because showing runs the layout and could enlarge the
  // window.
  window.show();
  QCOMPARE(window.size(), QSize(880, 640));  // nothing in the tabs forces it wider
  // The status bar exists, as every QMainWindow has one, but it stays hidden.
  QVERIFY(!window.statusBar()->isVisible());
  QVERIFY(!window.windowIcon().isNull());
  QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("widget"));
  // The layouts are found by object name, so renaming one in the form breaks these lookups.
  auto* vbox = window.centralWidget()->findChild<QLayout*>(QStringLiteral("vboxLayout"));
  QVERIFY(vbox);
  QCOMPARE(vbox->spacing(), 6);
  QCOMPARE(vbox->contentsMargins(), QMargins(11, 11, 11, 11));
  QVERIFY(window.findChild<QLayout*>(QStringLiteral("horizontalLayout")));
  QVERIFY(window.findChild<QLayout*>(QStringLiteral("gridLayout1")));
  QCOMPARE(window.findChild<QGridLayout*>(QStringLiteral("gridLayout"))->spacing(), 6);
}

// Each row gives an object name, the class it must inherit and its start text. widgetTree compares
// the text only when it is not null; rows for widgets with no fixed caption pass nullptr.
void MainWindowTest::widgetTree_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("className");
  QTest::addColumn<QString>("text");

  // The object name doubles as the data tag, so a failing row is reported under the widget's name.
  auto row = [](const char* name, const char* cls, const char* text) {
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                        << QString::fromLatin1(text);
  };
  // General tab
  row("textInternalName", "QLabel", "Internal name");
  row("textDeviceSpace", "QLabel", "Device space");
  row("textConnectionSpace", "QLabel", "Connection space");
  row("textProofingTables", "QLabel", "Proofing tables");
  row("textSeparationTables", "QLabel", "Separation tables");
  row("textDMDD", "QLabel", "Model");
  row("textDMND", "QLabel", "Manufacturer");
  row("textDMED", "QLabel", "Medium");
  row("textDINK", "QLabel", "Ink");
  row("textDNOT", "QLabel", "Notes");
  // Every value label shows "-" until a profile is loaded.
  for (const char* name :
       {"textLabelInternalName", "textLabelDeviceSpace", "textLabelConnectionSpace",
        "textLabelHasA2B0",      "textLabelHasA2B1",     "textLabelHasA2B2",
        "textLabelSizeA2B0",     "textLabelSizeA2B1",    "textLabelSizeA2B2",
        "textLabelHasB2A0",      "textLabelHasB2A1",     "textLabelHasB2A2",
        "textLabelSizeB2A0",     "textLabelSizeB2A1",    "textLabelSizeB2A2",
        "textLabelDMDD",         "textLabelDMND",        "textLabelDMED",
        "textLabelDINK",         "textLabelDNOT"})
    row(name, "QLabel", "-");
  // A QFrame has no text property, so property("text") gives an invalid variant whose string is
  // empty, matching the empty text expected here.
  row("line1", "QFrame", "");
  row("line2", "QFrame", "");
  row("line2_2", "QFrame", "");
  // Tone value increase tab
  row("textLabelLegendTVI", "QLabel",
      "This tab shows the tone value characteristics of the device");
  row("textShowChannel", "QLabel", "Show ...");
  row("textCorrChannel", "QLabel", "Correction");
  // The tone checkboxes have no text check; widgetTree instead checks that each starts checked.
  for (const char* name :
       {"checkBoxTVIDev1", "checkBoxTVIDev2", "checkBoxTVIDev3", "checkBoxTVIDev4"})
    row(name, "QCheckBox", nullptr);
  // Only the first correction field starts at 1.1; the tooltip checked in widgetTree explains the
  // cyan factor.
  row("lineEditCorrTVIDev1", "QLineEdit", "1.1");
  for (const char* name : {"lineEditCorrTVIDev2", "lineEditCorrTVIDev3", "lineEditCorrTVIDev4"})
    row(name, "QLineEdit", "1.0");
  // Custom classes are matched with inherits, which reads the meta-object, so Diagram and
  // DiagramLAB are recognised only through their registered class names.
  row("diagramTVI", "Diagram", nullptr);
  // Gray separation tab
  row("textLabelLegendGray", "QLabel",
      "This tab shows the separation of a gray ramp in the selected rendering intent");
  row("textGrayIntent", "QLabel", "Intent:");
  row("comboBoxGrayIntent", "QComboBox", nullptr);
  row("textTAC", "QLabel", "Total ink:");
  row("textLabelTAC", "QLabel", "-");
  row("textKMax", "QLabel", "K max:");
  row("textLabelKMax", "QLabel", "-");
  row("textKStart", "QLabel", "K start:");
  row("textLabelKStart", "QLabel", "-");
  row("diagramGray", "Diagram", nullptr);
  // Gamut mapping tab
  row("textLabelLegendMapping", "QLabel",
      "This tab shows the gamut mapping (compression and clipping) in the selected rendering "
      "intent");
  row("textMappingIntent", "QLabel", "Intent:");
  row("comboBoxMapIntent", "QComboBox", nullptr);
  row("textMappingHue", "QLabel", "Hue:");
  row("lineEditMapHue", "SpinLineEdit", "0.0");
  row("checkBoxMapSpin", "QCheckBox", "Spin");
  row("diagramMap", "DiagramLAB", nullptr);
  // Header and frame
  row("labelHead_left", "QLabel", nullptr);
  row("labelHead", "QLabel", nullptr);
  row("labelHead_right", "QLabel", nullptr);
  row("tabWidget", "QTabWidget", nullptr);
  // The menu bar and the File menu are widgets too, so findChildren<QWidget*> also reaches them.
  row("MenuBar", "QMenuBar", nullptr);
  row("File", "QMenu", nullptr);
}

// Builds a fresh window for each row and checks the named widget's class, text and the extra rules
// that apply to its name prefix.
void MainWindowTest::widgetTree() {
  QFETCH(QString, name);
  QFETCH(QString, className);
  QFETCH(QString, text);

  ProfileInfoForm window;
  const QList<QWidget*> found = window.findChildren<QWidget*>(name);
  // Exactly one match means the object name is unique among the window's widgets.
  QCOMPARE(found.size(), 1);
  QWidget* widget = found.first();
  QVERIFY2(widget->inherits(className.toLatin1().constData()), qPrintable(className));
  if (!text.isNull()) QCOMPARE(widget->property("text").toString(), text);
  if (name.startsWith(QLatin1String("checkBoxTVIDev")))
    QVERIFY(qobject_cast<QCheckBox*>(widget)->isChecked());
  // The correction fields are capped at 80 pixels wide, the diagrams need at least 200x200, and
  // the hue field at least 40 pixels.
  if (name.startsWith(QLatin1String("lineEditCorrTVIDev"))) QCOMPARE(widget->maximumWidth(), 80);
  if (name.startsWith(QLatin1String("diagram"))) QCOMPARE(widget->minimumSize(), QSize(200, 200));
  if (name == QLatin1String("lineEditMapHue")) QVERIFY(widget->minimumWidth() >= 40);
  // The correction tooltip starts with the layout's sentence and goes on to
  // say what the factor does and why cyan starts at 1.1; the fields carry it too.
  if (name == QLatin1String("textCorrChannel") || name.startsWith(QLatin1String("lineEditCorr"))) {
    // The same tooltip sits on the caption and on all four correction fields, so each is checked
    // for both its opening sentence and the cyan remark.
    QVERIFY(widget->toolTip().startsWith(
        QStringLiteral("Tone value estimates from colorimetric data differ from "
                       "densitometric results. You can specify a correction factor "
                       "to compensate")));
    QVERIFY(widget->toolTip().contains(QStringLiteral("Cyan starts at 1.1")));
  }
  // Only the five description values, the copyright and the path wrap (and
  // are vertically centred).
  static const QStringList wrapping = {"textLabelDMDD", "textLabelDMND", "textLabelDMED",
                                       "textLabelDINK", "textLabelDNOT", "textLabelCopyright",
                                       "textLabelPath"};
  // The wrap rule applies to QLabels whose names start with "text" but not the legends; for
  // example textLabelDMDD must wrap and be vertically centred, while textLabelDeviceSpace must not
  // wrap.
  if (auto* label = qobject_cast<QLabel*>(widget);
      label && name.startsWith(QLatin1String("text")) &&
      !name.startsWith(QLatin1String("textLabelLegend"))) {
    QCOMPARE(label->wordWrap(), wrapping.contains(name));
    if (wrapping.contains(name)) QVERIFY(label->alignment() & Qt::AlignVCenter);
  }
}

// Each row gives where a widget must sit in gridLayout on the General tab: its row, column and
// column span; generalGrid requires a row span of 1 for all of them.
void MainWindowTest::generalGrid_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("columnSpan");

  auto row = [](const char* name, int r, int c, int span) {
    QTest::newRow(name) << QString::fromLatin1(name) << r << c << span;
  };
  row("textInternalName", 0, 0, 1);
  row("textLabelInternalName", 0, 1, 3);
  row("textDeviceSpace", 1, 0, 1);
  row("textLabelDeviceSpace", 1, 1, 3);
  row("textConnectionSpace", 2, 0, 1);
  row("textLabelConnectionSpace", 2, 1, 3);
  // The header facts follow the connection space.
  int factRow = 3;
  for (const char* fact :
       {"Version", "Class", "Created", "Copyright", "WhitePoint", "BlackPoint", "Path"}) {
    QTest::newRow(fact) << QStringLiteral("text") + QLatin1String(fact) << factRow << 0 << 1;
    QTest::newRow(fact) << QStringLiteral("textLabel") + QLatin1String(fact) << factRow << 1 << 3;
    ++factRow;
  }
  // Separators span all four columns of the grid.
  row("line1", 10, 0, 4);
  row("textProofingTables", 11, 0, 1);
  // The "Has" label sits in column 1 and the "Size" label in column 2; the tables are listed 1, 0,
  // 2, so A2B1 takes row 11 ahead of A2B0 on row 12.
  row("textLabelHasA2B1", 11, 1, 1);
  row("textLabelSizeA2B1", 11, 2, 1);
  row("textLabelHasA2B0", 12, 1, 1);
  row("textLabelSizeA2B0", 12, 2, 1);
  row("textLabelHasA2B2", 13, 1, 1);
  row("textLabelSizeA2B2", 13, 2, 1);
  row("line2", 14, 0, 4);
  row("textSeparationTables", 15, 0, 1);
  row("textLabelHasB2A1", 15, 1, 1);
  row("textLabelSizeB2A1", 15, 2, 1);
  row("textLabelHasB2A0", 16, 1, 1);
  row("textLabelSizeB2A0", 16, 2, 1);
  row("textLabelHasB2A2", 17, 1, 1);
  row("textLabelSizeB2A2", 17, 2, 1);
  row("line2_2", 18, 0, 4);
  row("textDMDD", 19, 0, 1);
  row("textLabelDMDD", 19, 1, 3);
  row("textLabelDMND", 20, 1, 3);
  row("textLabelDMED", 21, 1, 3);
  row("textLabelDINK", 22, 1, 3);
  row("textDNOT", 23, 0, 1);
  row("textLabelDNOT", 23, 1, 3);
}

// indexOf returns -1 for a widget that is not an item of this grid, even when it is a child of the
// window, which the index check catches.
void MainWindowTest::generalGrid() {
  QFETCH(QString, name);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(int, columnSpan);

  ProfileInfoForm window;
  auto* grid = window.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
  QVERIFY(grid);
  QWidget* widget = window.findChild<QWidget*>(name);
  QVERIFY(widget);
  const int index = grid->indexOf(widget);
  QVERIFY(index >= 0);
  // Start values that no real position has, so a failed getItemPosition cannot pass by chance.
  int r = -1, c = -1, rs = 0, cs = 0;
  grid->getItemPosition(index, &r, &c, &rs, &cs);
  QCOMPARE(r, row);
  QCOMPARE(c, column);
  QCOMPARE(rs, 1);
  QCOMPARE(cs, columnSpan);
}

// The tabs are checked by object name and title in order, and the first tab must be current on a
// new window.
void MainWindowTest::tabsInOrder() {
  ProfileInfoForm window;
  auto* tabs = child<QTabWidget>(&window, "tabWidget");
  QVERIFY(tabs);
  QCOMPARE(tabs->count(), 8);
  const char* names[] = {"tabGeneral", "tabTags",  "tabTVI",      "tabGray",
                         "tabMapping", "tabGamut", "tabAccuracy", "tabLookup"};
  const char* titles[] = {"General",         "Tags",          "Tone value increase",
                          "Gray separation", "Gamut mapping", "Gamut",
                          "Accuracy",        "Lookup"};
  for (int i = 0; i < 8; ++i) {
    QCOMPARE(tabs->widget(i)->objectName(), QLatin1String(names[i]));
    QCOMPARE(tabs->tabText(i), QLatin1String(titles[i]));
  }
  QCOMPARE(tabs->currentIndex(), 0);
}

// Both intent boxes use the same order, 0 Perceptual, 1 Relative colorimetric, 2 Saturation; these
// are the indices stored under lastGrayIntent and lastMapIntent.
void MainWindowTest::intentBoxes() {
  ProfileInfoForm window;
  for (const char* name : {"comboBoxGrayIntent", "comboBoxMapIntent"}) {
    auto* box = child<QComboBox>(&window, name);
    QVERIFY(box);
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("Perceptual"));
    QCOMPARE(box->itemText(1), QStringLiteral("Relative colorimetric"));
    QCOMPARE(box->itemText(2), QStringLiteral("Saturation"));
  }
}

// The File menu holds eight actions, two of them separators and one the Open Recent submenu.
void MainWindowTest::fileMenu() {
  ProfileInfoForm window;
  auto* menu = child<QMenu>(&window, "File");
  QVERIFY(menu);
  QCOMPARE(menu->title(), QStringLiteral("&File"));
  QCOMPARE(window.menuBar()->objectName(), QStringLiteral("MenuBar"));
  const QList<QAction*> actions = menu->actions();
  QCOMPARE(actions.size(), 8);
  struct Expected {
    const char *name, *text, *iconText, *shortcut;
  };
  // A row of nullptrs marks a separator, and the empty name is the Open Recent submenu action,
  // which has no shortcut. The export text holds a Unicode ellipsis, so it is read with fromUtf8.
  const Expected expected[] = {{"fileOpenAction", "&Open...", "Open", "Ctrl+O"},
                               {"", "Open &Recent", "Open Recent", ""},
                               {"fileReloadAction", "&Reload", "Reload", "F5"},
                               {"fileExportChartAction", "&Export chart\u2026", "Export chart", ""},
                               {nullptr, nullptr, nullptr, nullptr},
                               {"fileCloseAction", "Close", "Close", "Ctrl+W"},
                               {nullptr, nullptr, nullptr, nullptr},
                               {"fileExitAction", "E&xit", "Exit", "Ctrl+Q"}};
  QVERIFY(actions[1]->menu());
  for (int i = 0; i < 8; ++i) {
    if (!expected[i].name) {
      QVERIFY(actions[i]->isSeparator());
      continue;
    }
    QCOMPARE(actions[i]->objectName(), QLatin1String(expected[i].name));
    QCOMPARE(actions[i]->text(), QString::fromUtf8(expected[i].text));
    QCOMPARE(actions[i]->iconText(), QLatin1String(expected[i].iconText));
    // An empty shortcut string gives an empty QKeySequence, so actions listed without a shortcut
    // must have none.
    QCOMPARE(actions[i]->shortcut(), QKeySequence(QLatin1String(expected[i].shortcut)));
  }
  // The menu bar holds File, then Help.
  const QList<QAction*> menus = window.menuBar()->actions();
  QCOMPARE(menus.size(), 2);
  QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
  QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
}

// With the framework's "updater" element reading "false", the Help menu has four entries and no
// Update item.
void MainWindowTest::helpMenuWithoutUpdate() {
  ProfileInfoForm window;
  QCOMPARE(QByteArray(Qvrn_findStyleElement("updater")), QByteArray("false"));
  const QList<QAction*> actions = window.menuBar()->actions()[1]->menu()->actions();
  QCOMPARE(actions.size(), 4);
  QCOMPARE(actions[0]->text(), QStringLiteral("&About..."));
  QCOMPARE(actions[0]->menuRole(), QAction::AboutRole);
  QCOMPARE(actions[1]->text(), QStringLiteral("Help"));
  QVERIFY(actions[2]->isSeparator());
  QCOMPARE(actions[3]->text(), QStringLiteral("&Support..."));
  // Each non-separator help action is parented to the window, so it is freed with it.
  for (QAction* a : actions) QVERIFY(a->isSeparator() || a->parent() == &window);
  for (QAction* a : actions) QVERIFY(a->text() != QStringLiteral("&Update..."));
}

// Triggers About, Help and Support, skipping the separator at index 2, and checks that each shows
// its window through the shared framework context.
void MainWindowTest::helpMenuCallsTheFramework() {
  ProfileInfoForm window;
  const QList<QAction*> actions = window.menuBar()->actions()[1]->menu()->actions();
  actions[0]->trigger();
  actions[1]->trigger();
  actions[3]->trigger();
  QvrnFramework* framework = QvrnFramework::context();
  QVERIFY(framework->aboutWindow() && framework->aboutWindow()->isVisible());
  QVERIFY(framework->helpWindow() && framework->helpWindow()->isVisible());
  QVERIFY(framework->supportWindow() && framework->supportWindow()->isVisible());
  auto* about = framework->aboutWindow()->findChild<QLabel*>(QStringLiteral("aboutText"));
  QVERIFY(about && about->text().contains(QLatin1String("Version 1.0.1")));
  // The update slot still reaches the framework, which has no service to offer.
  window.updateDialog();
  QVERIFY(framework->updateWindow());
  QVERIFY(messages_.isEmpty());
}

// The hue field runs over 0..359 degrees with one decimal and wraps round.
void MainWindowTest::hueFieldTurnsRound() {
  // Stepping from 358 gives 359.0, then 0.0 rather than 360 because 359 is the maximum and
  // wrapping is on, then 1.0; each text is written with one decimal.
  ProfileInfoForm window;
  auto* hue = child<SpinLineEdit>(&window, "lineEditMapHue");
  QVERIFY(hue);
  QCOMPARE(hue->minimum, 0.0);
  QCOMPARE(hue->maximum, 359.0);
  QCOMPARE(hue->singleStep, 1.0);
  QCOMPARE(hue->decimals, 1);
  QVERIFY(hue->wrapping);
  // Entered as plain "358"; the first step formats the result with one decimal.
  hue->setText(QStringLiteral("358"));
  const char* expected[] = {"359.0", "0.0", "1.0"};
  for (const char* text : expected) {
    hue->stepBy(1);
    QCOMPARE(hue->text(), QLatin1String(text));
  }
}

// With an empty store the window shows the built-in defaults: relative colorimetric intents, cyan
// correction 1.1, the others 1.0, hue 0.0 and Spin off.
void MainWindowTest::firstStartDefaults() {
  ProfileInfoForm window;
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev1")->text(), QStringLiteral("1.1"));
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev2")->text(), QStringLiteral("1.0"));
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev3")->text(), QStringLiteral("1.0"));
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev4")->text(), QStringLiteral("1.0"));
  QCOMPARE(child<QLineEdit>(&window, "lineEditMapHue")->text(), QStringLiteral("0.0"));
  QCOMPARE(child<QComboBox>(&window, "comboBoxGrayIntent")->currentText(),
           QStringLiteral("Relative colorimetric"));
  QCOMPARE(child<QComboBox>(&window, "comboBoxMapIntent")->currentText(),
           QStringLiteral("Relative colorimetric"));
  QVERIFY(!child<QCheckBox>(&window, "checkBoxMapSpin")->isChecked());
  // With no stored path, the last profile path falls back to the system profile folder.
  QCOMPARE(AppSettings::lastProfilePath(), AppSettings::systemProfileFolder());
  // Constructing a window reads the store but writes nothing.
  QVERIFY(QSettings().allKeys().isEmpty());
}

// Values written before the window is built are read back by its constructor. Any field without a
// usable stored value keeps its default.
void MainWindowTest::storedSettingsAreRestored() {
  {
    QSettings settings;
    settings.setValue(AppSettings::key("lastGrayIntent"), 0);
    settings.setValue(AppSettings::key("lastMapIntent"), 2);
    settings.setValue(AppSettings::key("lastCorr1"), QStringLiteral("1.25"));
    settings.setValue(AppSettings::key("lastCorr3"), QStringLiteral("abc"));  // unusable
    settings.setValue(AppSettings::key("lastHue"), QStringLiteral("123.0"));
  }
  // key() places each name under an organisation and application group, as the full key here
  // shows.
  QCOMPARE(QSettings().value(QStringLiteral("Quorvane/Gamutry/lastHue")).toString(),
           QStringLiteral("123.0"));
  ProfileInfoForm window;
  QCOMPARE(child<QComboBox>(&window, "comboBoxGrayIntent")->currentIndex(), 0);
  QCOMPARE(child<QComboBox>(&window, "comboBoxMapIntent")->currentIndex(), 2);
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev1")->text(), QStringLiteral("1.25"));
  // lastCorr2 was never stored, so that field keeps its default of 1.0.
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev2")->text(), QStringLiteral("1.0"));
  // A stored text without a number leaves the default, never 0.
  QCOMPARE(child<QLineEdit>(&window, "lineEditCorrTVIDev3")->text(), QStringLiteral("1.0"));
  QCOMPARE(child<QLineEdit>(&window, "lineEditMapHue")->text(), QStringLiteral("123.0"));
}

// Stored intent values and the index they lead to: 0 and 2 are kept, the text "2" converts to 2,
// and 3, -1 and "abc" fall back to 1, the relative colorimetric default.
void MainWindowTest::unusableStoredIntentFallsBack_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<int>("index");
  QTest::newRow("perceptual") << QVariant(0) << 0;
  QTest::newRow("saturation") << QVariant(2) << 2;
  QTest::newRow("as text") << QVariant(QStringLiteral("2")) << 2;
  QTest::newRow("past the end") << QVariant(3) << 1;
  QTest::newRow("negative") << QVariant(-1) << 1;
  QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 1;
}

// The same value is stored for both intents, so both boxes must make the same choice.
void MainWindowTest::unusableStoredIntentFallsBack() {
  QFETCH(QVariant, value);
  QFETCH(int, index);
  QSettings().setValue(AppSettings::key("lastGrayIntent"), value);
  QSettings().setValue(AppSettings::key("lastMapIntent"), value);
  ProfileInfoForm window;
  QCOMPARE(child<QComboBox>(&window, "comboBoxGrayIntent")->currentIndex(), index);
  QCOMPARE(child<QComboBox>(&window, "comboBoxMapIntent")->currentIndex(), index);
}

void MainWindowTest::closeAndExitWriteSettings_data() {
  QTest::addColumn<bool>("exit");
  QTest::newRow("Close") << false;
  QTest::newRow("Exit") << true;
}

// Runs once for Close and once for Exit. Only the window whose action fired writes its fields, and
// both actions write the same keys.
void MainWindowTest::closeAndExitWriteSettings() {
  QFETCH(bool, exit);
  auto* window = new ProfileInfoForm;
  auto* other = new ProfileInfoForm;
  window->show();
  other->show();
  child<QComboBox>(window, "comboBoxGrayIntent")->setCurrentIndex(2);
  child<QComboBox>(window, "comboBoxMapIntent")->setCurrentIndex(0);
  child<QLineEdit>(window, "lineEditCorrTVIDev1")->setText(QStringLiteral("1.3"));
  // Padded with spaces and written with a decimal comma; the stored text is "0.9", the number the
  // field holds rather than its raw text.
  child<QLineEdit>(window, "lineEditCorrTVIDev4")->setText(QStringLiteral(" 0,9 "));
  child<QLineEdit>(window, "lineEditMapHue")->setText(QStringLiteral("45.5"));
  // The other window holds a different hue, so the stored 45.5 shows that only the acting window
  // wrote lastHue.
  child<QLineEdit>(other, "lineEditMapHue")->setText(QStringLiteral("200.0"));

  child<QAction>(window, exit ? "fileExitAction" : "fileCloseAction")->trigger();

  QCOMPARE(stored("lastGrayIntent").toInt(), 2);
  QCOMPARE(stored("lastMapIntent").toInt(), 0);
  QCOMPARE(stored("lastCorr1").toString(), QStringLiteral("1.3"));
  // Fields left untouched are written too, as their defaults of 1.0.
  QCOMPARE(stored("lastCorr2").toString(), QStringLiteral("1.0"));
  QCOMPARE(stored("lastCorr3").toString(), QStringLiteral("1.0"));
  QCOMPARE(stored("lastCorr4").toString(), QStringLiteral("0.9"));  // the value it holds
  QCOMPARE(stored("lastHue").toString(), QStringLiteral("45.5"));   // from this window
  // No profile was opened, so no profile path is written.
  QVERIFY(!stored("lastProfilePath").isValid());
  QVERIFY(!window->isVisible());
  QCOMPARE(other->isVisible(), !exit);  // Exit closes every window
  // A closed window is hidden, not destroyed.
  QCOMPARE(ProfileInfoForm::windowList().size(), 2);

  // The next window starts from what was written.
  ProfileInfoForm next;
  QCOMPARE(child<QLineEdit>(&next, "lineEditMapHue")->text(), QStringLiteral("45.5"));
  QCOMPARE(child<QComboBox>(&next, "comboBoxGrayIntent")->currentIndex(), 2);
}

// Closing through the title bar hides the window but writes no setting; only the menu's Close and
// Exit write them.
void MainWindowTest::titleBarCloseWritesNothing() {
  auto* window = new ProfileInfoForm;
  window->show();
  child<QComboBox>(window, "comboBoxGrayIntent")->setCurrentIndex(0);
  child<QLineEdit>(window, "lineEditCorrTVIDev2")->setText(QStringLiteral("1.7"));
  QVERIFY(window->close());  // what the window manager's close button does
  QVERIFY(!window->isVisible());
  QVERIFY(QSettings().allKeys().isEmpty());
  // Without a profile the intent slots write nothing either.
  window->grayIntentChange();
  window->mapIntentChange();
  QVERIFY(QSettings().allKeys().isEmpty());
}

// The window holds no profile, so File, Open loads into this same window instead of making a new
// one. The chosen path is stored even though loading it fails.
void MainWindowTest::openWithoutProfileUsesThisWindow() {
  QTemporaryFile file;
  // Opening a QTemporaryFile creates an empty file on disk with a unique name.
  QVERIFY(file.open());
  dialogAnswer_ = file.fileName();
  auto* window = new ProfileInfoForm;
  child<QAction>(window, "fileOpenAction")->trigger();
  QCOMPARE(dialogCalls_, 1);
  QCOMPARE(dialogCaption_, QStringLiteral("Choose ICC output profile"));
  QCOMPARE(dialogDir_, AppSettings::systemProfileFolder());
  QCOMPARE(ProfileInfoForm::windowList().size(), 1);
  QCOMPARE(stored("lastProfilePath").toString(), file.fileName());
  // The empty file reached setProfile, which refuses it.
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].text, QStringLiteral("Failed to read profile ") + file.fileName());

  // The next dialog starts at the stored path.
  dialogAnswer_.clear();
  // An empty answer is a cancelled dialog, so chooseProfile returns false; the dialog now starts
  // at the stored file path rather than the system folder.
  QVERIFY(!window->chooseProfile());
  QCOMPARE(dialogDir_, file.fileName());
}

// ShowingWindow claims to hold a profile, so File, Open puts the chosen file into a new window
// placed 20 pixels right and down: a first window at (100, 80) puts the second at (120, 100).
void MainWindowTest::openWithProfileOpensSecondWindow() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // writeFile returns the written file's path, so an empty result means the fixture could not be
  // written.
  dialogAnswer_ = fixtures::writeFile(QDir(dir.path()), QStringLiteral("second.icc"),
                                      fixtures::profileImage(fixtures::cmykTags()));
  QVERIFY(!dialogAnswer_.isEmpty());
  auto* first = new ShowingWindow;
  first->move(100, 80);
  first->show();
  child<QAction>(first, "fileOpenAction")->trigger();
  QCOMPARE(dialogCalls_, 1);
  QCOMPARE(ProfileInfoForm::windowList().size(), 2);
  ProfileInfoForm* second = ProfileInfoForm::windowList().last();
  QVERIFY(second != first);
  QVERIFY(second->isVisible());
  QVERIFY(second->heldProfile());
  QCOMPARE(second->pos(), first->pos() + QPoint(20, 20));
  QCOMPARE(stored("lastProfilePath").toString(), dialogAnswer_);

  // The second window starts the hue spin, then is closed: it is freed with
  // its profile and leaves the window list, and the spin goes on in the
  // window that is left.
  child<SpinLineEdit>(second, "lineEditMapHue")->setText(QStringLiteral("40"));
  // Checking Spin in the second window shows as checked in the first as well, so the spin state is
  // shared between windows.
  child<QCheckBox>(second, "checkBoxMapSpin")->setChecked(true);
  QVERIFY(child<QCheckBox>(first, "checkBoxMapSpin")->isChecked());
  // A QPointer becomes null when its object is destroyed, which shows whether closing freed the
  // second window.
  QPointer<ProfileInfoForm> watch(second);
  // The window logs "result 1" as it is destroyed; Qt Test fails the test if an ignored message
  // never arrives, so this also proves the window was destroyed.
  QTest::ignoreMessage(QtDebugMsg, "result 1");
  QVERIFY(second->close());
  // Closing only schedules the deletion; delivering DeferredDelete here destroys the window before
  // the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!watch);
  QCOMPARE(ProfileInfoForm::windowList(), QList<ProfileInfoForm*>{first});
  QVERIFY(first->hueSpin().timer().isActive());
  // One tick goes on from the hue set in the closed window, 40, so the first window shows 41.0
  // after a step of 1.
  first->timerSpin();
  QCOMPARE(child<SpinLineEdit>(first, "lineEditMapHue")->text(), QStringLiteral("41.0"));
  // Unchecking Spin stops the shared timer.
  child<QCheckBox>(first, "checkBoxMapSpin")->setChecked(false);
  QVERIFY(!first->hueSpin().timer().isActive());

  // The first window is not one File, Open made: closing only hides it.
  QVERIFY(first->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCOMPARE(ProfileInfoForm::windowList(), QList<ProfileInfoForm*>{first});
}

// dialogAnswer_ is still empty from init, so the dialog counts as cancelled.
void MainWindowTest::openCancelledOpensNothing() {
  auto* first = new ShowingWindow;
  first->show();
  first->fileOpen();  // no window is made for a cancelled dialog
  QCOMPARE(dialogCalls_, 1);
  QCOMPARE(ProfileInfoForm::windowList().size(), 1);
  QVERIFY(!stored("lastProfilePath").isValid());
  QVERIFY(messages_.isEmpty());
}

// Row names tell what each case stores as the last profile path; only a path to an existing file
// is opened.
void MainWindowTest::chooseLastProfile_data() {
  QTest::addColumn<int>("kind");  // 0 unset, 1 existing file, 2 deleted file, 3 directory
  QTest::addColumn<bool>("result");
  QTest::newRow("unset: home directory") << 0 << false;
  QTest::newRow("existing file") << 1 << true;
  QTest::newRow("deleted file") << 2 << false;
  QTest::newRow("directory") << 3 << false;
}

// The temporary directory and the file inside it are removed when the test ends, so kind 2 stores
// a file path that was never created.
void MainWindowTest::chooseLastProfile() {
  QFETCH(int, kind);
  QFETCH(bool, result);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("last.icc"));
  // An empty file is created and closed again at the end of this block.
  if (kind == 1) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  if (kind == 1 || kind == 2) AppSettings::setLastProfilePath(file);
  if (kind == 3) AppSettings::setLastProfilePath(dir.path());

  ProfileInfoForm window;
  // In start-up mode the stored path is opened only when it names an existing file, and no dialog
  // is shown whatever the case.
  QCOMPARE(window.chooseProfile(true), result);
  QCOMPARE(dialogCalls_, 0);  // never a dialog at start-up
  // Only the existing (empty) file reaches setProfile, which refuses it.
  QCOMPARE(messages_.size(), kind == 1 ? 1 : 0);
  if (kind == 1) QCOMPARE(messages_[0].title, QStringLiteral("Failed to read profile"));
}

// A null path is ignored without a message, while an empty string is still taken as a path and
// fails with an empty name after the text. A missing file also fails and leaves the window title
// unchanged.
void MainWindowTest::setParamsAndOpenFailures() {
  ProfileInfoForm window;
  window.setParams(QString());
  QVERIFY(messages_.isEmpty());

  window.setParams(QStringLiteral(""));
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].title, QStringLiteral("Failed to open file"));
  QCOMPARE(messages_[0].text, QStringLiteral("Failed to open profile "));

  const QString missing = QStringLiteral("/nonexistent/dir/x.icc");
  window.setParams(missing);
  QCOMPARE(messages_.size(), 2);
  QCOMPARE(messages_[1].text, QStringLiteral("Failed to open profile ") + missing);
  QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane Gamutry"));
}

// An empty list only writes the debug note. With two paths, only the first reaches
// processDocument, and a note says the rest are not opened.
void MainWindowTest::openDocuments() {
  ProfileInfoForm window;
  QSignalSpy spy(&window, &ProfileInfoForm::processDocument);

  // The note is a debug message, written only because initTestCase enabled that category, and
  // expecting it makes its absence fail the test.
  QTest::ignoreMessage(QtDebugMsg, "openDocs...");
  window.openDocuments({});
  QCOMPARE(spy.count(), 0);

  QTest::ignoreMessage(QtDebugMsg, "openDocs...");
  QTest::ignoreMessage(QtDebugMsg, "openDocuments: multiple docs are not supported");
  window.openDocuments(
      {QStringLiteral("/nonexistent/a.icc"), QStringLiteral("/nonexistent/b.icc")});
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy[0][0].toString(), QStringLiteral("/nonexistent/a.icc"));
  // processDocument loads through setProfile.
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].text, QStringLiteral("Failed to open profile /nonexistent/a.icc"));
}

// The URL list mixes one remote address with two local files. Drag enter is accepted because local
// files are present, and the drop emits dropOpenDocuments with only the local paths, in order, of
// which only the first is opened.
void MainWindowTest::dropsOpenTheFirstFile() {
  ProfileInfoForm window;
  window.show();
  QVERIFY(window.acceptDrops());
  QSignalSpy dropped(&window, &ProfileInfoForm::dropOpenDocuments);

  QMimeData mime;
  mime.setUrls({QUrl(QStringLiteral("https://example.org/x.icc")),
                QUrl::fromLocalFile(QStringLiteral("/nonexistent/first.icc")),
                QUrl::fromLocalFile(QStringLiteral("/nonexistent/second.icc"))});
  const QPoint at(100, 100);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QVERIFY(enter.isAccepted());

  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QTest::ignoreMessage(QtDebugMsg, "openDocs...");
  QTest::ignoreMessage(QtDebugMsg, "openDocuments: multiple docs are not supported");
  QApplication::sendEvent(&window, &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(dropped.count(), 1);
  QCOMPARE(dropped[0][0].toStringList(), (QStringList{QStringLiteral("/nonexistent/first.icc"),
                                                      QStringLiteral("/nonexistent/second.icc")}));
  QCOMPARE(messages_.size(), 1);
  QCOMPARE(messages_[0].text, QStringLiteral("Failed to open profile /nonexistent/first.icc"));
}

// Plain text and a remote-only URL list must both be refused on drag enter and on drop, with no
// signal and no message.
void MainWindowTest::dragsWithoutLocalFilesAreRefused() {
  ProfileInfoForm window;
  window.show();
  QSignalSpy dropped(&window, &ProfileInfoForm::dropOpenDocuments);
  QMimeData text;
  text.setText(QStringLiteral("/some/path.icc"));
  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/x.icc"))});
  for (QMimeData* mime : {&text, &remote}) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // A new QEvent starts out accepted, so it is reset first and only the window can leave it
    // accepted.
    enter.setAccepted(false);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(!drop.isAccepted());
  }
  QCOMPARE(dropped.count(), 0);
  QVERIFY(messages_.isEmpty());
}

// Leaving the mapping tab for any other tab unchecks Spin, while arriving at the mapping tab
// leaves it checked.
void MainWindowTest::tabChangeUnchecksSpin_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<bool>("checkedAfter");
  const QString mapping = QStringLiteral("tabMapping");
  QTest::newRow("mapping to general") << mapping << QStringLiteral("tabGeneral") << false;
  QTest::newRow("mapping to tags") << mapping << QStringLiteral("tabTags") << false;
  QTest::newRow("mapping to tone value") << mapping << QStringLiteral("tabTVI") << false;
  QTest::newRow("mapping to gray") << mapping << QStringLiteral("tabGray") << false;
  QTest::newRow("gray to mapping") << QStringLiteral("tabGray") << mapping << true;
}

void MainWindowTest::tabChangeUnchecksSpin() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(bool, checkedAfter);
  ProfileInfoForm window;
  window.show();
  auto* tabs = child<QTabWidget>(&window, "tabWidget");
  auto* spin = child<QCheckBox>(&window, "checkBoxMapSpin");
  // setCurrentWidget emits the tab widget's change signal, which drives the window's tabChanged
  // slot.
  tabs->setCurrentWidget(window.findChild<QWidget*>(from));
  spin->setChecked(true);
  tabs->setCurrentWidget(window.findChild<QWidget*>(to));
  QCOMPARE(spin->isChecked(), checkedAfter);
  // The slot itself, called directly.
  spin->setChecked(true);
  // Passing any tab but the mapping tab unchecks Spin, and passing the mapping tab leaves it as it
  // is.
  window.tabChanged(child<QWidget>(&window, "tabGeneral"));
  QVERIFY(!spin->isChecked());
  spin->setChecked(true);
  window.tabChanged(child<QWidget>(&window, "tabMapping"));
  QVERIFY(spin->isChecked());
}

// Windows enter the list in the order they are built and leave it when deleted; deleting one
// writes the "result 1" debug line.
void MainWindowTest::windowList() {
  QVERIFY(ProfileInfoForm::windowList().isEmpty());
  auto* a = new ProfileInfoForm;
  auto* b = new ProfileInfoForm;
  QCOMPARE(ProfileInfoForm::windowList(), (QList<ProfileInfoForm*>{a, b}));
  QTest::ignoreMessage(QtDebugMsg, "result 1");
  delete a;
  QCOMPARE(ProfileInfoForm::windowList(), (QList<ProfileInfoForm*>{b}));
}

// The centre label must hold the scaled banner itself. Each edge label must hold a one-pixel
// column taken from the banner's first or last column and stretch it over its own width.
void MainWindowTest::bannerEdgeColumns() {
  ProfileInfoForm window;
  const QImage scaled = scaledBanner();
  QVERIFY(!scaled.isNull());
  const QImage head = child<QLabel>(&window, "labelHead")->pixmap().toImage();
  const QImage left = child<QLabel>(&window, "labelHead_left")->pixmap().toImage();
  const QImage right = child<QLabel>(&window, "labelHead_right")->pixmap().toImage();
  QCOMPARE(head.size(), scaled.size());
  // Both sides are put in the same pixel format first, so only the pixels decide the comparison.
  QCOMPARE(head.convertToFormat(scaled.format()), scaled);
  QVERIFY(sameColumn(left.convertToFormat(scaled.format()), scaled, 0));
  QVERIFY(sameColumn(right.convertToFormat(scaled.format()), scaled, scaled.width() - 1));
  QVERIFY(child<QLabel>(&window, "labelHead_left")->hasScaledContents());
  QVERIFY(child<QLabel>(&window, "labelHead_right")->hasScaledContents());
  // Our banner has strong, different edge colours: a dark blue and an orange.
  const QColor l = scaled.pixelColor(0, scaled.height() / 2);
  const QColor r = scaled.pixelColor(scaled.width() - 1, scaled.height() / 2);
  QVERIFY(l.blue() > l.red() + 40);
  QVERIFY(r.red() > r.blue() + 120);
}

// Rendered, the two edge labels fill the rest of the header row with the edge
// colours, so the banner seems to run from border to border.
void MainWindowTest::bannerReachesTheWindowEdges() {
  // At 900 pixels wide, the two edge labels each take more than 100 pixels. The three header
  // labels must touch with no gap, since QRect::right is left plus width minus 1, so a left label
  // from 11 with width 200 ends at 210 and the banner must start at 211.
  ProfileInfoForm window;
  window.resize(900, 552);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* left = child<QLabel>(&window, "labelHead_left");
  auto* head = child<QLabel>(&window, "labelHead");
  auto* right = child<QLabel>(&window, "labelHead_right");
  QVERIFY(left->width() > 100);
  QVERIFY(right->width() > 100);
  QCOMPARE(left->geometry().right() + 1, head->geometry().left());
  QCOMPARE(head->geometry().right() + 1, right->geometry().left());
  const QImage shot = window.grab().toImage();
  const QImage scaled = scaledBanner();
  // The sample points lie two pixels inside the left label's edge and three inside the right
  // label's edge, in window coordinates.
  const QPoint leftMiddle = left->mapTo(&window, QPoint(2, left->height() / 2));
  const QPoint rightMiddle = right->mapTo(&window, QPoint(right->width() - 3, right->height() / 2));
  // grab() renders in device pixels, so window points are scaled by the device pixel ratio; at
  // ratio 2 the point (13, 40) is read at (26, 80).
  const double dpr = shot.devicePixelRatio();
  QCOMPARE(shot.pixelColor(leftMiddle * dpr).rgb(),
           scaled.pixelColor(0, scaled.height() / 2).rgb());
  QCOMPARE(shot.pixelColor(rightMiddle * dpr).rgb(),
           scaled.pixelColor(scaled.width() - 1, scaled.height() / 2).rgb());
}

// The Resources directory beside the test binary is renamed, so the window finds no images. The
// header labels and icon then stay empty and no message is shown.
void MainWindowTest::missingImagesLeaveHeaderEmpty() {
  QDir binDir(QCoreApplication::applicationDirPath());
  QVERIFY(binDir.rename(QStringLiteral("Resources"), QStringLiteral("Resources.hidden")));
  // qScopeGuard renames the directory back when restore leaves scope, even when a failed QVERIFY
  // returns early, so later tests still find the banner.
  auto restore = qScopeGuard(
      [&] { binDir.rename(QStringLiteral("Resources.hidden"), QStringLiteral("Resources")); });
  ProfileInfoForm window;
  for (const char* name : {"labelHead_left", "labelHead", "labelHead_right"})
    QVERIFY(child<QLabel>(&window, name)->pixmap().isNull());
  QVERIFY(window.windowIcon().isNull());
  QVERIFY(messages_.isEmpty());
}

// Entries that are not valid colours are skipped. Exactly 360 must be valid, and each must be
// fully saturated and opaque, with its highest channel 255 and its lowest 0.
void MainWindowTest::hueColorTable() {
  ProfileInfoForm window;
  const HueColorTable& table = window.hueColorTable();
  int valid = 0;
  for (const QColor& c : table) {
    if (!c.isValid()) continue;
    ++valid;
    // Every colour is an edge of the RGB cube: one channel 255, one 0.
    const int hi = qMax(c.red(), qMax(c.green(), c.blue()));
    const int lo = qMin(c.red(), qMin(c.green(), c.blue()));
    QCOMPARE(hi, 255);
    QCOMPARE(lo, 0);
    QCOMPARE(c.alpha(), 255);
  }
  QCOMPARE(valid, 360);
  // Entries worked out independently (double precision, same rule): the last
  // edge colour that lands on an index wins.
  QCOMPARE(table[0].rgb(), qRgb(255, 0, 138));
  QCOMPARE(table[40].rgb(), qRgb(255, 0, 20));  // next to the red primary
  QCOMPARE(table[90].rgb(), qRgb(255, 221, 0));
  QCOMPARE(table[135].rgb(), qRgb(0, 255, 38));
  QCOMPARE(table[200].rgb(), qRgb(0, 249, 255));
  QCOMPARE(table[300].rgb(), qRgb(0, 37, 255));
  QCOMPARE(table[330].rgb(), qRgb(255, 0, 241));
}

// Saves one PNG per tab into the build's screenshot directory, named after the tab's object name,
// such as mainwindow-tabGeneral.png. Each tab is made current before the grab so the image shows
// that tab.
void MainWindowTest::screenshot() {
  ProfileInfoForm window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // mkpath also creates missing parent directories and returns true when the directory already
  // exists.
  QVERIFY(QDir().mkpath(QStringLiteral(GAMUTRY_SCREENSHOT_DIR)));
  const QString dir = QStringLiteral(GAMUTRY_SCREENSHOT_DIR);
  auto* tabs = child<QTabWidget>(&window, "tabWidget");
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    const QString file = dir + QStringLiteral("/mainwindow-") + tabs->widget(i)->objectName() +
                         QStringLiteral(".png");
    QVERIFY(window.grab().save(file));
  }
}

// QTEST_MAIN creates the application object, then runs the private slots in the order they are
// declared, feeding each _data slot's rows to its test.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
