#pragma once
// The program's main window: one window shows one profile. It builds the four
// tabs, the header banner and the menus, restores the analysis settings, wires
// every widget to its slot and offers the File and Help menu operations.
//
// The profile and its converters are the window's ProfileSession; each
// analysis tab is a controller in views/ (ToneValueTab, GraySeparationTab,
// GamutMappingTab) to which the tab's slots forward. The Gamut tab
// (GamutTab) and the Accuracy tab (AccuracyTab) build their own pages,
// which the window places after Gamut mapping and tells of every accepted
// profile. The Tags tab (TagsTab) follows General and lists every tag; the
// Lookup tab (LookupTab) comes last, and a point clicked on a chart loads
// its colour there.
//
// Where the slots live:
//   ProfileInfoForm.cpp      construction, menus, settings, windows, drops, the
//                            tab slots' forwards
//   ProfileInfoFormLoad.cpp  setProfile, setParams (loading and the General tab)
//   ProfileInfoFormCharts.cpp  the charts' export, File, Export chart…

#include "HueColors.h"
#include "ProfileSession.h"
#include "ui_ProfileInfoFormBase.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class AccuracyTab;
class ChartExport;
class GamutMappingTab;
class GamutTab;
class GraySeparationTab;
class LookupTab;
class TagsTab;
class HueSpin;
class ToneValueTab;

class ProfileInfoForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit ProfileInfoForm(QWidget* parent = nullptr);
  ~ProfileInfoForm() override;

  // Every window alive, in order of construction.
  static const QList<ProfileInfoForm*>& windowList();

  // Absolute directory of the executable followed by "/Resources/".
  static QString resourceDirectory();

  // Shows a warning message box parented to the window (or to the window a
  // new window was opened from, while that one is not shown), or hands
  // (title, text) to messageHook when one is set, so that tests see the
  // message without a modal box. A part of the text after a blank line is the
  // box's informative text (a refusal's detail). Every message box of the
  // window goes through here.
  void showWarning(const QString& title, const QString& text);
  static std::function<void(const QString& title, const QString& text)> messageHook;

  // Replaces the open-file dialog of chooseProfile when set: receives the
  // parent, the caption and the start path (a folder, or the last profile's
  // path) and returns the chosen path, empty for cancel. The dialog offers
  // fileDialogFilter.
  static std::function<QString(QWidget* parent, const QString& caption, const QString& dir)>
      fileDialogHook;

  static QString fileDialogFilter();

  // The path of the profile shown (null while none is).
  const QString& currentPath() const { return currentPath_; }

  // Opens `path` in a new window the size of this one, 20 pixels right of and
  // below it, which is shown only when it accepts the profile: a refused file
  // leaves no window behind (its message appears over this window). Returns
  // the new window, or null.
  ProfileInfoForm* openInNewWindow(const QString& path);

  // The profile held, or a new window for `path` when this window already
  // shows one; recent files and File, Open go through here.
  void openProfile(const QString& path);

  // The File menu's entries added by the window: Open Recent and Reload.
  QMenu* recentMenu() const { return recentMenu_; }
  QAction* reloadAction() const { return reloadAction_; }

  // The profile and the three converters held, all null while the window
  // holds no profile.
  const ProfileSession& session() const { return session_; }
  const csICCProfile* heldProfile() const { return session_.profile(); }
  const csICCProfileConverter* grayConverter() const { return session_.grayConverter(); }
  const csICCProfileConverter* mapConverter() const { return session_.mapConverter(); }
  const csICCProfileConverter* tviConverter() const { return session_.tviConverter(); }

  // The hue colour table (gamut mapping view).
  const HueColorTable& hueColorTable() const { return hueColors; }
  // The hue spin this window takes part in (shared by every window).
  const HueSpin& hueSpin() const;
  // The Accuracy tab's controller.
  const AccuracyTab& accuracyTab() const { return *accuracyTab_; }
  // The Gamut tab's controller.
  const GamutTab& gamutTab() const { return *gamutTab_; }
  // The Tags tab's controller.
  const TagsTab& tagsTab() const { return *tagsTab_; }
  // The chart File, Export chart… exports: the current tab's chart with the
  // focus, else its first shown one; null on a tab without charts.
  ChartExport* currentChart() const;
  // The General tab's rows as text (caption, a tab, the values), as Ctrl+C
  // and its context menu copy them.
  QString generalText() const;
  // The Lookup tab's controller.
  LookupTab& lookupTab() const { return *lookupTab_; }

 signals:
  void dropOpenDocuments(const QStringList& paths);
  void processDocument(const QString& path);

 public slots:
  void fileOpen();
  void fileClose();
  void fileExit();
  void about();
  void help();
  void updateDialog();
  void supportDialog();
  void openDocuments(const QStringList& paths);
  bool chooseProfile(bool tryLast);
  bool chooseProfile();
  void setProfile(const QString& path);
  void grayIntentChange();
  void mapIntentChange();
  void setParams(const QString& path);
  void updateTVI();
  void updateGray();
  void updateMap();
  void updateTotalInkBlackMax();
  void spinMap(bool on);
  void tabChanged(QWidget* newtab);
  void timerSpin();
  // Reads the file shown again (F5); a refused reload keeps what is shown.
  void reload();
  void exportChart();

 protected:
  // Local files dragged onto the window are accepted and, when dropped, emitted
  // as dropOpenDocuments.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // True while the window holds a profile; decides where File, Open loads.
  virtual bool holdsProfile() const { return session_.holdsProfile(); }

 private:
  void setUpBanner();
  void setUpHelpMenu();
  void setUpFileMenu();
  void fillRecentMenu();
  // Centres a panel of the framework on this window.
  void centreOnWindow(QWidget* panel) const;
  // The header facts of the General tab: version, class, date, copyright,
  // white and black point, path.
  void updateHeaderFacts(const QString& path);
  void readSettings();
  void writeSettings() const;
  void connectWidgets();
  // Every chart's export, File, Export chart… and the General tab's copy
  // (ProfileInfoFormCharts.cpp).
  void setUpChartExport();
  // General tab, filled in this order once a profile is accepted: device
  // space with the channel captions and count, the internal name and the
  // five private rows, the table list.
  void updateDeviceSpace();
  void updateGeneralTexts();
  void updateTableList();
  // The open-file dialog (or fileDialogHook) parented to the window.
  QString askForFile(const QString& caption, const QString& dir);

  Ui_ProfileInfoFormBase ui;
  QString currentPath_;
  QMenu* recentMenu_ = nullptr;
  QAction* reloadAction_ = nullptr;
  // Where refusal messages appear: this window, or the window a new window
  // was opened from while it is not shown.
  QWidget* messageParent_ = this;

  // Declared before the tabs, which refer to both.
  ProfileSession session_;
  HueColorTable hueColors;  // entries start invalid

  std::unique_ptr<ToneValueTab> toneTab_;
  std::unique_ptr<GraySeparationTab> grayTab_;
  std::unique_ptr<GamutMappingTab> mapTab_;
  std::unique_ptr<AccuracyTab> accuracyTab_;
  std::unique_ptr<GamutTab> gamutTab_;
  std::unique_ptr<TagsTab> tagsTab_;
  std::unique_ptr<LookupTab> lookupTab_;
  QAction* exportChartAction_ = nullptr;

  static QList<ProfileInfoForm*> windows_;
};
