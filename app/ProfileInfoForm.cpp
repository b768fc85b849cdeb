#include "ProfileInfoForm.h"

#include "AccuracyTab.h"
#include "AppSettings.h"
#include "Diagram.h"
#include "GamutMappingTab.h"
#include "GamutTab.h"
#include "GamutView.h"
#include "GraySeparationTab.h"
#include "LookupTab.h"
#include "QvrnFramework.h"
#include "TagsTab.h"
#include "ToneValueTab.h"

#include <QApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

// Developer notes of the window ("result 1" when a window goes, dropped
// documents); silent unless switched on, e.g.
// QT_LOGGING_RULES="gamutry.window.debug=true".
Q_LOGGING_CATEGORY(windowNotes, "gamutry.window", QtInfoMsg)

namespace {

const char* const programVersion = "1.0.1";

// Why a correction factor exists, where the user meets it.
const char* const correctionTip = QT_TRANSLATE_NOOP(
    "ProfileInfoForm",
    "Tone value estimates from colorimetric data differ from densitometric results. You can "
    "specify a correction factor to compensate: the channel's tone value increase is multiplied "
    "by it (0 to 100). Cyan starts at 1.1, the others at 1.0: cyan is measured here by the X "
    "component, which also sees the blue light a cyan ink lets through, so its colorimetric "
    "estimate runs lower than a densitometer's red-filter reading. Return, Enter or leaving the "
    "field applies the value.");

// The local files among dropped or dragged URLs.
QStringList localFiles(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  const QList<QUrl> urls = mime->urls();
  for (const QUrl& url : urls)
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

QList<ProfileInfoForm*> ProfileInfoForm::windows_;
std::function<void(const QString&, const QString&)> ProfileInfoForm::messageHook;
std::function<QString(QWidget*, const QString&, const QString&)> ProfileInfoForm::fileDialogHook;

ProfileInfoForm::ProfileInfoForm(QWidget* parent) : QMainWindow(parent) {
  ui.setupUi(this);
  statusBar()->hide();
  windows_.append(this);

  setWindowTitle(QString::fromLatin1(Qvrn_findStyleElement("vendor")) + QLatin1Char(' ') +
                 QString::fromLatin1(Qvrn_findStyleElement("product")));

  setUpBanner();
  const QImage icon(resourceDirectory() + QStringLiteral("about.png"));
  if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  setUpFileMenu();
  setUpHelpMenu();

  // Correction factors: 0 to 100 in steps of 0.1, shown with up to two
  // decimals; the hue in degrees, 359 stepping on to 0 and typed values
  // taken modulo 360.
  int channel = 1;
  for (SpinLineEdit* field : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2,
                              ui.lineEditCorrTVIDev3, ui.lineEditCorrTVIDev4}) {
    field->decimals = 2;
    field->singleStep = 0.1;
    field->setValue(AppSettings::defaultCorr(channel++).toDouble());
    field->setToolTip(tr(correctionTip));
  }
  ui.textCorrChannel->setToolTip(tr(correctionTip));
  ui.lineEditMapHue->maximum = 359;
  ui.lineEditMapHue->wrapping = true;
  ui.lineEditMapHue->setValue(0);
  // A long path must not widen the window: the label takes the width it gets.
  ui.textLabelPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The General tab is what a first start shows: its File row says how to
  // begin, as the empty charts do, until a profile takes its place.
  ui.textLabelPath->setText(
      tr("No profile is open: open one with File, Open (Ctrl+O), or drop "
         "a profile file onto this window."));
  ui.lineEditMapHue->setToolTip(
      tr("Hue angle in degrees (0 to 360; 400 is taken as 40). Return, Enter or leaving the "
         "field applies it; the arrow keys step it."));

  toneTab_ = std::make_unique<ToneValueTab>(
      ToneValueTab::Widgets{
          ui.diagramTVI,
          {ui.checkBoxTVIDev1, ui.checkBoxTVIDev2, ui.checkBoxTVIDev3, ui.checkBoxTVIDev4},
          {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2, ui.lineEditCorrTVIDev3,
           ui.lineEditCorrTVIDev4}},
      session_);
  grayTab_ = std::make_unique<GraySeparationTab>(
      GraySeparationTab::Widgets{ui.comboBoxGrayIntent, ui.textLabelTAC, ui.textKMax,
                                 ui.textLabelKMax, ui.textKStart, ui.textLabelKStart,
                                 ui.diagramGray, ui.textTAC},
      session_, &AppSettings::setLastGrayIntent);
  // The spin's timer steps every window; this window joins it here.
  mapTab_ = std::make_unique<GamutMappingTab>(
      GamutMappingTab::Widgets{ui.comboBoxMapIntent, ui.lineEditMapHue, ui.checkBoxMapSpin,
                               ui.diagramMap},
      session_, hueColors, &AppSettings::setLastMapIntent);
  connect(ui.checkBoxMapSpin, &QCheckBox::toggled, this, &ProfileInfoForm::spinMap);
  gamutTab_ = std::make_unique<GamutTab>(
      session_, GamutTab::Hooks{[this](const QString& caption) {
                                  return askForFile(caption, AppSettings::lastProfilePath());
                                },
                                [this](const QString& title, const QString& text) {
                                  showWarning(title, text);
                                }});
  ui.tabWidget->insertTab(ui.tabWidget->indexOf(ui.tabMapping) + 1, gamutTab_->page(), tr("Gamut"));
  // A worst colour of the Accuracy tab is shown at its hue on the Gamut mapping tab.
  accuracyTab_ = std::make_unique<AccuracyTab>(ui.tabWidget, session_, [this](double hue) {
    ui.tabWidget->setCurrentWidget(ui.tabMapping);
    ui.lineEditMapHue->setValue(hue);
    updateMap();
  });
  tagsTab_ = std::make_unique<TagsTab>(ui.tabWidget, ui.tabGeneral, session_);
  lookupTab_ = std::make_unique<LookupTab>(ui.tabWidget, session_);
  using Points = LookupTab::ChartPoints;
  lookupTab_->watchChart(ui.diagramTVI, Points::ToneValue, tr("Tone value increase"));
  lookupTab_->watchChart(ui.diagramGray, Points::GrayRamp, tr("Gray separation"));
  lookupTab_->watchChart(ui.diagramMap, Points::HueSlice, tr("Gamut mapping"),
                         [this] { return ui.lineEditMapHue->text().toDouble(); });
  if (auto* chart =
          accuracyTab_->page()->findChild<Diagram*>(QStringLiteral("diagramAccuracyGray")))
    lookupTab_->watchChart(chart, Points::GrayRamp, tr("Gray balance"));
  if (auto* view = gamutTab_->page()->findChild<GamutView*>(QStringLiteral("gamutView")))
    lookupTab_->watchGamut(view, tr("Gamut"));

  setUpChartExport();

  readSettings();
  setAcceptDrops(true);
  // A profile dropped on a number field opens too, instead of pasting its path.
  for (SpinLineEdit* edit : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2, ui.lineEditCorrTVIDev3,
                             ui.lineEditCorrTVIDev4, ui.lineEditMapHue})
    edit->setAcceptDrops(false);
  connectWidgets();

