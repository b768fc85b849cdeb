#include "GraySeparationTab.h"

#include "AnalysisTab.h"
#include "Diagram.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileSession.h"
#include "csICCProfileConverter.h"

#include <QLabel>

namespace {

// Reference line where a linear device would lie (devices without black).
const QColor REFERENCE(96, 96, 96);

QString percentText(double v) { return QString::number(v, 'f', 1) + QStringLiteral("% "); }

}  // namespace

GraySeparationTab::GraySeparationTab(const Widgets& widgets, ProfileSession& session,
                                     std::function<void(int)> storeIntent)
    : w_(widgets), session_(session), storeIntent_(std::move(storeIntent)) {}

void GraySeparationTab::setUpChart() {
  Diagram* d = w_.chart;
  d->background = QColor(128, 128, 128, 255);
  d->setNumLists(4);
  for (unsigned k = 0; k < 4; ++k) d->setDataStyle(k, 1);
  for (unsigned k = 0; k < 3; ++k) d->setPointSize(k, 6);
  ChartFrame frame;
  frame.xLabel = tr("L*");
  frame.yLabel = tr("%");
  applyChartFrame(*d, frame);
  chartSetUp_ = true;
}

void GraySeparationTab::showDevice() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  if (!chartSetUp_) setUpChart();
  for (QLabel* label : {w_.kMaxCaption, w_.kMax, w_.kStartCaption, w_.kStart})
    label->setVisible(device->hasBlack);

  Diagram* d = w_.chart;
  for (unsigned k = 0; k < 3; ++k) {
    const ChartColor& c = device->channelColors[k];
    d->setColor(k, QColor(c.r, c.g, c.b));
  }
  const ChartColor& last = device->channelColors[3];
  d->setColor(3, device->hasBlack ? QColor(last.r, last.g, last.b) : REFERENCE);
  // Device values that are the complement of ink are shown as 0..255.
  d->yMax = device->complementOfInk ? 255 : 100;
  d->yStep = device->complementOfInk ? 25 : 10;
}

void GraySeparationTab::intentChanged() {
  if (!chooseIntent(session_, *w_.intent, storeIntent_, &ProfileSession::setGrayIntent, "gray"))
    return;
  updateInkLimits();
  update();
}

void GraySeparationTab::updateInkLimits() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  const csICCProfileConverter* gray = session_.grayConverter();
  if (gray->usesMatrixTRC() || gray->usesGrayTRC()) {
    // Inverted tone curves: no table, no nodes to find the limits on.
    w_.totalInk->setText(QStringLiteral("-"));
    w_.kMax->setText(QStringLiteral("-"));
    return;
  }
  InkLimits ink;
  if (computeInkLimits(gray->interpolator(), &ink) != 0) return;
  w_.totalInk->setText(percentText(shownTotalInk(ink, *device)));
  if (device->hasBlack) w_.kMax->setText(percentText(ink.blackMax));
}

void GraySeparationTab::update() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  const bool byteScale = device->complementOfInk;
  Diagram* d = w_.chart;
  d->clearLists();
  if (!device->hasBlack) {
    // The line a linear device would follow: full ink at L* 0, none at
    // L* 100, on the device's own scale.
    d->appendPoint(3, 0, byteScale ? 0 : 100, 0);
    d->appendPoint(3, 100, byteScale ? 255 : 0, 0);
  }

  GraySeparation gs;
  if (computeGraySeparation(session_.grayConverter(), *device, &gs)) {
    // At most four lists: a device with more channels shows its first four.
    const int shown = gs.numChannels < 4 ? gs.numChannels : 4;
    for (int f = 0; f < GraySeparation::STEPS; ++f)
      for (int c = 0; c < shown; ++c)
        d->appendPoint(unsigned(c), gs.lightness[f], gs.chartValue(f, c, byteScale), 0);
    if (gs.hasKStart)
      w_.kStart->setText(QString::number(gs.kStartL, 'f', 1) + QStringLiteral(" L* / ") +
                         QString::number(gs.kStartC, 'f', 1) + QStringLiteral(" %C"));
  }
  d->repaint();
}
