#ifndef GAMUTRY_VIEWS_GAMUTMAPPINGTAB_H
#define GAMUTRY_VIEWS_GAMUTMAPPINGTAB_H

// The "Gamut mapping" tab: the hue slice of computeGamutMapping through the
// session's map converter and back through its tone value converter, drawn
// in the tab's Lab chart, and the tab's part in the process-wide hue spin.
//
// The chart's fixed settings are made with the first slice; an update sets
// the colours of the chroma lines for the hue and refills the points. The
// grid lines are where the lines start (every 10 of L* and C*); the legend
// says so. A check box beside Spin draws C* and L* on equal scales.

#include <QCoreApplication>

#include <functional>
#include <memory>

#include "HueColors.h"
#include "HueSpin.h"

class DiagramLAB;
class ProfileSession;
class QCheckBox;
class QComboBox;
class SpinLineEdit;

class GamutMappingTab : public HueSpin::Member {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  struct Widgets {
    QComboBox* intent = nullptr;
    SpinLineEdit* hue = nullptr;
    QCheckBox* spin = nullptr;
    DiagramLAB* chart = nullptr;
  };

  // Joins the process's hue spin until destroyed. `hueColors` is the
  // window's table (filled once the window is built); `storeIntent` keeps
  // the intent box's index in the settings.
  GamutMappingTab(const Widgets& widgets, ProfileSession& session, const HueColorTable& hueColors,
                  std::function<void(int)> storeIntent);
  ~GamutMappingTab() override;

  // The intent box was chosen (or a profile was loaded): stores the index,
  // points the map converter at it (a preparation only when it selects
  // something else than what is prepared), then redraws. A failed
  // preparation is noted on the debug output with the engine's log.
  void intentChanged();

  // Redraws the slice at the hue field's hue; nothing without a profile.
  void update();

  // The Spin box was set: every window follows (see HueSpin).
  void spin(bool on);
  // One step of the spin in every window.
  void spinStep();

  const HueSpin& hueSpin() const { return *spin_; }
  // "Equal C* and L* scales", made by the tab beside the Spin box.
  QCheckBox* equalScalesBox() const { return equalScales_; }

  void mirrorSpin(bool on, const QString& hueText) override;
  void stepHue() override;

 private:
  void setUpChart();
  // The chart's hover text: where the point started and where it landed.
  QString readout(unsigned list, unsigned index) const;

  Widgets w_;
  ProfileSession& session_;
  const HueColorTable& hueColors_;
  std::function<void(int)> storeIntent_;
  std::shared_ptr<HueSpin> spin_;
  QCheckBox* equalScales_ = nullptr;
  bool chartSetUp_ = false;
};

#endif