  fillHueColors(hueColors);
}

// The tabs leave the hue spin and the session's converters go before its
// profile by member order alone.
ProfileInfoForm::~ProfileInfoForm() {
  const bool removed = windows_.removeOne(this);
  qCDebug(windowNotes, "result %d", removed ? 1 : 0);
}

const QList<ProfileInfoForm*>& ProfileInfoForm::windowList() { return windows_; }

const HueSpin& ProfileInfoForm::hueSpin() const { return mapTab_->hueSpin(); }

QString ProfileInfoForm::resourceDirectory() {
  return QFileInfo(QCoreApplication::applicationDirPath()).absoluteFilePath() +
         QStringLiteral("/Resources/");
}

void ProfileInfoForm::showWarning(const QString& title, const QString& text) {
  if (messageHook) {
    messageHook(title, text);
    return;
  }
  // Texts carry paths and bytes from profile files: shown as they are,
  // never as markup.
  // A detail after a blank line goes below the text, in the box's smaller
  // informative part.
  const int split = text.indexOf(QStringLiteral("\n\n"));
  QMessageBox box(QMessageBox::Warning, title, split < 0 ? text : text.left(split), QMessageBox::Ok,
                  messageParent_);
  box.setTextFormat(Qt::PlainText);
  if (split >= 0) box.setInformativeText(text.mid(split + 2));
  box.exec();
}

