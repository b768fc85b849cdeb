// Gamut mapping tab: the hue slice in diagramMap, drawn from
// computeGamutMapping (GamutMappingAnalysis.h), and the hue spin that turns
// the slice in every window.

#include "ProfileInfoForm.h"

#include "AppSettings.h"
#include "GamutMappingAnalysis.h"
#include "IntentSetup.h"
#include "csICCLog.h"
#include "csICCProfileConverter.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace {

// Spin step interval in milliseconds.
constexpr int SPIN_INTERVAL = 100;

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

// The hue field's value; a text that is not a finite number is hue 0.
double hueOf(const QLineEdit* edit) {
  bool ok = false;
  const double v = edit->text().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

void ProfileInfoForm::mapIntentChange() {
  if (!mapConverter_) return;
  const int i = ui.comboBoxMapIntent->currentIndex();
  AppSettings::setLastMapIntent(i);
  if (prepareForIntent(mapConverter_, i) != 0) {
    qDebug("prepare() failed, map intent %d", i);
    dumpLog();
    clearLog();
  }
  updateMap();
}

void ProfileInfoForm::updateMap() {
  if (!mapConverter_ || !tviConverter_) return;
  const double hue = hueOf(ui.lineEditMapHue);

  DiagramLAB* d = ui.diagramMap;
  d->fillColor = QColor(128, 128, 128, 255);
  d->xMin = 0;
  d->xMax = 120;
  d->yMin = 0;
  d->yMax = 100;
  d->autoXMin = false;
  d->autoXMax = false;
  d->autoYMin = false;
  d->autoYMax = false;
  d->xOrigin = 0;
  d->xStep = 10;
  d->yOrigin = 0;
  d->yStep = 10;
  d->setNumLists(24);
  d->clearLists();
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
    const int g = gamutLightnessLineGray(k);
    d->setColor(unsigned(k), QColor(g, g, g));
  }
  const QColor hc = hueColorAt(hueColors, hueColorIndex(hue));
  for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m)
    d->setColor(unsigned(11 + m),
                QColor(gamutChromaLineChannel(hc.red(), m), gamutChromaLineChannel(hc.green(), m),
                       gamutChromaLineChannel(hc.blue(), m)));
  for (unsigned l = 0; l < 24; ++l) {
    d->setDataStyle(l, 1);
    d->setPointSize(l, 6);
  }
  d->setView(3);
  d->xLabel = tr("C");
  d->yLabel = tr("L");
  d->axisOffset = 6;
  d->xGrid = true;
  d->yGrid = true;

  GamutMapping gm;
  if (computeGamutMapping(mapConverter_, tviConverter_, hue, &gm)) {
    for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k) {
      const GamutMappingLine& line = gm.lightnessLines[k];
      for (int s = 0; s < line.samples; ++s)
        d->appendPoint(unsigned(k), line.chroma[s], line.lightness[s], 0);
    }
    for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m) {
      const GamutMappingLine& line = gm.chromaLines[m];
      for (int s = 0; s < line.samples; ++s)
        d->appendPoint(unsigned(11 + m), line.chroma[s], line.lightness[s], 0);
    }
  }
  d->repaint();
}

void ProfileInfoForm::spinMap(bool on) {
  // Mirror the box in every window without re-entering this slot there.
  const QString hueText = ui.lineEditMapHue->text();
  for (ProfileInfoForm* w : windows_) {
    if (w != this) {
      const QSignalBlocker blocker(w->ui.checkBoxMapSpin);
      w->ui.checkBoxMapSpin->setChecked(on);
    }
    if (on && w != this) w->ui.lineEditMapHue->setText(hueText);
  }
  if (!on) {
    // Whichever window started the spin, its timer stops too.
    spinning_ = false;
    for (ProfileInfoForm* w : windows_) w->spinTimer_->stop();
  } else {
    // One timer steps every window. The flag alone cannot tell whether it
    // still runs: its window may have been destroyed while spinning.
    bool running = false;
    for (ProfileInfoForm* w : windows_) running = running || w->spinTimer_->isActive();
    spinning_ = true;
    if (!running) spinTimer_->start(SPIN_INTERVAL);
  }
}

void ProfileInfoForm::timerSpin() {
  for (ProfileInfoForm* w : windows_) w->ui.lineEditMapHue->stepBy(1);
}
