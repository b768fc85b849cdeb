/*
 * Finds the plotted point under the mouse and turns it into a tool tip. nearest() scans every
 * shown list in pixels from the last paint, scores each finite point and keeps the lowest score
 * within the HOVER_PIXELS bound. textAt() and showTipAt() both start from nearest(). showTipAt()
 * also highlights the point and emits selectedAsTip; it hides the tip when nothing is near or the
 * text is empty.
 */
#include "DiagramTip.h"

#include "Diagram.h"

#include <QToolTip>

#include <algorithm>
#include <cmath>

DiagramTip::DiagramTip(Diagram* diagram) : diagram_(diagram) {}

bool DiagramTip::nearest(const QPoint& pos, unsigned* list, unsigned* index) const {
  const bool column = search_ == Search::Column;
  if (column) {
    const QRect plot = diagram_->axisLayout().plot;
    if (pos.y() < plot.top() || pos.y() > plot.bottom()) return false;
  }
  // Column: |dx| first, |dy| among equals, as one key; Nearest: squared distance.
  double best = column ? double(HOVER_PIXELS) * 1e6 + 1e6 : double(HOVER_PIXELS) * HOVER_PIXELS;
  bool found = false;
  for (unsigned i = 0; i < diagram_->numLists(); ++i) {
    const DiagramList& l = diagram_->list(i);
    if (!l.shown) continue;
    for (size_t j = 0; j < l.points.size(); ++j) {
      const DiagramPoint& p = l.points[j];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      const double dx = double(diagram_->px(p.x)) - pos.x();
      const double dy = double(diagram_->py(p.y)) - pos.y();
      // In Column mode |dx| weighs a million times |dy|, which is capped below a million, so a
      // smaller |dx| always wins: dx 2, dy 50 scores 2000050 and beats dx 3, dy 0 at 3000000.
      const double d2 =
          column ? std::fabs(dx) * 1e6 + std::min(std::fabs(dy), 999999.0) : dx * dx + dy * dy;
      // Strict less keeps the earliest list and point on ties; the equality branch lets a point
      // exactly on the bound count while nothing is found yet.
      if (d2 < best || (!found && d2 == best)) {
        best = d2;
        if (list) *list = i;
        if (index) *index = unsigned(j);
        found = true;
      }
    }
  }
  return found;
}

QString DiagramTip::textAt(const QPoint& pos) const {
  unsigned list = 0;
  unsigned index = 0;
  if (!nearest(pos, &list, &index)) return QString();
  return readout_ ? readout_(list, index) : text_;
}

void DiagramTip::showTipAt(const QPoint& pos, const QPoint& globalPos) {
  unsigned list = 0;
  unsigned index = 0;
  if (!nearest(pos, &list, &index)) {
    diagram_->setHighlight(false);
    QToolTip::hideText();
    return;
  }
  const DiagramPoint& p = diagram_->points(list)[index];
  diagram_->setHighlight(true, list, index);
  emit diagram_->selectedAsTip(list, static_cast<uint>(p.id), p.y);
  const QString text = readout_ ? readout_(list, index) : text_;
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(globalPos, text, diagram_);
}
