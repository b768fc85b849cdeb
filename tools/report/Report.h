#pragma once
// gamutry-report's work for one profile: the window's profile session and
// messages (ProfileSession, ProfileCheck), then the General tab's facts and the figures of the
// three analysis tabs (the computations the window draws from), as a JSON object; and that object
// as plain text.

#include <QJsonObject>
#include <QString>

#include "GamutSurface.h"

// The profile the gamuts are compared with (--compare): opened and checked as
// the window opens a profile, its gamut built once for all profiles.
struct GamutReference {
  QString file;
  GamutSurface surface;
  QString error;  // empty when accepted and its gamut was computed
};

struct ReportOptions {
  int grayIntent = 1;  // the gray tab's intent box (the window's default)
  int mapIntent = 1;   // the gamut mapping tab's intent box
  double hue = 0.0;    // degrees
  double corrections[4] = {1.1, 1.0, 1.0, 1.0};
  bool accuracy = false;                    // add the Accuracy tab's figures
  bool gamut = false;                       // add the Gamut tab's figures
  const GamutReference* compare = nullptr;  // and compare with this one
  bool tags = false;                        // add the tag list (TagsReport.h)
};

// The gamut of the profile at `path` in `intent` (relative white), for
// --compare. A profile the window would refuse gives the window's message
// as the error (the engine's log, when it explains the failure, goes to
// standard error); a gamut that cannot be computed gives why.
GamutReference openGamutReference(const QString& path, int intent);

// {"file": path, "accepted": false, "title": ..., "message": ...} for a
// profile the window rejects (the window's title and text), else
// {"file", "accepted": true, "general": {...}, "toneValueIncrease": {...},
//  "graySeparation": {...}, "gamutMapping": {...}}. "general" holds the
// device space, the connection space ("Lab", "XYZ") and the table rows of
// the General tab, each with its "type" ("lut8", "lut16", "lutAtoB",
// "lutBtoA", "Matrix/TRC", "Gray TRC"). Each gray separation intent has
// "totalInk" (and "blackMax" for CMYK) from its table's nodes, or
// "invertedCurves": true when the converter inverts tone curves and there
// is no table.
//
// With options.accuracy also "accuracy": {"intents": [...]} (one object per
// intent whose separation table the profile holds, or intent 1 alone for a
// profile whose separation inverts its tone curves: "intent", "name",
// "samples", "inkLimit" for CMYK, "mean", "median", "p95", "max"
// (CIEDE2000), "worst" (the ten worst samples with "device" and
// "deviceBack" in percent, "lab" and "labBack" as L*, a*, b*, and "dE") and
// "grayBalance" ([L*, C*ab] along the gray ramp); and "refused", the
// intents whose B2A tag is there but cannot be used).
//
// With options.gamut also "gamut": {"intent", "volume" (cubic CIELAB units;
// null with an "error" when it cannot be computed; a gray device has none,
// and "neutralAxis": [L* of its darkest, of its lightest colour])} and,
// with options.compare, in it "compare": {"file", "volume" (the other's),
// "intersection", "coveredByOther", "coversOther" (percent)}.
//
// With options.tags also "tags" (TagsReport.h), for a profile the window
// rejects too when the engine can read it.
//
// When the engine's log explains a failure, it is written to standard error
// and cleared, as the window does.
QJsonObject reportProfile(const QString& path, const ReportOptions& options);

// Human-readable form of one reportProfile() object.
QString reportText(const QJsonObject& report);
