/*
 * Fills the gray separation tab's chart and figures from the session's gray converter. The
 * constructor hooks the chart's hover readout. showDevice has to run before update, because it
 * sets the chart up on its first call and gives each channel its colour and legend entry.
 * intentChanged stores the chosen intent and then calls updateInkLimits and update, in that order.
 * update refills up to four channel lists with one point per ramp step; list 3 holds a two-point
 * linear reference line for a device without black.
 */
#include "GraySeparationTab.h"

#include "AnalysisTab.h"
#include "Diagram.h"
#include "DiagramTip.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileSession.h"
#include "csICCProfileConverter.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Reference line where a linear device would lie (devices without black).
const QColor REFERENCE(96, 96, 96);

QColor qColor(const ChartColor& c) { return QColor(c.r, c.g, c.b); }

// Channel names are translated in the ProfileInfoForm context, the same one the class's tr() uses.
QString channelName(const DeviceKind& device, int c) {
  return QCoreApplication::translate("ProfileInfoForm", device.channelNames[c]);
}

// One decimal and a trailing space, e.g. 12.345 gives "12.3% ".
QString percentText(double v) { return QString::number(v, 'f', 1) + QStringLiteral("% "); }

}  // namespace

GraySeparationTab::GraySeparationTab(const Widgets& widgets, ProfileSession& session,
                                     std::function<void(int)> storeIntent)
    : w_(widgets), session_(session), storeIntent_(std::move(storeIntent)) {
  w_.chart->emptyText = noProfileText();
  w_.chart->tip()->setSearch(DiagramTip::Search::Column);  // the inks at an L*
  // The readout gets the list and index of the point the tip found, and readout() turns them into
  // text.
  w_.chart->tip()->setReadout(
      [this](unsigned list, unsigned index) { return readout(list, index); });
}

// The channel lists are filled step by step in the same loop, so one index is the same ramp step
// in every list; the readout gathers that index from the first four lists, e.g. "L* 42.0: Cyan
// 31.5 %, Magenta 24.0 %, ...".
QString GraySeparationTab::readout(unsigned list, unsigned index) const {
  const DeviceKind* device = session_.device();
  if (!device) return QString();
  const Diagram* d = w_.chart;
  const DiagramPoint& p = d->points(list)[index];
  // For a device without black, list 3 is the reference line, which has only two points, so it
  // reports its own value instead of channel values.
  if (list == 3 && !device->hasBlack)
    return tr("Linear reference at L* %1: %2 %")
        .arg(QString::number(p.x, 'f', 1), QString::number(p.y, 'f', 1));
  QStringList values;
  const int n = device->channels < 4 ? device->channels : 4;
  for (int c = 0; c < n; ++c) {
    const std::vector<DiagramPoint>& pts = d->points(unsigned(c));
    // The index check skips lists that are shorter than the hovered one, such as a list left empty
    // when the separation failed.
    if (index < pts.size())
      values << tr("%1 %2 %").arg(channelName(*device, c), QString::number(pts[index].y, 'f', 1));
  }
  return tr("L* %1: %2").arg(QString::number(p.x, 'f', 1), values.join(QStringLiteral(", ")));
}

// Runs once, on the first device: four lists, all with data style 1, and point size 6 only on the
// first three.
void GraySeparationTab::setUpChart() {
  Diagram* d = w_.chart;
  d->background = QColor(128, 128, 128, 255);
  d->legendSampleFill = d->background;
  d->setNumLists(4);
  for (unsigned k = 0; k < 4; ++k) d->setDataStyle(k, 1);
  for (unsigned k = 0; k < 3; ++k) d->setPointSize(k, 6);
  // Every device on 0..100 % of its device value.
  ChartFrame frame;
  frame.xLabel = tr("L*");
  frame.yLabel = tr("%");
  applyChartFrame(*d, frame);
  chartSetUp_ = true;
}

