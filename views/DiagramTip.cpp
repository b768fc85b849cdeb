#include "DiagramTip.h"

#include "Diagram.h"

#include <QToolTip>

DiagramTip::DiagramTip(Diagram* diagram) : diagram_(diagram) {}

void DiagramTip::showTipAt(const QPoint& pos, const QPoint& globalPos) {
  unsigned list = 0;
  unsigned index = 0;
  if (!diagram_->findPoint(pos, &list, &index)) return;
  const DiagramPoint& p = diagram_->points(list)[index];
  emit diagram_->selectedAsTip(list, static_cast<uint>(p.id), p.y);
  QToolTip::showText(globalPos, text_, diagram_);
}
