#include "ProfileCheck.h"

#include "csICCCodec.h"
#include "csICCLog.h"

#include <cstdio>

namespace {

// Four characters of a signature for a message; stops at a NUL byte, as the
// engine's own name accessors do.
QString sigText(icSig sig) { return QString::fromLatin1(SigText(sig).text); }

// Device class and colour space from a header are trusted only as four bytes;
// the engine's name accessors give them with their trailing blanks.
bool isOutputClass(icSig cls) { return cls == makeSig("prtr") || cls == makeSig("mntr"); }

bool isDeviceSpace(icSig space) {
  return space == makeSig("CMYK") || space == makeSig("CMY ") || space == makeSig("RGB ");
}

int usableIntent(int intent) { return intent >= 0 && intent <= 9 ? intent : 1; }

}  // namespace

QString ProfileCheck::logText() {
  static const char letters[] = "DIWEF";
  QString s;
  for (unsigned i = 0; i < logCount(); ++i) {
    const int level = logLevel(i);
    const QChar letter = level >= 0 && level <= 4 ? QChar::fromLatin1(letters[level]) : QChar('?');
    s += letter + QStringLiteral(" '") + QString::fromLocal8Bit(::logTitle(i)) +
         QStringLiteral("'\n") + QString::fromLocal8Bit(::logText(i)) + QLatin1Char('\n');
  }
  return s;
}

void ProfileCheck::check(const csICCProfile& profile, Result& result) {
  const csICCProfileHeader& header = profile.header();
  if (!isOutputClass(header.deviceClass())) {
    result.failure = NotOutputClass;
    result.title = tr("Not an output profile");
    result.text =
        tr("Profile is not an output profile, but '%1'").arg(sigText(header.deviceClass()));
    return;
  }
  if (!isDeviceSpace(header.colorSpace())) {
    result.failure = UnsupportedSpace;
    result.title = tr("Unsupported device space");
    result.text = tr("Profile is not a CMYK, CMY, or RGB output profile, but '%1'")
                      .arg(QString::fromLatin1(header.colorSpaceName()));
    return;
  }
  if (header.pcs() != makeSig("Lab ")) {
    result.failure = UnsupportedPcs;
    result.title = tr("Unsupported profile connection space");
    result.text = tr("Profile does not have Lab as profile connection space, but '%1'")
                      .arg(QString::fromLatin1(header.pcsName()));
    return;
  }
  const csICCTagTable& tags = profile.tagTable();
  if (!tags.hasTag(makeSig("A2B0")) && !tags.hasTag(makeSig("A2B1")) &&
      !tags.hasTag(makeSig("A2B2"))) {
    result.failure = NoA2BTables;
    result.title = tr("No A2B tables found");
    result.text = tr("Profile does not have A2B tables");
    return;
  }
  result.failure = Accepted;
  result.title.clear();
  result.text.clear();
}

ProfileCheck::Result ProfileCheck::load(const QString& path) {
  Result result;
  auto profile = std::make_unique<csICCProfile>();

  FILE* file = std::fopen(path.toUtf8().constData(), "rb");
  if (!file) {
    result.failure = OpenFailed;
    result.title = tr("Failed to open file");
    result.text = tr("Failed to open profile %1").arg(path);
    return result;
  }
  const int status = profile->setProfile(file);
  std::fclose(file);
  if (status != 0) {
    result.failure = ReadFailed;
    result.title = tr("Failed to read profile");
    result.text = tr("Failed to read profile %1").arg(path);
    result.dumpLog = true;
    result.logDump = logText();
    return result;
  }

  check(*profile, result);
  if (result.accepted()) result.profile = std::move(profile);
  return result;
}

ProfileCheck::Converters ProfileCheck::prepareConverters(csICCProfile* profile, int grayIntent,
                                                         int mapIntent) {
  Converters c;
  c.gray = std::make_unique<csICCProfileConverter>(profile, csICCProfileConverter::B2A,
                                                   usableIntent(grayIntent),
                                                   csICCProfileConverter::RELATIVE);
  bool ok = c.gray->prepare() == 0;
  if (ok) {
    c.map = std::make_unique<csICCProfileConverter>(profile, csICCProfileConverter::B2A,
                                                    usableIntent(mapIntent),
                                                    csICCProfileConverter::RELATIVE);
    ok = c.map->prepare() == 0;
  }
  if (ok) {
    c.tvi = std::make_unique<csICCProfileConverter>(profile, csICCProfileConverter::A2B, 1,
                                                    csICCProfileConverter::RELATIVE);
    ok = c.tvi->prepare() == 0;
  }
  if (!ok) {
    // Converters go before anything else of the profile; none survives a
    // failed set, so a caller never holds a partial one.
    c.tvi.reset();
    c.map.reset();
    c.gray.reset();
    c.failure = PrepareFailed;
    c.title = tr("Internal error");
    c.text = tr("Failed to prepare profile converter");
    c.dumpLog = true;
    c.logDump = logText();
  }
  return c;
}
