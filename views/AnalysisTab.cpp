#include "AnalysisTab.h"

#include "Diagram.h"
#include "ProfileSession.h"
#include "csICCLog.h"

#include <QComboBox>
#include <QDebug>

void applyChartFrame(Diagram& d, const ChartFrame& f) {
  d.xMin = 0;
  d.xMax = f.xMax;
  d.autoXMin = false;
  d.autoXMax = false;
  d.autoYMin = f.autoY;
  d.autoYMax = f.autoY;
  if (f.autoY) {
    // The y range follows the curves (hidden ones included), unanchored.
    d.useYMinAnchor = false;
    d.useYMaxAnchor = false;
  } else {
    d.yMin = 0;
    d.yMax = f.yMax;
  }
  d.xOrigin = 0;
  d.xStep = f.xStep;
  d.yOrigin = 0;
  d.yStep = f.yStep;
  d.xGrid = true;
  d.yGrid = true;
  d.xLabel = f.xLabel;
  d.yLabel = f.yLabel;
  d.axisOffset = 6;
}

bool chooseIntent(ProfileSession& session, const QComboBox& box,
                  const std::function<void(int)>& store, int (ProfileSession::*choose)(int),
                  const char* tab) {
  if (!session.holdsProfile()) return false;
  const int i = box.currentIndex();
  store(i);
  if ((session.*choose)(i) != 0) {
    qDebug("prepare() failed, %s intent %d", tab, i);
    dumpLog();
    clearLog();
  }
  return true;
}
