// Gray separation tab: the separation of a neutral ramp in diagramGray, the
// total ink and K max of the intent's B2A table and, for CMYK, the K start.
// The figures come from GraySeparationAnalysis.h and InkLimits.h.

#include "ProfileInfoForm.h"

#include "AppSettings.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "IntentSetup.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

#include <QDebug>

namespace {

QString percentText(double v) { return QString::number(v, 'f', 1) + QStringLiteral("% "); }

}  // namespace

void ProfileInfoForm::grayIntentChange() {
  if (!grayConverter_) return;
  const int i = ui.comboBoxGrayIntent->currentIndex();
  AppSettings::setLastGrayIntent(i);
  if (prepareForIntent(grayConverter_, i) != 0) {
    qDebug("prepare() failed, gray intent %d", i);
    dumpLog();
    clearLog();
  }
  updateTotalInkBlackMax();
  updateGray();
}

void ProfileInfoForm::updateTotalInkBlackMax() {
  if (!grayConverter_ || !profile_) return;
  const bool cmyk = profile_->header().colorSpace() == makeSig("CMYK");
  ui.textKMax->setVisible(cmyk);
  ui.textLabelKMax->setVisible(cmyk);
  ui.textKStart->setVisible(cmyk);
  ui.textLabelKStart->setVisible(cmyk);

  // No table after a failed prepare, or one without three inputs: the
  // figures cannot be found and the texts keep what they showed.
  InkLimits ink;
  if (computeInkLimits(grayConverter_->table(), &ink, grayConverter_->interpolator()) != 0) return;
  ui.textLabelTAC->setText(percentText(ink.totalInk));
  if (cmyk) ui.textLabelKMax->setText(percentText(ink.blackMax));
}

void ProfileInfoForm::updateGray() {
  if (!grayConverter_ || !profile_) return;
  const icSig space = profile_->header().colorSpace();
  const bool rgb = space == makeSig("RGB ");
  const bool cmy = space == makeSig("CMY ");
  const int n = numChannels_;

  Diagram* d = ui.diagramGray;
  d->background = QColor(128, 128, 128, 255);
  d->setNumLists(4);
  d->clearLists();
  if (rgb) {
    d->setColor(0, QColor(255, 0, 0));
    d->setColor(1, QColor(0, 255, 0));
    d->setColor(2, QColor(0, 0, 255));
  } else {
    d->setColor(0, QColor(0, 255, 255));
    d->setColor(1, QColor(255, 0, 255));
    d->setColor(2, QColor(255, 255, 0));
  }
  if (rgb || cmy) {
    // Reference line where a linear device would lie.
    d->setColor(3, QColor(96, 96, 96));
    d->appendPoint(3, 0, rgb ? 0 : 100, 0);
    d->appendPoint(3, 100, rgb ? 255 : 0, 0);
  } else {
    d->setColor(3, QColor(0, 0, 0));
  }
  d->xMin = 0;
  d->xMax = 100;
  d->yMin = 0;
  d->yMax = rgb ? 255 : 100;
  d->autoXMin = false;
  d->autoXMax = false;
  d->autoYMin = false;
  d->autoYMax = false;
  d->xOrigin = 0;
  d->xStep = 10;
  d->yOrigin = 0;
  d->yStep = rgb ? 25 : 10;
  d->xGrid = true;
  d->yGrid = true;
  for (unsigned k = 0; k < 4; ++k) d->setDataStyle(k, 1);
  for (unsigned k = 0; k < 3; ++k) d->setPointSize(k, 6);
  d->xLabel = tr("L*");
  d->yLabel = tr("%");
  d->axisOffset = 6;

  GraySeparation gs;
  if (computeGraySeparation(grayConverter_, space, n, &gs)) {
    // At most four lists: a device with more channels shows its first four.
    const int shown = n < 4 ? n : 4;
    for (int f = 0; f < GraySeparation::STEPS; ++f)
      for (int c = 0; c < shown; ++c)
        d->appendPoint(unsigned(c), gs.lightness[f], gs.chartValue(f, c, rgb), 0);
    if (gs.hasKStart)
      ui.textLabelKStart->setText(QString::number(gs.kStartL, 'f', 1) + QStringLiteral(" L* / ") +
                                  QString::number(gs.kStartC, 'f', 1) + QStringLiteral(" %C"));
  }
  d->repaint();
}
