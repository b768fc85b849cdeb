/*
 * Helpers the analysis tabs share. applyChartFrame copies a ChartFrame into a Diagram's axis
 * fields. The two text functions return the translated placeholder messages. chooseIntent stores
 * an intent box's index and points a session converter at it, writing a failed preparation to the
 * debug output.
 */
#include "AnalysisTab.h"

#include "Diagram.h"
#include "ProfileSession.h"
#include "csICCLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>

void applyChartFrame(Diagram& d, const ChartFrame& f) {
  d.xMin = 0;
  d.xMax = f.xMax;
  d.autoXMin = false;
  d.autoXMax = false;
  d.autoYMin = f.autoY;
  d.autoYMax = f.autoY;
  // With autoY the y bounds are left as they are for the curves to set; otherwise the range is
  // fixed from 0 to yMax.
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

QString noProfileText() {
  return QCoreApplication::translate(
      "ProfileInfoForm",
      "No profile is open.\n\nOpen an ICC output or display profile with File, Open "
      "(Ctrl+O), or drop a profile file onto this window.");
}

QString noSeparationText(const QString& what) {
  return QCoreApplication::translate(
             "ProfileInfoForm",
             "This profile has no separation (B2A) tables: it only converts device values to "
             "colours (A2B), so there is no %1 to show.")
      .arg(what);
}

// `choose` is called through a member pointer, so one function serves both setGrayIntent and
// setMapIntent. The index is stored before preparing, so it is kept even when preparation fails.
// For example, index 2 failing on tab "map" writes "prepare() failed, map intent 2".
bool chooseIntent(ProfileSession& session, const QComboBox& box,
                  const std::function<void(int)>& store, int (ProfileSession::*choose)(int),
                  const char* tab) {
  if (!session.holdsProfile()) return false;
  const int i = box.currentIndex();
  store(i);
  // A proofing-only profile has no separation converter to point anywhere:
  // its tabs say so themselves, the debug output needs no failure note.
  if (session.hasSeparation() && (session.*choose)(i) != 0) {
    qDebug("prepare() failed, %s intent %d", tab, i);
    dumpLog();
    clearLog();
  }
  return true;
}
