#ifndef GAMUTRY_VIEWS_ANALYSISTAB_H
#define GAMUTRY_VIEWS_ANALYSISTAB_H

// What the three analysis tab controllers share: the frame of their charts
// and the handling of an intent box.

#include <QString>

#include <functional>

class Diagram;
class ProfileSession;
class QComboBox;

// x from 0 to xMax and y from 0 to yMax (or following the data when autoY),
// ticks from 0 every step, grid lines, axis offset 6 (shadow and arrows).
struct ChartFrame {
  double xMax = 100, xStep = 10;
  bool autoY = false;
  double yMax = 100, yStep = 10;
  QString xLabel, yLabel;
};
void applyChartFrame(Diagram& chart, const ChartFrame& frame);

// What every chart says while the window shows no profile.
QString noProfileText();
// What the charts of a tab that needs a separation say for a proofing-only
// profile (no B2A tables, nothing to invert): `what` names the chart's
// subject ("gray separation", ...), already translated.
QString noSeparationText(const QString& what);

// The intent box of a tab was chosen: stores its index with `store`, then
// points the session's gray or map converter at it with `choose`
// (ProfileSession::setGrayIntent or setMapIntent). A failed preparation is
// written to the debug output as "prepare() failed, <tab> intent <index>"
// with the engine's log, which is then cleared. False, doing nothing, while
// the session holds no profile.
bool chooseIntent(ProfileSession& session, const QComboBox& box,
                  const std::function<void(int)>& store, int (ProfileSession::*choose)(int),
                  const char* tab);

#endif
