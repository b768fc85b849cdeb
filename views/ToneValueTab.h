#ifndef GAMUTRY_VIEWS_TONEVALUETAB_H
#define GAMUTRY_VIEWS_TONEVALUETAB_H

// The "Tone value increase" tab: one curve per device channel of the
// session's profile in its chart, drawn from computeToneValueIncrease with
// the correction factors typed beside the channels' check boxes.
//
// The chart's fixed settings are made with the first profile; the lists and
// the channel rows follow each profile's device; an update only refills the
// points.

#include <QCoreApplication>

#include <array>

class Diagram;
class ProfileSession;
class QCheckBox;
class QLineEdit;
class QString;

class ToneValueTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  struct Widgets {
    Diagram* chart = nullptr;
    std::array<QCheckBox*, 4> show{};        // channel 1..4: show its curve
    std::array<QLineEdit*, 4> correction{};  // channel 1..4: correction factor text
  };

  ToneValueTab(const Widgets& widgets, const ProfileSession& session);

  // After a profile was accepted: the channel captions, the rows of the
  // device's channels shown and the others hidden, the chart's lists.
  void showDevice();

  // Recomputes every channel's curve; nothing without a profile.
  void update();

 private:
  void setUpChart();
  // The chart's hover text for point `index` of channel `list`.
  QString readout(unsigned list, unsigned index) const;

  Widgets w_;
  const ProfileSession& session_;
  bool chartSetUp_ = false;
};

#endif
