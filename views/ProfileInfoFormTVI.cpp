// Tone value increase tab: one curve per device channel in diagramTVI, drawn
// from computeToneValueIncrease (ToneValueAnalysis.h).

#include "ProfileInfoForm.h"

#include "ToneValueAnalysis.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace {

// Curve colours of channels 0..3 (the black one only for CMYK).
const QColor tviColors[4] = {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0),
                             QColor(0, 0, 0)};

// A correction text that is not a number counts as 0 (a flat curve).
double correctionOf(const QLineEdit* edit) {
  bool ok = false;
  const double v = edit->text().toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

void ProfileInfoForm::updateTVI() {
  if (!tviConverter_ || !profile_) return;
  const icSig space = profile_->header().colorSpace();
  const bool cmyk = space != makeSig("RGB ") && space != makeSig("CMY ");
  const int n = numChannels_;
  if (n < 3 || n > 4) return;  // never for a profile the window accepted

  Diagram* d = ui.diagramTVI;
  d->background = QColor(128, 128, 128, 255);
  d->setNumLists(unsigned(n));
  d->clearLists();
  d->setShown(0, ui.checkBoxTVIDev1->isChecked());
  d->setShown(1, ui.checkBoxTVIDev2->isChecked());
  d->setShown(2, ui.checkBoxTVIDev3->isChecked());
  if (n == 4) d->setShown(3, ui.checkBoxTVIDev4->isChecked());
  for (unsigned k = 0; k < 3; ++k) d->setColor(k, tviColors[k]);
  if (cmyk && n == 4) d->setColor(3, tviColors[3]);
  d->xMin = 0;
  d->xMax = 100;
  d->autoXMin = false;
  d->autoXMax = false;
  // The y range follows the curves (hidden ones included), unanchored.
  d->autoYMin = true;
  d->autoYMax = true;
  d->useYMinAnchor = false;
  d->useYMaxAnchor = false;
  d->xOrigin = 0;
  d->xStep = 10;
  d->yOrigin = 0;
  d->yStep = 2;
  d->xGrid = true;
  d->yGrid = true;
  for (unsigned k = 0; k < unsigned(n); ++k) {
    d->setDataStyle(k, 1);
    d->setPointSize(k, 6);
  }
  d->xLabel = tr("%");
  d->yLabel = tr("%");
  d->axisOffset = 6;

  const double corrections[4] = {
      correctionOf(ui.lineEditCorrTVIDev1), correctionOf(ui.lineEditCorrTVIDev2),
      correctionOf(ui.lineEditCorrTVIDev3), correctionOf(ui.lineEditCorrTVIDev4)};
  ToneValueAnalysis tva;
  computeToneValueIncrease(tviConverter_, space, n, corrections, &tva);
  for (int k = 0; k < tva.numChannels; ++k) {
    const ToneValueCurve& curve = tva.curves[k];
    if (!curve.drawn) continue;  // paper == solid: no tone scale, no curve
    for (int j = 0; j < ToneValueAnalysis::STEPS; ++j)
      d->appendPoint(unsigned(k), tva.nominal[j], curve.tvi[j], 0);
  }
  d->repaint();
}
