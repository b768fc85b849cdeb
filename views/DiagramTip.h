// DiagramTip: the value readout of a Diagram. As the mouse moves over the
// chart, showTipAt() finds the nearest point of a shown list within
// HOVER_PIXELS, marks it, emits Diagram::selectedAsTip and shows what the
// owner's readout says about it (or the fixed tip text when no readout is
// set) as a tool tip at the global screen position.
#ifndef GAMUTRY_VIEWS_DIAGRAMTIP_H
#define GAMUTRY_VIEWS_DIAGRAMTIP_H

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class Diagram;

class DiagramTip : public QObject {
  Q_OBJECT

 public:
  // Farthest a point may lie from the mouse, in pixels (Euclidean).
  static constexpr int HOVER_PIXELS = 12;

  // The text about point `index` of list `list`; empty for none.
  using Readout = std::function<QString(unsigned list, unsigned index)>;

  // The tip belongs to its diagram (which deletes it) and must not outlive it.
  explicit DiagramTip(Diagram* diagram);

  void showTipAt(const QPoint& pos, const QPoint& globalPos);

  // How the point under the mouse is found. Nearest: the shown point
  // nearest to it, within HOVER_PIXELS. Column (charts of curves over x):
  // anywhere over the plot, the shown points nearest in x (within
  // HOVER_PIXELS), and of those the one nearest in y: the nearest curve's
  // value at that x.
  enum class Search { Nearest, Column };
  void setSearch(Search search) { search_ = search; }

  // The point for a widget position, by pixels at the geometry of the last
  // paint; ties go to the earliest list and point. False when none.
  bool nearest(const QPoint& pos, unsigned* list, unsigned* index) const;
  // What the tip shows for a widget position; empty when no point is near.
  QString textAt(const QPoint& pos) const;

  const QString& text() const { return text_; }
  void setText(const QString& text) { text_ = text; }
  void setReadout(Readout readout) { readout_ = std::move(readout); }

 private:
  Diagram* diagram_;
  QString text_;
  Readout readout_;
  Search search_ = Search::Nearest;
};

#endif
