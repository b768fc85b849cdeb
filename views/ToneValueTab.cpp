#include "ToneValueTab.h"

#include "AnalysisTab.h"
#include "Diagram.h"
#include "DiagramTip.h"
#include "ProfileSession.h"
#include "SpinLineEdit.h"
#include "ToneValueAnalysis.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

QColor qColor(const ChartColor& c) { return QColor(c.r, c.g, c.b); }

// The factor a correction field holds: a number field's value (a text
// without a usable number keeps its last applied factor, never 0); a plain
// line edit's text, 0 when it is not a number.
double correctionOf(const QLineEdit* edit) {
  if (const auto* field = qobject_cast<const SpinLineEdit*>(edit)) return field->value();
  bool ok = false;
  const double v = edit->text().toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

ToneValueTab::ToneValueTab(const Widgets& widgets, const ProfileSession& session)
    : w_(widgets), session_(session) {
  w_.chart->emptyText = noProfileText();
  w_.chart->tip()->setSearch(DiagramTip::Search::Column);  // a value at a percentage
  w_.chart->tip()->setReadout(
      [this](unsigned list, unsigned index) { return readout(list, index); });
}

QString ToneValueTab::readout(unsigned list, unsigned index) const {
  const DeviceKind* device = session_.device();
  if (!device || list >= unsigned(device->channels)) return QString();
  const DiagramPoint& p = w_.chart->points(list)[index];
  const QString name = QCoreApplication::translate("ProfileInfoForm", device->channelNames[list]);
  const QString increase = QString::number(p.y, 'f', 1);
  // A device whose values are the complement of ink reads its tone value
  // as 100 % less the device value; both are named.
  if (device->complementOfInk)
    return tr("%1 at tone value %2 % (device value %3 %): increase %4 %")
        .arg(name, QString::number(p.x, 'f', 0), QString::number(100 - p.x, 'f', 0), increase);
  return tr("%1 at tone value %2 %: increase %3 %")
      .arg(name, QString::number(p.x, 'f', 0), increase);
}

void ToneValueTab::setUpChart() {
  w_.chart->background = QColor(128, 128, 128, 255);
  ChartFrame frame;
  frame.autoY = true;
  frame.yStep = 2;
  frame.xLabel = tr("%");
  frame.yLabel = tr("%");
  applyChartFrame(*w_.chart, frame);
  // The step follows the range: a large correction factor stretches it.
  w_.chart->autoYStep = true;
  // The y range follows the data but reaches at least one tick (2 %) above
  // 0: a device whose tone values barely move shows them as nearly flat,
  // not as noise stretched over the whole chart with a single tick.
  w_.chart->yMaxAnchor = 2;
  w_.chart->useYMaxAnchor = true;
  chartSetUp_ = true;
}

void ToneValueTab::showDevice() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  if (!chartSetUp_) setUpChart();
  w_.chart->emptyText.clear();
  const int n = device->channels;
  for (int k = 0; k < 4; ++k) {
    if (k < n)
      w_.show[k]->setText(QCoreApplication::translate("ProfileInfoForm", device->channelNames[k]));
    w_.show[k]->setVisible(k < n);
    w_.correction[k]->setVisible(k < n);
  }
  Diagram* d = w_.chart;
  d->setNumLists(unsigned(n));
  for (int k = 0; k < n; ++k) {
    d->setColor(unsigned(k), qColor(device->inkColors[k]));
    d->setDataStyle(unsigned(k), 1);
    d->setPointSize(unsigned(k), 6);
  }
}

void ToneValueTab::update() {
  const DeviceKind* device = session_.device();
  if (!device) return;
  const int n = device->channels;
  Diagram* d = w_.chart;
  d->clearLists();
  for (int k = 0; k < n; ++k) d->setShown(unsigned(k), w_.show[k]->isChecked());

  double corrections[4] = {};
  for (int k = 0; k < n; ++k) corrections[k] = correctionOf(w_.correction[k]);
  ToneValueAnalysis tva;
  computeToneValueIncrease(session_.tviConverter(), *device, corrections, &tva);
  for (int k = 0; k < tva.numChannels; ++k) {
    const ToneValueCurve& curve = tva.curves[k];
    if (!curve.drawn) continue;  // paper == solid: no tone scale, no curve
    for (int j = 0; j < ToneValueAnalysis::STEPS; ++j)
      d->appendPoint(unsigned(k), tva.nominal[j], curve.tvi[j], 0);
  }
  d->repaint();
}
