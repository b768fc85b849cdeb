#include "GamutMappingTab.h"

#include "AnalysisTab.h"
#include "DiagramLAB.h"
#include "DiagramTip.h"
#include "GamutMappingAnalysis.h"
#include "ProfileSession.h"
#include "SpinLineEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace {

// The table entry of an index; an entry that no edge colour of the hue
// hexagon reached is taken from its nearest filled neighbour (black when
// the table is empty), so that a chroma line is never drawn in an invalid
// colour.
QColor hueColorAt(const HueColorTable& table, int index) {
  for (int dist = 0; dist < 180; ++dist) {
    for (int sign : {1, -1}) {
      const QColor& c = table[size_t(((index + sign * dist) % 360 + 360) % 360)];
      if (c.isValid()) return c;
    }
  }
  return QColor(0, 0, 0);
}

// The hue field's value in degrees, 0 up to 360 (a text without a usable
// number keeps the last applied hue).
double hueOf(const SpinLineEdit* edit) { return edit->value(); }

constexpr unsigned LISTS = GamutMapping::LIGHTNESS_LINES + GamutMapping::CHROMA_LINES;
constexpr unsigned FIRST_CHROMA_LIST = GamutMapping::LIGHTNESS_LINES;

// Lines of constant lightness from this gray up (L* 50 and lighter) would
// vanish into the mid-grey fill or the light grid: they get a dark casing.
constexpr int CASED_FROM_GRAY = 110;
const QColor CASING(30, 30, 30);
const QColor GRID(200, 200, 200);  // the Diagram's grid pen

}  // namespace

GamutMappingTab::GamutMappingTab(const Widgets& widgets, ProfileSession& session,
                                 const HueColorTable& hueColors,
                                 std::function<void(int)> storeIntent)
    : w_(widgets),
      session_(session),
      hueColors_(hueColors),
      storeIntent_(std::move(storeIntent)),
      spin_(HueSpin::shared()) {
  spin_->join(this);
  w_.chart->emptyText = noProfileText();
  w_.chart->tip()->setReadout(
      [this](unsigned list, unsigned index) { return readout(list, index); });
  // Beside the Spin box, in the row of the tab's fields.
  equalScales_ = new QCheckBox(tr("Equal C* and L* scales"), w_.spin->parentWidget());
  equalScales_->setObjectName(QStringLiteral("checkBoxMapEqualScales"));
  equalScales_->setToolTip(tr("Draw one unit of C* as long as one unit of L*"));
  for (QBoxLayout* row : w_.spin->parentWidget()->findChildren<QBoxLayout*>()) {
    const int at = row->indexOf(w_.spin);
    if (at < 0) continue;
    row->insertWidget(at + 1, equalScales_);
    break;
  }
  QObject::connect(equalScales_, &QCheckBox::toggled, w_.chart, [this](bool on) {
    w_.chart->equalScales = on;
    w_.chart->update();
  });
}

QString GamutMappingTab::readout(unsigned list, unsigned index) const {
  const DiagramPoint& p = w_.chart->points(list)[index];
  double sourceL = 0, sourceC = 0;
  if (list < FIRST_CHROMA_LIST) {
    sourceL = gamutNominalLightness(int(list));
    sourceC = gamutNominalChroma(int(index));
  } else if (list < LISTS) {
    sourceC = gamutChromaLineChroma(int(list - FIRST_CHROMA_LIST));
    sourceL = gamutChromaLineLightness(int(index));
  } else {
    return QString();
  }
  return tr("L* %1, C* %2 maps to L* %3, C* %4")
      .arg(QString::number(sourceL, 'f', 1), QString::number(sourceC, 'f', 1),
           QString::number(p.y, 'f', 1), QString::number(p.x, 'f', 1));
}

GamutMappingTab::~GamutMappingTab() { spin_->leave(this); }

