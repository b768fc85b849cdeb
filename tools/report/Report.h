#pragma once
// gamutry-report's work for one profile: the window's profile session and
// messages (ProfileSession, ProfileCheck), then the General tab's facts and the figures of the
// three analysis tabs (the computations the window draws from), as a JSON object; and that object
// as plain text.

#include <QJsonObject>
#include <QString>

struct ReportOptions {
  int grayIntent = 1;  // the gray tab's intent box (the window's default)
  int mapIntent = 1;   // the gamut mapping tab's intent box
  double hue = 0.0;    // degrees
  double corrections[4] = {1.1, 1.0, 1.0, 1.0};
  bool accuracy = false;  // add the Accuracy tab's figures
};

// {"file": path, "accepted": false, "title": ..., "message": ...} for a
// profile the window rejects (the window's title and text), else
// {"file", "accepted": true, "general": {...}, "toneValueIncrease": {...},
//  "graySeparation": {...}, "gamutMapping": {...}}, with "accuracy": {"intents":
// [...]} when options.accuracy is set (one object per intent whose separation
// table the profile holds: "intent", "name", "samples", "inkLimit" for CMYK,
// "mean", "median", "p95", "max" (CIEDE2000), "worst" (the ten worst samples
// with "device" and "deviceBack" in percent, "lab" and "labBack" as L*, a*,
// b*, and "dE") and "grayBalance" ([L*, C*ab] along the gray ramp); and
// "refused", the intents whose B2A tag is there but cannot be used). When
// the engine's log
// explains a failure, it is written to standard error and cleared, as the
// window does.
QJsonObject reportProfile(const QString& path, const ReportOptions& options);

// Human-readable form of one reportProfile() object.
QString reportText(const QJsonObject& report);