// The K labels follow hasBlack and the total-ink labels follow hasTotalInk; the total-ink pair is
// checked for null because Widgets lets it stay unset.
void GraySeparationTab::showDevice() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  if (!chartSetUp_) setUpChart();
  for (QLabel* label : {w_.kMaxCaption, w_.kMax, w_.kStartCaption, w_.kStart})
    label->setVisible(device->hasBlack);
  for (QLabel* label : {w_.totalInkCaption, w_.totalInk})
    if (label) label->setVisible(device->hasTotalInk);
  const bool separates = session_.hasSeparation();
  w_.intent->setEnabled(separates);

  Diagram* d = w_.chart;
  d->emptyText = separates ? QString() : noSeparationText(tr("gray separation"));
  d->legend.clear();
  // At most four channels get a colour and a legend entry, which matches the four lists set up in
  // setUpChart.
  const int n = device->channels < 4 ? device->channels : 4;
  for (int k = 0; k < n; ++k) {
    d->setColor(unsigned(k), qColor(device->channelColors[k]));
    d->legend.push_back({qColor(device->channelColors[k]), channelName(*device, k)});
  }
  if (!device->hasBlack) {
    d->setColor(3, REFERENCE);
    d->legend.push_back({REFERENCE, device->complementOfInk
                                        ? tr("Linear reference: value = L*")
                                        : tr("Linear reference: ink = 100 - L*")});
  }
  // Ink falls from black to white and leaves the top right free; device
  // values that are the complement of ink rise towards it.
  d->legendLeft = device->complementOfInk;
}

// A proofing-only profile (one that is held but has no separation) has no gray converter to point
// at an intent, so only the index is stored and the tab is refreshed. When chooseIntent returns
// false, the figures and chart are left as they were.
void GraySeparationTab::intentChanged() {
  if (session_.holdsProfile() && !session_.hasSeparation()) {
    storeIntent_(w_.intent->currentIndex());
    updateInkLimits();
    update();
    return;
  }
  if (!chooseIntent(session_, *w_.intent, storeIntent_, &ProfileSession::setGrayIntent, "gray"))
    return;
  updateInkLimits();
  update();
}

void GraySeparationTab::updateInkLimits() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  const csICCProfileConverter* gray = session_.grayConverter();
  if (!gray || gray->usesMatrixTRC() || gray->usesGrayTRC()) {
    // Inverted tone curves: no table, no nodes to find the limits on;
    // proofing-only: no separation at all, nor a black start.
    w_.totalInk->setText(QStringLiteral("-"));
    w_.kMax->setText(QStringLiteral("-"));
    // K start is reset only when there is no converter at all; otherwise update writes it.
    if (!gray) w_.kStart->setText(QStringLiteral("-"));
    return;
  }
  InkLimits ink;
  // A nonzero result leaves both texts showing what they showed before.
  if (computeInkLimits(gray->interpolator(), &ink) != 0) return;
  if (device->hasTotalInk) w_.totalInk->setText(percentText(shownTotalInk(ink, *device)));
  if (device->hasBlack) w_.kMax->setText(percentText(ink.blackMax));
}

// The lists are cleared first so repeated updates do not pile up points; without a separation the
// chart is repainted empty.
void GraySeparationTab::update() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  Diagram* d = w_.chart;
  d->clearLists();
  if (!session_.hasSeparation()) {
    d->repaint();
    return;
  }
  if (!device->hasBlack) {
    // The line a linear device would follow: full ink at L* 0 and none at
    // L* 100, or a device value equal to L*.
    d->appendPoint(3, 0, device->complementOfInk ? 0 : 100, 0);
    d->appendPoint(3, 100, device->complementOfInk ? 100 : 0, 0);
  }

  GraySeparation gs;
  // When the separation fails, only the reference line (if any) is drawn, and the K start text
  // keeps its previous value; it also keeps that value when hasKStart is false.
  if (computeGraySeparation(session_.grayConverter(), *device, &gs)) {
    // At most four lists: a device with more channels shows its first four.
    const int shown = gs.numChannels < 4 ? gs.numChannels : 4;
    for (int f = 0; f < GraySeparation::STEPS; ++f)
      for (int c = 0; c < shown; ++c)
        d->appendPoint(unsigned(c), gs.lightness[f], gs.chartValue(f, c), 0);
    if (gs.hasKStart)
      w_.kStart->setText(QString::number(gs.kStartL, 'f', 1) + QStringLiteral(" L* / ") +
                         QString::number(gs.kStartC, 'f', 1) + QStringLiteral(" %C"));
  }
  d->repaint();
}
