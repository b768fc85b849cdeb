#include "GamutMappingTab.h"

#include "AnalysisTab.h"
#include "DiagramLAB.h"
#include "GamutMappingAnalysis.h"
#include "ProfileSession.h"
#include "SpinLineEdit.h"

#include <QCheckBox>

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
}

GamutMappingTab::~GamutMappingTab() { spin_->leave(this); }

void GamutMappingTab::setUpChart() {
  DiagramLAB* d = w_.chart;
  d->fillColor = QColor(128, 128, 128, 255);
  ChartFrame frame;
  frame.xMax = 120;
  frame.xLabel = tr("C");
  frame.yLabel = tr("L");
  applyChartFrame(*d, frame);
  d->setNumLists(LISTS);
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
    const int g = gamutLightnessLineGray(k);
    d->setColor(unsigned(k), QColor(g, g, g));
  }
  for (unsigned l = 0; l < LISTS; ++l) {
    d->setDataStyle(l, 1);
    d->setPointSize(l, 6);
  }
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
  // A gray device takes every colour to the neutral axis: each line of
  // constant lightness lands on one point, marked, and the chroma lines
  // draw the axis the device covers, widened to stand beside the frame.
  const bool onAxis = !session_.device()->spansVolume();
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
    d->setDataStyle(unsigned(k), onAxis ? 3 : 1);
    d->setPointSize(unsigned(k), onAxis ? 11 : 6);  // rings around the widened axis
  }
  for (unsigned l = 0; l < LISTS; ++l) d->setLineWidth(l, onAxis && l >= FIRST_CHROMA_LIST ? 3 : 1);
  const QColor hc = hueColorAt(hueColors_, hueColorIndex(hue));
  for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m)
    d->setColor(FIRST_CHROMA_LIST + unsigned(m),
                QColor(gamutChromaLineChannel(hc.red(), m), gamutChromaLineChannel(hc.green(), m),
                       gamutChromaLineChannel(hc.blue(), m)));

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
