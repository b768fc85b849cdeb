// DiagramTip: tool tip helper of a Diagram. showTipAt() runs the chart's point
// search at a widget position and, on a hit, emits Diagram::selectedAsTip and
// shows the tip text at a global screen position.
#ifndef GAMUTRY_VIEWS_DIAGRAMTIP_H
#define GAMUTRY_VIEWS_DIAGRAMTIP_H

#include <QObject>
#include <QPoint>
#include <QString>

class Diagram;

class DiagramTip : public QObject {
  Q_OBJECT

 public:
  // The tip belongs to its diagram (which deletes it) and must not outlive it.
  explicit DiagramTip(Diagram* diagram);

  void showTipAt(const QPoint& pos, const QPoint& globalPos);

  const QString& text() const { return text_; }
  void setText(const QString& text) { text_ = text; }

 private:
  Diagram* diagram_;
  QString text_;
};

#endif
