#include "AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr int defaultIntent = 1;  // relative colorimetric
constexpr int intentCount = 3;    // the items of both intent boxes

const char* corrName(int channel) {
  static const char* const names[] = {"lastCorr1", "lastCorr2", "lastCorr3", "lastCorr4"};
  Q_ASSERT(channel >= 1 && channel <= 4);
  return names[channel - 1];
}

QVariant read(const char* name, const QVariant& fallback) {
  return QSettings().value(AppSettings::key(name), fallback);
}

void write(const char* name, const QVariant& value) {
  QSettings().setValue(AppSettings::key(name), value);
}

// A stored index that the intent boxes cannot show (edited or damaged store)
// would reach the converters as an intent that does not exist and make every
// profile fail to load; such a value falls back to the default.
int readIntent(const char* name) {
  bool ok = false;
  const int index = read(name, defaultIntent).toInt(&ok);
  return ok && index >= 0 && index < intentCount ? index : defaultIntent;
}

}  // namespace

namespace AppSettings {

QString key(const char* name) { return QStringLiteral("/Quorvane/Gamutry/") + QLatin1String(name); }

void useStore() {
  const QString oldOrganization = QCoreApplication::organizationName();
  const QString oldProgram = QCoreApplication::applicationName();
  QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Gamutry"));
  QSettings store;
  if (!store.allKeys().isEmpty()) return;
  // Qt's defaults before the names were set: "Unknown Organization" and the
  // executable's name.
  const QSettings old(
      oldOrganization.isEmpty() ? QStringLiteral("Unknown Organization") : oldOrganization,
      oldProgram);
  const QStringList keys = old.allKeys();
  for (const QString& k : keys) store.setValue(k, old.value(k));
}

QString systemProfileFolder() {
  const QString system = QStringLiteral("/usr/share/color/icc");
  return QFileInfo(system).isDir() ? system : QDir::homePath();
}

QStringList recentFiles() {
  QStringList list = read("recentFiles", QStringList()).toStringList();
  list.removeAll(QString());
  list.removeDuplicates();
  return list.mid(0, recentFileCount);
}

void addRecentFile(const QString& path) {
  QStringList list = recentFiles();
  list.removeAll(path);
  list.prepend(path);
  write("recentFiles", list.mid(0, recentFileCount));
}

void removeRecentFile(const QString& path) {
  QStringList list = recentFiles();
  list.removeAll(path);
  write("recentFiles", list);
}

QString lastProfilePath() { return read("lastProfilePath", systemProfileFolder()).toString(); }

void setLastProfilePath(const QString& path) { write("lastProfilePath", path); }

int lastGrayIntent() { return readIntent("lastGrayIntent"); }

void setLastGrayIntent(int index) { write("lastGrayIntent", index); }

int lastMapIntent() { return readIntent("lastMapIntent"); }

void setLastMapIntent(int index) { write("lastMapIntent", index); }

QString defaultCorr(int channel) {
  return channel == 1 ? QStringLiteral("1.1") : QStringLiteral("1.0");
}

QString lastCorr(int channel) { return read(corrName(channel), defaultCorr(channel)).toString(); }

void setLastCorr(int channel, const QString& text) { write(corrName(channel), text); }

QString lastHue() { return read("lastHue", QStringLiteral("0.0")).toString(); }

void setLastHue(const QString& text) { write("lastHue", text); }

}  // namespace AppSettings