// The banner at half its height in the middle; its outer pixel columns stretch
// to the window's edges in the labels on either side. Without the image the
// three labels stay empty.
void ProfileInfoForm::setUpBanner() {
  ui.labelHead_left->clear();
  ui.labelHead->clear();
  ui.labelHead_right->clear();
  const QImage banner(resourceDirectory() + QStringLiteral("banner.png"));
  if (banner.isNull() || banner.height() < 2) return;
  const QImage scaled = banner.scaledToHeight(banner.height() / 2, Qt::SmoothTransformation);
  ui.labelHead->setPixmap(QPixmap::fromImage(scaled));
  ui.labelHead_left->setPixmap(QPixmap::fromImage(scaled.copy(0, 0, 1, scaled.height())));
  ui.labelHead_right->setPixmap(
      QPixmap::fromImage(scaled.copy(scaled.width() - 1, 0, 1, scaled.height())));
}

void ProfileInfoForm::setUpHelpMenu() {
  QMenu* menu = menuBar()->addMenu(tr("&Help"));
  menu->setObjectName(QStringLiteral("Help"));
  // The actions belong to the window, the menu only shows them.
  auto add = [this, menu](const QString& text, void (ProfileInfoForm::*slot)()) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    return action;
  };
  add(tr("&About..."), &ProfileInfoForm::about)->setMenuRole(QAction::AboutRole);
  add(tr("Help"), &ProfileInfoForm::help)->setShortcut(QKeySequence::HelpContents);
  menu->addSeparator();
  const char* updater = Qvrn_findStyleElement("updater");
  if (!updater || qstrcmp(updater, "false") != 0)
    add(tr("&Update..."), &ProfileInfoForm::updateDialog);
  add(tr("&Support..."), &ProfileInfoForm::supportDialog);
}

void ProfileInfoForm::readSettings() {
  ui.comboBoxGrayIntent->setCurrentIndex(AppSettings::lastGrayIntent());
  ui.comboBoxMapIntent->setCurrentIndex(AppSettings::lastMapIntent());
  // Stored texts go through the fields' own rules: one that holds no usable
  // number (an old or edited store) leaves the default.
  int channel = 1;
  for (SpinLineEdit* field : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2,
                              ui.lineEditCorrTVIDev3, ui.lineEditCorrTVIDev4}) {
    field->setText(AppSettings::lastCorr(channel++));
    field->apply();
  }
  ui.lineEditMapHue->setText(AppSettings::lastHue());
  ui.lineEditMapHue->apply();
}

void ProfileInfoForm::writeSettings() const {
  AppSettings::setLastGrayIntent(ui.comboBoxGrayIntent->currentIndex());
  AppSettings::setLastMapIntent(ui.comboBoxMapIntent->currentIndex());
  // The values the fields compute with, in their format (a text being typed
  // counts when it holds a number).
  int channel = 1;
  for (const SpinLineEdit* field : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2,
                                    ui.lineEditCorrTVIDev3, ui.lineEditCorrTVIDev4})
    AppSettings::setLastCorr(channel++, field->format(field->value()));
  AppSettings::setLastHue(ui.lineEditMapHue->format(ui.lineEditMapHue->value()));
}

