#ifndef GAMUTRY_VIEWS_ACCURACYTAB_H
#define GAMUTRY_VIEWS_ACCURACYTAB_H

// The "Accuracy" tab: how faithfully the session's profile brings printable
// colours back through each intent's separation table (computeAccuracy): an
// intent box, the figures, a histogram of the errors, the gray balance along
// the gray ramp, and the ten worst colours as a table. Clicking a worst
// colour shows its hue on the Gamut mapping tab (through `showHue`).
//
// The tab builds its widgets itself and places itself after the "Gamut" tab
// when the window has one, else after "Gamut mapping". The sweep runs for
// all intents at once, and only when it is needed: a loaded profile marks
// the tab stale, and it computes when it is next shown (at once when it is
// shown while the profile is loaded). The intent box then only chooses what
// is displayed.

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <vector>

#include "AccuracyAnalysis.h"

class Diagram;
class ProfileSession;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QWidget;

class AccuracyTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  // Adds the tab's page to `tabs`. `showHue` switches to the Gamut mapping
  // tab with its hue field at the given hue (degrees) and redraws the slice.
  AccuracyTab(QTabWidget* tabs, const ProfileSession& session,
              std::function<void(double hue)> showHue);
  ~AccuracyTab();

  // A profile was accepted: the figures are stale; computed now when the
  // tab is the current one, else when it is next shown.
  void profileChanged();

  // The intent box was chosen: shows that intent's figures.
  void intentChanged();

  // Shows the hue of worst colour `row` (0 = the worst) on the Gamut
  // mapping tab; nothing for a row that holds no colour.
  void showWorst(int row);

  QWidget* page() const { return page_; }
  bool isStale() const { return stale_; }
  // Sweeps run so far (each covers every intent of the profile).
  unsigned computations() const { return computations_; }
  const AccuracyAnalysis& analysis() const { return analysis_; }
  // The figures shown: those of the intent box's intent, or null.
  const IntentAccuracy* shown() const;

  // Hue angle of a Lab colour in degrees, 0 up to (not including) 360, one
  // decimal as the hue field shows it.
  static double hueOf(const double* lab);

 private:
  void buildPage();
  void tabShown();
  void compute();
  void fillIntentBox();
  void display();
  void clearFigures();
  void drawHistogram(const IntentAccuracy* r);
  void drawGrayBalance(const IntentAccuracy* r);
  void fillWorstTable(const IntentAccuracy* r);
  // The charts' hover texts.
  QString histogramReadout(unsigned list, unsigned index) const;
  QString grayBalanceReadout(unsigned list, unsigned index) const;

  QTabWidget* tabs_;
  const ProfileSession& session_;
  std::function<void(double)> showHue_;

  QWidget* page_ = nullptr;
  QComboBox* intent_ = nullptr;
  QLabel *samples_ = nullptr, *inkCaption_ = nullptr, *ink_ = nullptr;
  QLabel *mean_ = nullptr, *median_ = nullptr, *p95_ = nullptr, *max_ = nullptr;
  Diagram* histogram_ = nullptr;
  Diagram* grayBalance_ = nullptr;
  QTableWidget* worst_ = nullptr;

  std::vector<QMetaObject::Connection> connections_;
  AccuracyAnalysis analysis_;
  AccuracyHistogram shownHistogram_;  // the bars drawn; their points carry the bin as id
  bool stale_ = false;
  unsigned computations_ = 0;
};

#endif
