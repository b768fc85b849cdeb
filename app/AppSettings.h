#pragma once
// The per-user settings store of the program: Qt's default QSettings (no
// organisation or application name is set), every key under "/Quorvane/Gamutry/".
//
// Key             type     default            read / written
// lastProfilePath string   the home directory chooseProfile / chooseProfile, setProfile
// lastGrayIntent  integer  1                  construction / Close, Exit, grayIntentChange
// lastMapIntent   integer  1                  construction / Close, Exit, mapIntentChange
// lastCorr1..4    string   "1.1","1.0",...    construction / Close, Exit
// lastHue         string   "0.0"              construction / Close, Exit
//
// Texts are stored as typed and handed back unparsed; the tabs parse them.

#include <QString>

namespace AppSettings {

// The full key of a setting name, e.g. "lastHue" -> "/Quorvane/Gamutry/lastHue".
QString key(const char* name);

QString lastProfilePath();
void setLastProfilePath(const QString& path);

// The stored intent index, or the default 1 when it is missing, not a number or
// not one of the three intents (0, 1, 2) the intent boxes offer.
int lastGrayIntent();
void setLastGrayIntent(int index);
int lastMapIntent();
void setLastMapIntent(int index);

// Channel 1..4 of the tone value increase tab.
QString lastCorr(int channel);
void setLastCorr(int channel, const QString& text);
QString defaultCorr(int channel);

QString lastHue();
void setLastHue(const QString& text);

}  // namespace AppSettings
