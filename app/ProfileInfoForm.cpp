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
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

namespace {

const char* const programVersion = "1.0.1";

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
  setUpHelpMenu();

  ui.lineEditCorrTVIDev1->setText(QStringLiteral("1.1"));
  ui.lineEditCorrTVIDev2->setText(QStringLiteral("1.0"));
  ui.lineEditCorrTVIDev3->setText(QStringLiteral("1.0"));
  ui.lineEditCorrTVIDev4->setText(QStringLiteral("1.0"));
  ui.lineEditMapHue->setText(QStringLiteral("0"));
  ui.lineEditMapHue->maximum = 359;  // degrees; 359 steps on to 0
  ui.lineEditMapHue->wrapping = true;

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
                                 ui.diagramGray},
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
    ui.lineEditMapHue->setText(QString::number(hue, 'f', 1));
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
  for (QLineEdit* edit : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2, ui.lineEditCorrTVIDev3,
                          ui.lineEditCorrTVIDev4, static_cast<QLineEdit*>(ui.lineEditMapHue)})
    edit->setAcceptDrops(false);
  connectWidgets();

  fillHueColors(hueColors);
}

// The tabs leave the hue spin and the session's converters go before its
// profile by member order alone.
ProfileInfoForm::~ProfileInfoForm() {
  const bool removed = windows_.removeOne(this);
  qDebug("result %d", removed ? 1 : 0);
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
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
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
  add(tr("Help"), &ProfileInfoForm::help);
  menu->addSeparator();
  const char* updater = Qvrn_findStyleElement("updater");
  if (!updater || qstrcmp(updater, "false") != 0)
    add(tr("&Update..."), &ProfileInfoForm::updateDialog);
  add(tr("&Support..."), &ProfileInfoForm::supportDialog);
}

void ProfileInfoForm::readSettings() {
  ui.comboBoxGrayIntent->setCurrentIndex(AppSettings::lastGrayIntent());
  ui.comboBoxMapIntent->setCurrentIndex(AppSettings::lastMapIntent());
  ui.lineEditCorrTVIDev1->setText(AppSettings::lastCorr(1));
  ui.lineEditCorrTVIDev2->setText(AppSettings::lastCorr(2));
  ui.lineEditCorrTVIDev3->setText(AppSettings::lastCorr(3));
  ui.lineEditCorrTVIDev4->setText(AppSettings::lastCorr(4));
  ui.lineEditMapHue->setText(AppSettings::lastHue());
}

void ProfileInfoForm::writeSettings() const {
  AppSettings::setLastGrayIntent(ui.comboBoxGrayIntent->currentIndex());
  AppSettings::setLastMapIntent(ui.comboBoxMapIntent->currentIndex());
  AppSettings::setLastCorr(1, ui.lineEditCorrTVIDev1->text());
  AppSettings::setLastCorr(2, ui.lineEditCorrTVIDev2->text());
  AppSettings::setLastCorr(3, ui.lineEditCorrTVIDev3->text());
  AppSettings::setLastCorr(4, ui.lineEditCorrTVIDev4->text());
  AppSettings::setLastHue(ui.lineEditMapHue->text());
}

void ProfileInfoForm::connectWidgets() {
  connect(ui.comboBoxGrayIntent, &QComboBox::activated, this, &ProfileInfoForm::grayIntentChange);
  connect(ui.comboBoxMapIntent, &QComboBox::activated, this, &ProfileInfoForm::mapIntentChange);
  // Stepping the hue or leaving its field redraws the slice; Return does nothing.
  connect(ui.lineEditMapHue, &SpinLineEdit::valueChanged, this, &ProfileInfoForm::updateMap);
  ui.lineEditMapHue->installEventFilter(this);
  connect(ui.tabWidget, &QTabWidget::currentChanged, this,
          [this](int index) { tabChanged(ui.tabWidget->widget(index)); });
  for (QLineEdit* edit : {ui.lineEditCorrTVIDev1, ui.lineEditCorrTVIDev2, ui.lineEditCorrTVIDev3,
                          ui.lineEditCorrTVIDev4}) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::returnPressed, this, &ProfileInfoForm::updateTVI);
  }
  for (QCheckBox* box :
       {ui.checkBoxTVIDev1, ui.checkBoxTVIDev2, ui.checkBoxTVIDev3, ui.checkBoxTVIDev4})
    connect(box, &QCheckBox::toggled, this, &ProfileInfoForm::updateTVI);
  connect(this, &ProfileInfoForm::dropOpenDocuments, this, &ProfileInfoForm::openDocuments);
  connect(this, &ProfileInfoForm::processDocument, this, &ProfileInfoForm::setProfile);
}

bool ProfileInfoForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == ui.lineEditMapHue)
      updateMap();
    else if (watched == ui.lineEditCorrTVIDev1 || watched == ui.lineEditCorrTVIDev2 ||
             watched == ui.lineEditCorrTVIDev3 || watched == ui.lineEditCorrTVIDev4)
      updateTVI();
  }
  return QMainWindow::eventFilter(watched, event);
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
  auto* window = new ProfileInfoForm;
  // Closing a window opened here frees it with its profile: a program left
  // open all day holds only the profiles it still shows. Its destructor takes
  // it off the window list and out of the hue spin.
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (window->chooseProfile()) {
    window->move(pos() + QPoint(20, 20));
    window->show();
  } else {
    delete window;
  }
}

void ProfileInfoForm::fileClose() {
  writeSettings();
  close();
}

void ProfileInfoForm::fileExit() {
  writeSettings();
  QApplication::closeAllWindows();
}

void ProfileInfoForm::about() { Qvrn_aboutPanel(programVersion); }

void ProfileInfoForm::help() { Qvrn_showHelp(); }

void ProfileInfoForm::updateDialog() { Qvrn_searchUpdate(); }

void ProfileInfoForm::supportDialog() { Qvrn_showSupport(programVersion); }

void ProfileInfoForm::openDocuments(const QStringList& paths) {
  qDebug("openDocs...");
  if (paths.isEmpty()) return;
  emit processDocument(paths.first());
  if (paths.size() > 1) qDebug("openDocuments: multiple docs are not supported");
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
  return fileDialogHook ? fileDialogHook(this, caption, dir)
                        : QFileDialog::getOpenFileName(this, caption, dir);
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
