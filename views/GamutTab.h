#ifndef GAMUTRY_VIEWS_GAMUTTAB_H
#define GAMUTRY_VIEWS_GAMUTTAB_H

// The "Gamut" tab: the gamut of the held profile's proofing table in the
// chosen intent as a solid in CIELAB (GamutView), its volume and, with a
// second profile to compare against, both volumes, the volume they share
// and how much of each the other holds (compareGamuts). The tab builds its
// own widgets; the window inserts page() into its tab widget.
//
// Intents: the box lists Perceptual, Relative colorimetric (the default),
// Saturation and Absolute colorimetric: index i is ProfileSession's intent
// box index, so absolute colorimetric is the relative table with the media
// white scaled in (the gamut as it sits on the paper). Both profiles are
// taken through the same intent.
//
// Work happens when it is seen: a new profile or intent marks the figures
// stale, and they are computed when the page is shown, or at once while it
// is. The figures come from the surface on the default grids; the picture
// from the face squares sampled for it, at most DISPLAY_TRIANGLES.
//
// The profile to compare with is opened and checked like the window's own
// (ProfileSession, with the window's messages); a refused file, or one
// whose gamut cannot be computed, leaves the tab as it was.

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "GamutComparison.h"
#include "GamutSurface.h"

class GamutView;
class ProfileSession;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

class GamutTab {
  Q_DECLARE_TR_FUNCTIONS(ProfileInfoForm)

 public:
  struct Hooks {
    // Asks for a profile file with this caption; empty for cancel.
    std::function<QString(const QString& caption)> chooseFile;
    // Shows a warning (title, text).
    std::function<void(const QString& title, const QString& text)> warn;
  };

  static constexpr int DISPLAY_TRIANGLES = 12000;

  GamutTab(ProfileSession& session, Hooks hooks);
  ~GamutTab();
  GamutTab(const GamutTab&) = delete;
  GamutTab& operator=(const GamutTab&) = delete;

  // The page, object name "tabGamut". Whoever inserts it into a tab widget
  // owns it from then on; otherwise the tab deletes it.
  QWidget* page() const;

  // The session accepted the profile at `path`.
  void profileLoaded(const QString& path);
  // The intent box was chosen.
  void intentChanged();
  // "Compare with…" (enabled once a profile is held): asks for a file, then
  // compareWith(path).
  void chooseComparison();
  // Opens the profile at `path` and compares with it; false, with a warning
  // and nothing changed, when it is refused or its gamut cannot be computed.
  bool compareWith(const QString& path);
  void clearComparison();

  // What the figures show: valid once computed.
  const GamutSurface& surface() const { return surface_; }
  bool comparing() const { return other_ != nullptr; }
  const GamutSurface& otherSurface() const { return otherSurface_; }
  const GamutComparison& comparison() const { return comparison_; }
  // Figures wait for the page to be shown.
  bool stale() const { return surfaceStale_ || comparisonStale_; }
  // Surfaces built so far (this profile's and the other's).
  unsigned surfacesBuilt() const { return built_; }

  // "411 131 ΔE³" (thin space between thousands) and "98.2 %".
  static QString volumeText(double volume);
  static QString shareText(double percent);

 private:
  class Page;
  void buildWidgets();
  void shown();
  bool visible() const;
  void refresh();
  GamutSurface build(ProfileSession& session);
  void showFigures();

  ProfileSession& session_;
  Hooks hooks_;
  QPointer<Page> page_;
  QComboBox* intent_ = nullptr;
  QPushButton *compare_ = nullptr, *clear_ = nullptr;
  QLabel *name_ = nullptr, *volume_ = nullptr, *covered_ = nullptr;
  QLabel *otherName_ = nullptr, *otherVolume_ = nullptr, *otherCovered_ = nullptr;
  QLabel* shared_ = nullptr;
  std::vector<QWidget*> comparisonRows_;  // shown only while comparing
  GamutView* view_ = nullptr;

  QString path_, otherPath_;
  std::unique_ptr<ProfileSession> other_;
  GamutSurface surface_, otherSurface_;
  GamutComparison comparison_;
  bool surfaceStale_ = false, otherStale_ = false, comparisonStale_ = false;
  unsigned built_ = 0;
};

#endif
