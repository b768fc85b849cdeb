#pragma once
// The per-user settings store of the program: Qt's default QSettings under the
// organisation "Quorvane" and the program "Gamutry" (useStore sets both), every
// key under "/Quorvane/Gamutry/".
//
// Key             type     default            read / written
// lastProfilePath string   systemProfileFolder chooseProfile / chooseProfile, setProfile
// recentFiles     list     empty              File menu / setProfile after success
// lastGrayIntent  integer  1                  construction / Close, Exit, grayIntentChange
// lastMapIntent   integer  1                  construction / Close, Exit, mapIntentChange
// lastCorr1..4    string   "1.1","1.0",...    construction / Close, Exit
// lastHue         string   "0.0"              construction / Close, Exit
//
// The number fields store the value they hold in their format ("1.1"); texts
// are handed back unparsed and the fields apply them by their own rules.

#include <QString>
#include <QStringList>

namespace AppSettings {

// Names the store after the organisation and the program, and carries the
// settings of an older build, stored under Qt's defaults ("Unknown
// Organization", the executable's name), over once: only while the new store
// is empty. Called by the program before any window exists.
void useStore();

// Where profiles live on this system: /usr/share/color/icc when it exists,
// else the home directory.
QString systemProfileFolder();

// The last ten profiles opened, most recent first.
QStringList recentFiles();
// Puts `path` first (once), keeps ten.
void addRecentFile(const QString& path);
void removeRecentFile(const QString& path);
constexpr int recentFileCount = 10;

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
