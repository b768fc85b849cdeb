/*
 * Words a ProfileSession outcome for the user. message picks a title and short text per failure
 * and appends a detail built from reason and whatOpens. reason answers open failures from the file
 * system. For read and prepare failures it scans the error entries of the engine's log for known
 * phrasings and rewrites them. Prepare failures also read the tag directory from the file bytes.
 * So message and reason must run while the log still holds the failing load's entries, before
 * dumpRefusal empties it.
 */
#include "ProfileCheck.h"

#include "csICCLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace {

using F = ProfileSession::Failure;

// The error entries of the log, oldest first, as "title\ntext".
struct LogError {
  QString title;
  QString text;
};

QList<LogError> logErrors() {
  QList<LogError> errors;
  // The count is read once; each title and text is decoded as Latin-1.
  const unsigned n = logCount();
  for (unsigned i = 0; i < n; ++i)
    if (logLevel(i) >= LOG_ERROR)
      errors.append({QString::fromLatin1(logTitle(i)), QString::fromLatin1(logText(i))});
  return errors;
}

// The type signature of tag `sig` as the file's tag directory gives it, read
// straight from the bytes (reading the profile again would log anew); empty
// when the file has no such tag or its directory cannot be read.
QString tagTypeInFile(const QString& path, const QString& sig) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  // At most 64 MiB is read; a directory entry beyond that counts as absent.
  const QByteArray bytes = file.read(64L * 1024 * 1024);
  auto u32 = [&](qsizetype at) -> quint64 {
    // The all-ones result only reaches the count read, when the file is under 132 bytes, where it
    // exceeds the 100000 limit. Each offset read lies inside an entry already checked to fit.
    if (at < 0 || at + 4 > bytes.size()) return ~quint64(0);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
  };
  // ICC layout: the tag count at byte 128, then 12-byte entries from byte 132 (signature, offset,
  // size). Entry i = 2, for example, starts at byte 156.
  const quint64 count = u32(128);
  if (count > 100000) return QString();
  for (quint64 i = 0; i < count; ++i) {
    const qsizetype entry = qsizetype(132 + 12 * i);
    if (entry + 12 > bytes.size()) return QString();
    // The first entry whose four signature bytes match wins.
    if (QString::fromLatin1(bytes.mid(entry, 4)) != sig) continue;
    const quint64 offset = u32(entry + 4);
    // A tag's type signature is the first four bytes of its data.
    if (offset + 4 > quint64(bytes.size())) return QString();
    return QString::fromLatin1(bytes.mid(qsizetype(offset), 4));
  }
  return QString();
}

QString openReason(const QString& path) {
  const QFileInfo info(path);
  // An empty path is worded like a missing file.
  if (path.isEmpty() || !info.exists()) return ProfileCheck::tr("the file does not exist");
  if (info.isDir()) return ProfileCheck::tr("it is a folder, not a file");
  if (!info.isReadable()) return ProfileCheck::tr("you have no permission to read it");
  // Reached when the file exists, is no folder and is readable, yet opening failed.
  return ProfileCheck::tr("it cannot be opened");
}

