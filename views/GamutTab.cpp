/*
 * Builds and runs the gamut page: a 3D view of the loaded profile's gamut, an optional second
 * profile's mesh drawn as a wireframe, and a panel of volume figures. The work is lazy.
 * profileLoaded, intentChanged and compareWith mark this surface, the other surface or the
 * comparison stale. refresh() rebuilds whatever is stale, either at once when the page is visible
 * or later when Page::showEvent calls shown(). showFigures() then fills the panel from the cached
 * results and shows a dash for anything not computed.
 */
#include "GamutTab.h"

#include "GamutView.h"
#include "LabToSrgb.h"
#include "ProfileCheck.h"
#include "ProfileSession.h"
#include "csICCLog.h"

#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The page tells the tab when it is shown (tab chosen, or window shown with
// the tab current).
class GamutTab::Page : public QWidget {
 public:
  // Called after the base show handling; the tab's destructor clears it because the lambda
  // captures the tab.
  std::function<void()> onShow;

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (onShow) onShow();
  }
};

namespace {

// While the figures are computed.
class BusyCursor {
 public:
  // The override cursor is pushed here and popped in the destructor, so every return path of
  // refresh() and compareWith() restores it; copying is deleted so one push is never popped twice.
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Figure labels start as a dash, show plain text only and are selectable, so the numbers can be
// copied.
QLabel* figure(QWidget* parent, const char* name) {
  auto* label = new QLabel(QStringLiteral("-"), parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A file name to head the figures, elided in the middle to the panel's width.
void setName(QLabel* label, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // A label not yet inside a widget is elided to 200 pixels; the full path stays in the tool tip.
  const int width = label->parentWidget() ? label->parentWidget()->width() : 200;
  label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, width));
  label->setToolTip(path);
}

}  // namespace

GamutTab::GamutTab(ProfileSession& session, Hooks hooks)
    : session_(session), hooks_(std::move(hooks)) {
  buildWidgets();
}

// Once the window reparents the page, the parent deletes it, so the tab deletes only a page that
// never got a parent; onShow is cleared first in either case.
GamutTab::~GamutTab() {
  if (!page_) return;
  page_->onShow = nullptr;
  if (!page_->parent()) delete page_;
}

QWidget* GamutTab::page() const { return page_; }

void GamutTab::buildWidgets() {
  page_ = new Page;
  Page* page = page_;
  page->setObjectName(QStringLiteral("tabGamut"));
  page->onShow = [this] { shown(); };
  auto* layout = new QVBoxLayout(page);

  auto* legend = new QLabel(
      tr("This tab shows the gamut of the proofing table in the selected rendering intent as a "
         "solid in CIELAB, with its volume"),
      page);
  legend->setObjectName(QStringLiteral("textLabelLegendGamut"));
  legend->setWordWrap(true);
  layout->addWidget(legend);

  auto* controls = new QHBoxLayout;
  auto* intentCaption = new QLabel(tr("Intent:"), page);
  intentCaption->setObjectName(QStringLiteral("textGamutIntent"));
  controls->addWidget(intentCaption);
  intent_ = new QComboBox(page);
  intent_->setObjectName(QStringLiteral("comboBoxGamutIntent"));
  intent_->addItems({tr("Perceptual"), tr("Relative colorimetric"), tr("Saturation"),
                     tr("Absolute colorimetric")});
  // Starts at relative colorimetric; build() turns the index into an intent through
  // ProfileSession::intentForIndex.
  intent_->setCurrentIndex(1);
  controls->addWidget(intent_);
  compare_ = new QPushButton(tr("Compare with\u2026"), page);
  compare_->setObjectName(QStringLiteral("pushButtonGamutCompare"));
  compare_->setToolTip(tr("Open a second profile and draw its gamut as lines over this one"));
  controls->addWidget(compare_);
  clear_ = new QPushButton(tr("Clear comparison"), page);
  clear_->setObjectName(QStringLiteral("pushButtonGamutClear"));
  clear_->setEnabled(false);
  controls->addWidget(clear_);
  controls->addStretch(1);
  auto* reset = new QPushButton(tr("Reset view"), page);
  reset->setObjectName(QStringLiteral("pushButtonGamutReset"));
  controls->addWidget(reset);
  layout->addLayout(controls);

  // The view, and beside it the figures: this profile's, the other's, and
  // what they share.
  auto* body = new QHBoxLayout;
  view_ = new GamutView(page);
  view_->setObjectName(QStringLiteral("gamutView"));
  view_->setToolTip(
      tr("Drag to turn the solid, use the wheel to zoom (or the arrow keys and "
         "+ and -; Home resets)"));
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  view_->setMessage(tr("No profile"));
  body->addWidget(view_, 1);

  auto* panel = new QWidget(page);
  panel->setObjectName(QStringLiteral("gamutFigures"));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(3);
  int row = 0;
  // The helpers share the running row. caption fills column 0 without advancing, and value fills
  // column 1 of that same row and advances. heading spans both columns and advances, and gap adds
  // a 10-pixel empty row.
  auto caption = [&](const QString& text, const char* name, const QString& tip) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(QLatin1String(name));
    label->setToolTip(tip);
    grid->addWidget(label, row, 0);
    return label;
  };
  auto heading = [&](const char* name) {
    QLabel* label = figure(panel, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    grid->addWidget(label, row++, 0, 1, 2);
    return label;
  };
  auto value = [&](const char* name) {
    QLabel* label = figure(panel, name);
    grid->addWidget(label, row++, 1);
    return label;
  };
  auto gap = [&] { grid->setRowMinimumHeight(row++, 10); };
  const QString volumeTip = tr("Volume of the gamut in cubic CIELAB units (\u0394E\u00b3)");
  const QString coveredTip = tr("Share of this gamut that the other one holds");
  name_ = heading("textLabelGamutName");
  caption(tr("Volume:"), "textGamutVolume", volumeTip);
  volume_ = value("textLabelGamutVolume");
  QLabel* coveredCaption = caption(tr("Inside the other:"), "textGamutCovered", coveredTip);
  covered_ = value("textLabelGamutCovered");
  gap();
  otherName_ = heading("textLabelGamutOtherName");
  QLabel* otherVolumeCaption = caption(tr("Volume:"), "textGamutOtherVolume", volumeTip);
  otherVolume_ = value("textLabelGamutOtherVolume");
  QLabel* otherCoveredCaption =
      caption(tr("Inside the other:"), "textGamutOtherCovered", coveredTip);
  otherCovered_ = value("textLabelGamutOtherCovered");
  gap();
  QLabel* sharedCaption = caption(tr("Shared volume:"), "textGamutShared",
                                  tr("Volume of the colours both gamuts hold"));
  shared_ = value("textLabelGamutShared");
  grid->setRowStretch(row, 1);
  // As wide as the widest figures need, with or without a comparison, so
  // that the view keeps its size: eight digits (real gamuts have seven at
  // most; colours far outside CIELAB reach eight) or the refusal's words.
  for (QLabel* l : {volume_, otherVolume_}) l->setText(volumeText(88888888));
  shared_->setText(tr("not computed"));
  // The width is fixed while the widest texts are set; showFigures() then replaces them.
  panel->setFixedWidth(panel->sizeHint().width());
  body->addWidget(panel);
  layout->addLayout(body, 1);
  // Shown only while a second profile is loaded; showFigures() toggles them together.
  comparisonRows_ = {name_,          otherName_, otherVolumeCaption,  otherVolume_,
                     coveredCaption, covered_,   otherCoveredCaption, otherCovered_,
                     sharedCaption,  shared_};

  QObject::connect(intent_, &QComboBox::activated, page, [this] { intentChanged(); });
  QObject::connect(compare_, &QPushButton::clicked, page, [this] { chooseComparison(); });
  QObject::connect(clear_, &QPushButton::clicked, page, [this] { clearComparison(); });
  QObject::connect(reset, &QPushButton::clicked, view_, &GamutView::resetView);
  showFigures();
}

bool GamutTab::visible() const { return page_ && page_->isVisible(); }

void GamutTab::shown() {
  if (stale()) refresh();
}

// A new profile invalidates this surface and the comparison but not the other surface, whose
// profile and intent are unchanged. While hidden, showFigures() only blanks the figures.
void GamutTab::profileLoaded(const QString& path) {
  path_ = path;
  surfaceStale_ = comparisonStale_ = true;
  if (visible())
    refresh();
  else
    showFigures();
}

void GamutTab::intentChanged() {
  surfaceStale_ = comparisonStale_ = true;
  // The other surface depends on the intent too, but is marked only when a second profile exists.
  otherStale_ = other_ != nullptr;
  if (visible()) refresh();
}

void GamutTab::chooseComparison() {
  if (!hooks_.chooseFile) return;
  const QString path = hooks_.chooseFile(tr("Choose ICC profile to compare with"));
  if (!path.isEmpty()) compareWith(path);
}

// The second profile gets its own session. It replaces the current comparison only once both its
// load and its surface succeed. On either failure the old comparison and wireframe stay, and the
// result is false.
bool GamutTab::compareWith(const QString& path) {
  auto other = std::make_unique<ProfileSession>();
  clearLog();  // a refusal's dump holds this load's entries alone, as in the window
  const ProfileSession::Outcome outcome = other->openFile(path.toUtf8().toStdString(), 1, 1);
  if (!outcome.accepted()) {
    // Worded and logged as the window does its own refusals.
    const ProfileCheck::Message message = ProfileCheck::message(outcome, path);
    ProfileCheck::dumpRefusal(path, ProfileCheck::reason(outcome, path));
    if (hooks_.warn) hooks_.warn(message.title, message.fullText());
    return false;
  }
  clearLog();  // the notes of a load that succeeded, as the window clears its own
  BusyCursor busy;
  // Built in the current intent, so otherStale_ can start false; only the comparison figures
  // remain for refresh().
  GamutSurface surface = build(*other);
  if (!surface.valid) {
    if (hooks_.warn)
      hooks_.warn(tr("Cannot compare"), tr("The gamut of %1 cannot be computed: %2")
                                            .arg(path, QString::fromStdString(surface.error)));
    return false;
  }
  other_ = std::move(other);
  otherPath_ = path;
  otherSurface_ = std::move(surface);
  otherStale_ = false;
  comparisonStale_ = true;
  view_->setWireframe(otherSurface_.mesh, QFileInfo(path).fileName());
  if (visible())
    refresh();
  else
    showFigures();
  return true;
}

// Drops the second profile and everything derived from it. Nothing is left stale, so no comparison
// work remains.
void GamutTab::clearComparison() {
  other_.reset();
  otherPath_.clear();
  otherSurface_ = GamutSurface();
  comparison_ = GamutComparison();
  otherStale_ = comparisonStale_ = false;
  view_->clearWireframe();
  showFigures();
}

// The surface of a session's profile in the box's intent, with the face
// squares for the picture. A failure is noted on the debug output with the
// engine's log.
GamutSurface GamutTab::build(ProfileSession& session) {
  const ProfileSession::IntentChoice choice =
      ProfileSession::intentForIndex(intent_->currentIndex());
  GamutSurfaceOptions options;
  options.whiteMode = choice.whiteMode;
  options.shellTriangles = DISPLAY_TRIANGLES;
  GamutSurface s = buildGamutSurface(*session.profile(), choice.intent, options);
  ++built_;
  // A real failure dumps and then clears the engine log, so the next failure's dump holds only its
  // own entries.
  if (!s.valid && !s.neutralAxis) {  // a gray device is no failure
    qDebug("gamut surface failed, intent %d: %s", intent_->currentIndex(), s.error.c_str());
    dumpLog();
    clearLog();
  }
  return s;
}

void GamutTab::refresh() {
  // Without a profile the stale flags stay set, so the first refresh after a load does the work.
  if (!session_.holdsProfile()) return;
  BusyCursor busy;
  if (surfaceStale_) {
    surface_ = build(session_);
    surfaceStale_ = false;
    if (surface_.valid) {
      view_->setSolid(surface_.shell, displayColors(surface_.shell.vertices),
                      QFileInfo(path_).fileName());
    } else if (surface_.neutralAxis) {
      // A gray device: a segment of the neutral axis, no solid and no volume.
      view_->clearSolid();
      view_->setMessage(tr("A gray device has no gamut volume: its colours lie on the neutral "
                           "axis, from L* %1 to L* %2")
                            .arg(QString::number(surface_.axisLightness[0], 'f', 1),
                                 QString::number(surface_.axisLightness[1], 'f', 1)));
    } else {
      view_->clearSolid();
      view_->setMessage(
          tr("The gamut cannot be computed: %1").arg(QString::fromStdString(surface_.error)));
    }
  }
  // Rebuilt only after an intent change marked it; on failure the wireframe is cleared and the
  // comparison below runs with the invalid surface.
  if (other_ && otherStale_) {
    otherSurface_ = build(*other_);
    otherStale_ = false;
    if (otherSurface_.valid)
      view_->setWireframe(otherSurface_.mesh, QFileInfo(otherPath_).fileName());
    else
      view_->clearWireframe();
  }
  if (comparisonStale_) {
    // Uses comparisonThreads() workers; with no second profile the result is reset to a default
    // comparison.
    comparison_ =
        other_ ? compareGamuts(surface_, otherSurface_, comparisonThreads()) : GamutComparison();
    comparisonStale_ = false;
  }
  showFigures();
}

void GamutTab::showFigures() {
  const QString none = QStringLiteral("-");
  // False while the surface awaits a refresh, so a stale volume is never shown.
  const bool computed = session_.holdsProfile() && !surfaceStale_;
  volume_->setText(computed && surface_.valid ? volumeText(surface_.volume) : none);
  const bool comparing = other_ != nullptr;
  const bool both = comparing && !comparisonStale_ && comparison_.valid;
  otherVolume_->setText(comparing && otherSurface_.valid ? volumeText(otherSurface_.volume) : none);
  covered_->setText(both ? shareText(comparison_.coveredByOther) : none);
  otherCovered_->setText(both ? shareText(comparison_.coversOther) : none);
  shared_->setText(both ? volumeText(comparison_.intersection) : none);
  // Both surfaces built, the comparison refused (only damaged tables fold
  // that far): say so where the shared volume would be.
  const bool refused = comparing && !comparisonStale_ && !comparison_.error.empty();
  // A refusal replaces the dash in the shared cell, and its reason becomes the tool tip of all
  // three comparison cells; otherwise the tips are cleared.
  if (refused) shared_->setText(tr("not computed"));
  const QString why = refused ? tr("The comparison was not computed: %1.")
                                    .arg(QString::fromStdString(comparison_.error))
                              : QString();
  for (QLabel* l : {covered_, otherCovered_, shared_}) l->setToolTip(why);
  for (QWidget* w : comparisonRows_) w->setVisible(comparing);
  clear_->setEnabled(comparing);
  compare_->setEnabled(session_.holdsProfile());
  if (comparing) {
    setName(name_, path_);
    setName(otherName_, otherPath_);
  }
}

// Rounds the magnitude to a whole number and groups digits in threes from the right with thin
// spaces, so 1234567 becomes 1 234 567 ΔE³. The minus sign is added only below -0.5, so a volume
// that rounds to 0 never shows as negative.
QString GamutTab::volumeText(double volume) {
  if (!std::isfinite(volume)) return QStringLiteral("-");
  const QString digits = QString::number(std::llround(std::fabs(volume)));
  QString grouped;
  for (int i = 0; i < digits.size(); ++i) {
    // Breaks where a multiple of three digits remains to the right: with 7 digits, before indexes
    // 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QChar(0x2009);
    grouped += digits[i];
  }
  if (volume < -0.5) grouped.prepend(QChar(0x2212));
  return grouped + QStringLiteral(" \u0394E\u00b3");
}

// Non-finite shares show as a dash; otherwise one decimal, so 87.24 gives 87.2 %.
QString GamutTab::shareText(double percent) {
  if (!std::isfinite(percent)) return QStringLiteral("-");
  return QString::number(percent, 'f', 1) + QStringLiteral(" %");
}
