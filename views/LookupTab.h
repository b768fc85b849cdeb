#ifndef GAMUTRY_VIEWS_LOOKUPTAB_H
#define GAMUTRY_VIEWS_LOOKUPTAB_H

// The "Lookup" tab, the last one: what one colour becomes in the held
// profile (ColourLookup). The colour is entered as device values (a field
// and a slider per channel, in percent, captioned with the device's channel
// names) or as L*, a*, b* (fields); whichever side was edited last is the
// colour looked up, and the other side shows its relative colorimetric
// counterpart. Below: the colour as sRGB with the gamut verdict, the device
// values through every A2B table (each result's ΔE00 from the relative
// colorimetric one) and the Lab through every B2A table (each separation
// proofed back and its ΔE00: the round trip).
//
// A point clicked on a chart is loaded with setDevice or setLab (the window
// connects the charts); the values stay when another profile is loaded and
// are looked up in it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "ColourLookup.h"

class Diagram;
class GamutView;
class ProfileSession;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QWidget;

class LookupTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  // Adds the page ("tabLookup") as the last tab of `tabs`.
  LookupTab(QTabWidget* tabs, const ProfileSession& session);
  ~LookupTab();
  LookupTab(const LookupTab&) = delete;
  LookupTab& operator=(const LookupTab&) = delete;

  // The session accepted a profile: channel rows follow its device; the
  // colour entered is looked up again.
  void profileChanged();

  // Loads a colour and looks it up: device values in percent (as many as
  // the device has channels), or L*, a*, b*. `origin` says where it came
  // from (a chart and point), shown above the tables; empty for none.
  void setDevice(const double* percent, const QString& origin = QString());
  void setLab(const double* lab, const QString& origin = QString());

  // What a chart's points stand for, so that a click loads its colour:
  //   ToneValue  x: the tone value (percent) of the list's channel alone
  //              (RGB and gray: the complement, every other channel full);
  //   GrayRamp   x: L* of a neutral gray (a* = b* = 0);
  //   HueSlice   x: C*, y: L* at the hue `hue` gives (degrees).
  enum class ChartPoints { ToneValue, GrayRamp, HueSlice };
  void watchChart(Diagram* chart, ChartPoints points, const QString& name,
                  std::function<double()> hue = {});
  // A point of the gamut solid: the colour of the surface there.
  void watchGamut(GamutView* view, const QString& name);

  QWidget* page() const { return page_; }
  // The last lookup; empty while no profile is held.
  const LookupResult& result() const { return result_; }
  bool fromDevice() const { return fromDevice_; }

 private:
  void buildPage();
  void showDevice();
  void deviceEdited(int channel);
  void sliderMoved(int channel);
  void labEdited();
  void lookUp();
  void chartClicked(const Diagram& chart, ChartPoints points, const QString& name, double hue,
                    unsigned list, unsigned index);
  void fillFields();
  void fillTables();

  QTabWidget* tabs_;
  const ProfileSession& session_;
  std::unique_ptr<ColourLookup> lookup_;

  QWidget* page_ = nullptr;
  QRadioButton *deviceSide_ = nullptr, *labSide_ = nullptr;
  QLabel* deviceNames_[DeviceKind::MAX_CHANNELS] = {};
  QDoubleSpinBox* deviceFields_[DeviceKind::MAX_CHANNELS] = {};
  QSlider* sliders_[DeviceKind::MAX_CHANNELS] = {};
  QDoubleSpinBox* labFields_[3] = {};
  QLabel* swatch_ = nullptr;
  QLabel* gamut_ = nullptr;
  QLabel* origin_ = nullptr;
  QTableWidget* toLab_ = nullptr;
  QTableWidget* toDevice_ = nullptr;

  std::vector<QMetaObject::Connection> connections_;
  bool fromDevice_ = true;
  bool filling_ = false;  // fields are being set by the tab, not the user
  LookupResult result_;
};

#endif