QString readReason(const QString& path) {
  const QFileInfo info(path);
  // Checked before the log, so an empty file gets this text whatever the engine logged.
  if (info.exists() && info.size() == 0) return ProfileCheck::tr("the file is empty");
  static const QRegularExpression tooShort(
      QStringLiteral("profile data of (\\d+) bytes is too short"));
  static const QRegularExpression tagPast(
      QStringLiteral("tag '(.{4})' offset (\\d+), size (\\d+) larger than profile (\\d+)"));
  static const QRegularExpression directoryPast(QStringLiteral(
      "tag count (\\d+) needs a directory of (\\d+) bytes, larger than profile (\\d+)"));
  static const QRegularExpression tooLarge(
      QStringLiteral("profile file of (\\d+) bytes is larger"));
  const QList<LogError> errors = logErrors();
  // Oldest error first; the first one matching any known phrase decides.
  for (const LogError& e : errors) {
    if (e.text.contains(QLatin1String("no 'acsp' signature")))
      return ProfileCheck::tr("it is not an ICC profile (its header lacks the 'acsp' signature)");
    QRegularExpressionMatch m = tooShort.match(e.text);
    if (m.hasMatch())
      return ProfileCheck::tr(
                 "it is too short to be an ICC profile (%1 bytes of the 132 a profile needs "
                 "at least)")
          .arg(m.captured(1));
    m = tagPast.match(e.text);
    if (m.hasMatch())
      return ProfileCheck::tr("it is truncated at byte %1: tag '%2' runs to byte %3")
          .arg(m.captured(4), m.captured(1))
          .arg(m.captured(2).toULongLong() + m.captured(3).toULongLong());
    m = directoryPast.match(e.text);
    if (m.hasMatch())
      return ProfileCheck::tr(
                 "it is truncated at byte %1: its tag directory of %2 tags needs %3 bytes")
          .arg(m.captured(3), m.captured(1), m.captured(2));
    m = tooLarge.match(e.text);
    if (m.hasMatch())
      return ProfileCheck::tr("it is %1 bytes long, larger than any profile Gamutry reads")
          .arg(m.captured(1));
  }
  // With no known phrase, the newest error's raw text is shown.
  if (!errors.isEmpty()) return errors.last().text;
  return ProfileCheck::tr("it cannot be read");
}

QString prepareReason(const QString& path) {
  static const QRegularExpression missing(QStringLiteral("cannot find '(.{4})' tag"));
  static const QRegularExpression malformed(QStringLiteral("'(.{4})' tag is malformed"));
  static const QRegularExpression refused(
      QStringLiteral("tag '(.{4})' \\(type '(.{4})'\\) refused: (.*)"));
  const QList<LogError> errors = logErrors();
  // What the engine said of each table it refused while reading the file.
  auto refusal = [&](const QString& sig) -> QString {
    for (const LogError& e : errors) {
      const QRegularExpressionMatch r = refused.match(e.text);
      // The oldest refusal for that signature is used; capture 3 is everything after "refused: ".
      if (r.hasMatch() && r.captured(1) == sig) return r.captured(3);
    }
    return QString();
  };
  // Newest first, so the last missing or malformed tag the engine reported decides.
  for (auto it = errors.crbegin(); it != errors.crend(); ++it) {
    QRegularExpressionMatch m = missing.match(it->text);
    if (m.hasMatch()) {
      const QString sig = m.captured(1);
      const QString why = refusal(sig);
      // Three cases in order: the engine refused the tag while reading; the file has the tag under
      // a type not read as a table; or the tag is absent.
      if (!why.isEmpty()) return ProfileCheck::tr("tag '%1' is damaged: %2").arg(sig, why);
      const QString type = tagTypeInFile(path, sig);
      if (!type.isEmpty())
        return ProfileCheck::tr(
                   "tag '%1' is of type '%2', which Gamutry does not evaluate as a table")
            .arg(sig, type);
      return ProfileCheck::tr("it has no '%1' table, which the analyses need").arg(sig);
    }
    m = malformed.match(it->text);
    if (m.hasMatch()) {
      const QString why = refusal(m.captured(1));
      return why.isEmpty() ? ProfileCheck::tr("tag '%1' is damaged").arg(m.captured(1))
                           : ProfileCheck::tr("tag '%1' is damaged: %2").arg(m.captured(1), why);
    }
  }
  if (!errors.isEmpty()) return errors.last().text;
  return ProfileCheck::tr("its tables cannot be prepared for conversion");
}

