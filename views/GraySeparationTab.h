#ifndef GAMUTRY_VIEWS_GRAYSEPARATIONTAB_H
#define GAMUTRY_VIEWS_GRAYSEPARATIONTAB_H

// The "Gray separation" tab: the separation of a neutral gray ramp through
// the session's gray converter in its chart, the total ink and K max of the
// converter's B2A table and, for a device with black, where black starts.
//
// The chart's fixed settings are made with the first profile; colours, scale
// and the K rows follow each profile's device; an update only refills the
// points and the K start text.

#include <QCoreApplication>

#include <functional>

class Diagram;
class ProfileSession;
class QComboBox;
class QLabel;
class QString;

class GraySeparationTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  struct Widgets {
    QComboBox* intent = nullptr;
    QLabel* totalInk = nullptr;
    QLabel* kMaxCaption = nullptr;
    QLabel* kMax = nullptr;
    QLabel* kStartCaption = nullptr;
    QLabel* kStart = nullptr;
    Diagram* chart = nullptr;
    QLabel* totalInkCaption = nullptr;
  };

  // `storeIntent` keeps the intent box's index in the settings.
  GraySeparationTab(const Widgets& widgets, ProfileSession& session,
                    std::function<void(int)> storeIntent);

  // After a profile was accepted: the chart's colours and legend, the total
  // ink row (not for RGB, whose values are not ink) and the K rows (a device
  // with black only); for a proofing-only profile the chart says why it is
  // empty and the intent box is disabled.
  void showDevice();

  // The intent box was chosen (or a profile was loaded): stores the index,
  // points the gray converter at it (a preparation only when it selects
  // something else than what is prepared), then the figures and the chart.
  // A failed preparation is noted on the debug output with the engine's log,
  // and the tab is drawn from the converter as it is left.
  void intentChanged();

  // Total ink and K max of the gray converter's table (shownTotalInk: a gray
  // device's is the complement of its lightest node); "-" for a converter
  // that inverts tone curves (no table) and for a proofing-only profile; the
  // texts keep what they showed after a failed preparation or when the table
  // cannot be read.
  void updateInkLimits();

  // Separates the ramp and redraws.
  void update();

 private:
  void setUpChart();
  // The chart's hover text: every channel at the ramp step of the point.
  QString readout(unsigned list, unsigned index) const;

  Widgets w_;
  ProfileSession& session_;
  std::function<void(int)> storeIntent_;
  bool chartSetUp_ = false;
};

#endif