void GamutMappingTab::setUpChart() {
  DiagramLAB* d = w_.chart;
  d->fillColor = QColor(128, 128, 128, 255);
  ChartFrame frame;
  frame.xMax = 120;
  frame.xLabel = tr("C*");
  frame.yLabel = tr("L*");
  applyChartFrame(*d, frame);
  d->setNumLists(LISTS);
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
    const int g = gamutLightnessLineGray(k);
    d->setColor(unsigned(k), QColor(g, g, g));
    d->setCasing(unsigned(k), g >= CASED_FROM_GRAY ? CASING : QColor());
  }
  for (unsigned l = 0; l < LISTS; ++l) {
    d->setDataStyle(l, 1);
    d->setPointSize(l, 6);
  }
  d->legendSampleFill = d->fillColor;
  d->setView(3);
  chartSetUp_ = true;
}

void GamutMappingTab::intentChanged() {
  if (chooseIntent(session_, *w_.intent, storeIntent_, &ProfileSession::setMapIntent, "map"))
    update();
}

void GamutMappingTab::update() {
  if (!session_.holdsProfile()) return;
  if (!chartSetUp_) setUpChart();
  const double hue = hueOf(w_.hue);

  DiagramLAB* d = w_.chart;
  d->clearLists();
  w_.intent->setEnabled(session_.hasSeparation());
  if (!session_.hasSeparation()) {
    d->emptyText = noSeparationText(tr("gamut mapping"));
    d->repaint();
    return;
  }
  d->emptyText.clear();
  // A gray device takes every colour to the neutral axis: each line of
  // constant lightness lands on one point, marked, and the chroma lines
  // draw the axis the device covers, widened to stand beside the frame.
  const bool onAxis = !session_.device()->spansVolume();
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
    d->setDataStyle(unsigned(k), onAxis ? 3 : 1);
    d->setPointSize(unsigned(k), onAxis ? 11 : 6);  // rings around the widened axis
  }
  // Lines of constant lightness are 2 pixels wide, so that a light one
  // shows its gray inside its casing; the chroma lines 1 (3 on the axis).
  for (unsigned l = 0; l < LISTS; ++l)
    d->setLineWidth(l, l < FIRST_CHROMA_LIST ? 2 : onAxis ? 3 : 1);
  const QColor hc = hueColorAt(hueColors_, hueColorIndex(hue));
  for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m)
    d->setColor(FIRST_CHROMA_LIST + unsigned(m),
                QColor(gamutChromaLineChannel(hc.red(), m), gamutChromaLineChannel(hc.green(), m),
                       gamutChromaLineChannel(hc.blue(), m)));
  const int g = gamutLightnessLineGray(7);  // L* 70: a light line, cased
  d->legend = {{GRID, tr("Grid: where the lines start (every 10)"), 1},
               {QColor(g, g, g), tr("Lines of constant L*, mapped"), 2, CASING},
               {hc, tr("Lines of constant C*, mapped"), 1}};

  GamutMapping gm;
  if (computeGamutMapping(session_.mapConverter(), session_.tviConverter(), hue, &gm)) {
    for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
      const GamutMappingLine& line = gm.lightnessLines[k];
      for (int s = 0; s < line.samples; ++s)
        d->appendPoint(unsigned(k), line.chroma[s], line.lightness[s], 0);
    }
    for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m) {
      const GamutMappingLine& line = gm.chromaLines[m];
      for (int s = 0; s < line.samples; ++s)
        d->appendPoint(FIRST_CHROMA_LIST + unsigned(m), line.chroma[s], line.lightness[s], 0);
    }
  }
  d->repaint();
}

void GamutMappingTab::spin(bool on) { spin_->setSpinning(this, on, w_.hue->text()); }

void GamutMappingTab::spinStep() { spin_->step(); }

void GamutMappingTab::mirrorSpin(bool on, const QString& hueText) {
  {
    // The box follows without reporting back (which would start this
    // window's own round of the spin).
    const QSignalBlocker blocker(w_.spin);
    w_.spin->setChecked(on);
  }
  if (on) w_.hue->setText(hueText);
}

void GamutMappingTab::stepHue() { w_.hue->stepBy(1); }