QString className(const QString& sig) {
  static const struct {
    const char* sig;
    const char* name;
  } names[] = {
      {"scnr", QT_TRANSLATE_NOOP("ProfileInfoForm", "an input (scanner or camera) profile")},
      {"spac", QT_TRANSLATE_NOOP("ProfileInfoForm", "a colour space profile")},
      {"abst", QT_TRANSLATE_NOOP("ProfileInfoForm", "an abstract profile")},
      {"link", QT_TRANSLATE_NOOP("ProfileInfoForm", "a device link")},
      {"nmcl", QT_TRANSLATE_NOOP("ProfileInfoForm", "a named colour profile")}};
  for (const auto& n : names)
    if (sig == QLatin1String(n.sig)) return ProfileCheck::tr(n.name);
  return ProfileCheck::tr("a profile of class '%1'").arg(sig);
}

}  // namespace

QString ProfileCheck::Message::fullText() const {
  return detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail;
}

QString ProfileCheck::whatOpens() {
  return tr(
      "Gamutry opens output (printer, press) and display profiles of CMYK, CMY, RGB and "
      "gray devices with a Lab or XYZ connection space.");
}

QString ProfileCheck::reason(const ProfileSession::Outcome& outcome, const QString& path) {
  // Signatures are padded with spaces ('RGB '), hence trimmed in the space texts below.
  const QString signature = QString::fromLatin1(outcome.signatureText.c_str());
  switch (outcome.failure) {
    case F::None:
      return QString();
    case F::OpenFailed:
      return openReason(path);
    case F::ReadFailed:
      return readReason(path);
    case F::NotOutputClass:
      return tr("it is %1").arg(className(signature));
    case F::UnsupportedSpace:
      return tr("its device space is '%1'").arg(signature.trimmed());
    case F::UnsupportedPcs:
      return tr("its connection space is '%1'").arg(signature.trimmed());
    case F::NoA2BTables:
      return tr("it has no A2B table, and no matrix and tone curves (or gray curve) instead");
    case F::PrepareFailed:
      return prepareReason(path);
  }
  // Reached only for a failure value outside the enumerators.
  return QString();
}

ProfileCheck::Message ProfileCheck::message(const ProfileSession::Outcome& outcome,
                                            const QString& path) {
  const QString signature = QString::fromLatin1(outcome.signatureText.c_str());
  Message m;
  switch (outcome.failure) {
    case F::None:
      // An accepted outcome returns before any detail is built, so all fields stay empty.
      return {};
    case F::OpenFailed:
      m = {tr("Failed to open file"), tr("Failed to open profile %1").arg(path), {}};
      break;
    case F::ReadFailed:
      m = {tr("Failed to read profile"), tr("Failed to read profile %1").arg(path), {}};
      break;
    case F::NotOutputClass:
      m = {tr("Not an output profile"),
           tr("Profile is not an output profile, but '%1'").arg(signature),
           {}};
      break;
    case F::UnsupportedSpace:
      m = {tr("Unsupported device space"),
           tr("Profile is not a CMYK, CMY, or RGB output profile, but '%1'").arg(signature),
           {}};
      break;
    case F::UnsupportedPcs:
      m = {tr("Unsupported profile connection space"),
           tr("Profile does not have Lab as profile connection space, but '%1'").arg(signature),
           {}};
      break;
    case F::NoA2BTables:
      m = {tr("No A2B tables found"), tr("Profile does not have A2B tables"), {}};
      break;
    case F::PrepareFailed:
      m = {tr("Internal error"), tr("Failed to prepare profile converter"), {}};
      break;
  }
  const QString name = path.isEmpty() ? tr("(no file name)") : QFileInfo(path).fileName();
  // reason reads the engine log again here, so the log must still be intact.
  m.detail = tr("%1: %2.").arg(name, reason(outcome, path)) + QStringLiteral("\n\n") + whatOpens();
  return m;
}

void ProfileCheck::dumpRefusal(const QString& path, const QString& reason) {
  // The path is encoded in the local 8-bit encoding and the reason in UTF-8, each passed as a %s
  // argument.
  logError("refused profile", "%s: %s", QFile::encodeName(path).constData(),
           reason.toUtf8().constData());
  dumpLog();
  // Clearing after the dump leaves the next load's entries alone in the log.
  clearLog();
}