void ProfileInfoForm::connectWidgets() {
  connect(ui.comboBoxGrayIntent, &QComboBox::activated, this, &ProfileInfoForm::grayIntentChange);
  connect(ui.comboBoxMapIntent, &QComboBox::activated, this, &ProfileInfoForm::mapIntentChange);
  // Every number field applies on Return, Enter and leaving it (SpinLineEdit);
  // a new value redraws its tab.
  connect(ui.lineEditMapHue, &SpinLineEdit::valueChanged, this, &ProfileInfoForm::updateMap);
  connect(ui.tabWidget, &QTabWidget::currentChanged, this,
          [this](int index) { tabChanged(ui.tabWidget->widget(index)); });
  for (SpinLineEdit* field : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2,
                              ui.lineEditCorrTVIDev3, ui.lineEditCorrTVIDev4})
    connect(field, &SpinLineEdit::valueChanged, this, &ProfileInfoForm::updateTVI);
  for (QCheckBox* box :
       {ui.checkBoxTVIDev1, ui.checkBoxTVIDev2, ui.checkBoxTVIDev3, ui.checkBoxTVIDev4})
    connect(box, &QCheckBox::toggled, this, &ProfileInfoForm::updateTVI);
  connect(this, &ProfileInfoForm::dropOpenDocuments, this, &ProfileInfoForm::openDocuments);
  connect(this, &ProfileInfoForm::processDocument, this, &ProfileInfoForm::setProfile);
}

void ProfileInfoForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ProfileInfoForm::dropEvent(QDropEvent* event) {
  const QStringList paths = localFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit dropOpenDocuments(paths);
}

void ProfileInfoForm::fileOpen() {
  if (!holdsProfile()) {
    chooseProfile();
    return;
  }
  const QString path = askForFile(tr("Choose ICC output profile"), AppSettings::lastProfilePath());
  if (path.isEmpty()) return;
  AppSettings::setLastProfilePath(path);
  openInNewWindow(path);
}

ProfileInfoForm* ProfileInfoForm::openInNewWindow(const QString& path) {
  auto* window = new ProfileInfoForm;
  // Closing a window opened here frees it with its profile: a program left
  // open all day holds only the profiles it still shows. Its destructor takes
  // it off the window list and out of the hue spin.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(size());
  window->messageParent_ = this;
  window->setProfile(path);
  if (!window->holdsProfile()) {
    delete window;
    return nullptr;
  }
  window->messageParent_ = window;
  window->move(pos() + QPoint(20, 20));
  window->show();
  return window;
}

void ProfileInfoForm::openProfile(const QString& path) {
  if (holdsProfile())
    openInNewWindow(path);
  else
    setProfile(path);
}

void ProfileInfoForm::reload() {
  if (!currentPath_.isEmpty()) setProfile(currentPath_);
}

void ProfileInfoForm::setUpFileMenu() {
  QMenu* file = ui.File;
  reloadAction_ = new QAction(tr("&Reload"), this);
  reloadAction_->setObjectName(QStringLiteral("fileReloadAction"));
  reloadAction_->setShortcut(QKeySequence::Refresh);
  reloadAction_->setEnabled(false);
  connect(reloadAction_, &QAction::triggered, this, &ProfileInfoForm::reload);
  recentMenu_ = new QMenu(tr("Open &Recent"), this);
  recentMenu_->setObjectName(QStringLiteral("recentMenu"));
  // Filled when it opens, so that every window lists what any window opened.
  connect(recentMenu_, &QMenu::aboutToShow, this, &ProfileInfoForm::fillRecentMenu);
  file->insertMenu(ui.fileCloseAction, recentMenu_);
  file->insertAction(ui.fileCloseAction, reloadAction_);
  fillRecentMenu();
}

void ProfileInfoForm::fillRecentMenu() {
  recentMenu_->clear();
  const QStringList paths = AppSettings::recentFiles();
  int n = 0;
  for (const QString& path : paths) {
    const bool there = QFileInfo(path).isFile();
    // "&1 press.icc" with the folder beside it; a file that went away stays
    // listed, greyed, until a later opening pushes it out.
    QAction* action = recentMenu_->addAction(
        (n < 9 ? QStringLiteral("&%1 ").arg(n + 1) : QString()) +
        QFileInfo(path).fileName().replace(QLatin1Char('&'), QLatin1String("&&")) +
        QStringLiteral("  (") + QFileInfo(path).absolutePath() + QLatin1Char(')'));
    action->setData(path);
    action->setEnabled(there);
    if (!there) action->setToolTip(tr("%1 no longer exists").arg(path));
    connect(action, &QAction::triggered, this, [this, path] { openProfile(path); });
    ++n;
  }
  if (paths.isEmpty()) recentMenu_->addAction(tr("No recent files"))->setEnabled(false);
}

void ProfileInfoForm::centreOnWindow(QWidget* panel) const {
  if (!panel) return;
  panel->adjustSize();
  QRect box = panel->frameGeometry();
  box.moveCenter(frameGeometry().center());
  panel->move(box.topLeft());
}

void ProfileInfoForm::fileClose() {
  writeSettings();
  close();
}

void ProfileInfoForm::fileExit() {
  writeSettings();
  QApplication::closeAllWindows();
}

void ProfileInfoForm::about() {
  Qvrn_aboutPanel(programVersion);
  centreOnWindow(QvrnFramework::context()->aboutWindow());
}

void ProfileInfoForm::help() {
  Qvrn_showHelp();
  centreOnWindow(QvrnFramework::context()->helpWindow());
}

void ProfileInfoForm::updateDialog() { Qvrn_searchUpdate(); }

void ProfileInfoForm::supportDialog() {
  Qvrn_showSupport(programVersion);
  centreOnWindow(QvrnFramework::context()->supportWindow());
}

void ProfileInfoForm::openDocuments(const QStringList& paths) {
  qCDebug(windowNotes, "openDocs...");
  if (paths.isEmpty()) return;
  emit processDocument(paths.first());
  if (paths.size() > 1) qCDebug(windowNotes, "openDocuments: multiple docs are not supported");
}

bool ProfileInfoForm::chooseProfile(bool tryLast) {
  QString path = AppSettings::lastProfilePath();
  if (tryLast) {
    if (!QFileInfo(path).isFile()) return false;
  } else {
    path = askForFile(tr("Choose ICC output profile"), path);
    if (path.isEmpty()) return false;
  }
  AppSettings::setLastProfilePath(path);
  setProfile(path);
  return true;
}

bool ProfileInfoForm::chooseProfile() { return chooseProfile(false); }

QString ProfileInfoForm::askForFile(const QString& caption, const QString& dir) {
  // The folder of the last profile, or the system's profile folder when that
  // folder went away.
  QString start = dir;
  const QFileInfo info(dir);
  if (!info.isDir() && !info.absoluteDir().exists()) start = AppSettings::systemProfileFolder();
  return fileDialogHook ? fileDialogHook(this, caption, start)
                        : QFileDialog::getOpenFileName(this, caption, start, fileDialogFilter());
}

QString ProfileInfoForm::fileDialogFilter() {
  return tr("ICC profiles (*.icc *.icm *.ICC *.ICM)") + QStringLiteral(";;") + tr("All files (*)");
}

void ProfileInfoForm::tabChanged(QWidget* newtab) {
  if (newtab != ui.tabMapping) ui.checkBoxMapSpin->setChecked(false);
}

// The analysis tabs' slots: each tab is its controller's.

void ProfileInfoForm::updateTVI() { toneTab_->update(); }

void ProfileInfoForm::grayIntentChange() { grayTab_->intentChanged(); }

void ProfileInfoForm::updateTotalInkBlackMax() { grayTab_->updateInkLimits(); }

void ProfileInfoForm::updateGray() { grayTab_->update(); }

void ProfileInfoForm::mapIntentChange() { mapTab_->intentChanged(); }

void ProfileInfoForm::updateMap() { mapTab_->update(); }

void ProfileInfoForm::spinMap(bool on) { mapTab_->spin(on); }

void ProfileInfoForm::timerSpin() { mapTab_->spinStep(); }
