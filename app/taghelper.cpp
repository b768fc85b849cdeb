#include "taghelper.h"

#include "ProfileSession.h"
#include "csICCCodec.h"
#include "csICCProfile.h"
#include "csICCTag.h"
#include "csICCXYZTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmft2Tag.h"
#include "csICCmftTag.h"
#include "csICCmlucTag.h"
#include "csICCtextTag.h"

#include <QDebug>

#include <functional>
#include <memory>

#include <cstring>

namespace {

// Apple's Mac OS Roman to Unicode mapping (ROMAN.TXT, the version with the
// euro sign at 0xDB) for the bytes 0x80..0xFF.
const char16_t macRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

// Big-endian 16-bit units, zero units left out (they pad, they do not end).
QString unitsText(const uint8_t* units, uint32_t count) {
  QString s;
  if (!units) return s;
  // The reservation is capped at 1 << 20 units so a huge count from a damaged tag does not reserve
  // memory up front; the loop still walks all `count` units.
  s.reserve(int(qMin<uint32_t>(count, 1u << 20)));
  for (uint32_t i = 0; i < count; ++i) {
    // Each unit is read big-endian at byte offset 2 * i, computed in size_t so the offset cannot
    // wrap in 32 bits.
    const uint16_t u = readU16(units + 2 * size_t(i));
    // Zero units are skipped, not treated as an end: units 0x0041 0x0000 0x0042 give "AB".
    if (u != 0) s.append(QChar(u));
  }
  return s;
}

QString mlucText(const csICCmlucTag* tag) {
  const uint32_t records = tag->numberOfRecords();
  // A tag with no records gives an empty string, and indexOf is never asked.
  if (records == 0) return QString();
  // The English/United States record is preferred; when there is none, record 0 is used, which
  // exists because records > 0.
  uint32_t index = tag->indexOf(csICCmlucTag::code("en"), csICCmlucTag::code("US"));
  // nameLength is in bytes and is halved to a unit count, so an odd length drops its last byte.
  if (index == csICCmlucTag::INDEX_NOTFOUND) index = 0;
  // A string that does not lie within the block has no data and reads empty.
  return unitsText(tag->nameData(index), tag->nameLength(index) / 2);
}

}  // namespace

namespace taghelper {

QString macRomanText(int scriptCode, const uint8_t* bytes, int count) {
  // A non-zero script code is only logged; decoding goes on with Mac OS Roman all the same.
  if (scriptCode != 0) qDebug("scriptCode code %d, but using MacRoman encoding", scriptCode);
  QString s;
  if (!bytes) return s;
  // Decoding stops at `count` bytes or at the first NUL, whichever comes first; a count of zero or
  // less gives "".
  for (int i = 0; i < count && bytes[i] != 0; ++i) {
    const uint8_t b = bytes[i];
    // Bytes below 0x80 map to themselves (0x41 gives 'A'); higher bytes index the table at b -
    // 0x80, so 0x80 reads entry 0.
    s.append(QChar(b < 0x80 ? char16_t(b) : macRomanHigh[b - 0x80]));
  }
  return s;
}

QString descriptionText(const csICCdescTag* tag) {
  if (!tag) return QString();
  // The Unicode part wins whenever its count is non-zero, even when every unit is zero and the
  // result is "".
  if (tag->unicodeCount() > 0) return unitsText(tag->unicodeText(), tag->unicodeCount());
  // A count of 1 would hold only the terminating NUL, so the ASCII part must be longer than that;
  // fromLatin1 reads up to the first NUL.
  if (tag->asciiCount() > 1) return QString::fromLatin1(tag->asciiText());
  if (tag->scriptCodeCount() != 0)
    return macRomanText(tag->scriptCodeCode(), tag->scriptCodeText(), tag->scriptCodeCount());
  return QString();
}

QString tagText(const csICCTag* tag) {
  if (!tag) return QString();
  // The casts are tried in turn and the first match decides; a tag of any other class falls
  // through to "".
  if (auto desc = dynamic_cast<const csICCdescTag*>(tag)) return descriptionText(desc);
  if (auto text = dynamic_cast<const csICCtextTag*>(tag)) {
    const char* chars = text->text();
    // The length comes from the tag rather than from a terminator; a null text pointer gives "".
    return chars ? QString::fromLatin1(chars, qsizetype(text->textLength())) : QString();
  }
  if (auto mluc = dynamic_cast<const csICCmlucTag*>(tag)) return mlucText(mluc);
  return QString();
}

namespace {

// The callback yields the grid points of dimension d, so one helper serves both table classes.
// Three inputs of 17 points give "CLUT (17x17x17) 16 bit"; zero inputs give "CLUT () 16 bit".
QString gridText(uint32_t inputs, const std::function<int32_t(unsigned)>& points, bool bytes) {
  QString s = QStringLiteral("CLUT (");
  for (uint32_t d = 0; d < inputs; ++d) {
    if (d > 0) s += QLatin1Char('x');
    s += QString::number(points(d));
  }
  s += QStringLiteral(") ");
  s += bytes ? QStringLiteral("8 bit") : QStringLiteral("16 bit");
  return s;
}

// "lutAtoB, CLUT (17x17x17) 16 bit"; without a CLUT, what the table holds.
QString version4Text(const csICCmABTag& lut) {
  const QString type = lut.isAToB() ? QStringLiteral("lutAtoB") : QStringLiteral("lutBtoA");
  // Without a CLUT, the presence of a matrix chooses between "matrix and curves" and "curves".
  if (!lut.has(csICCmABTag::CLUT))
    return type + QStringLiteral(", ") +
           (lut.has(csICCmABTag::MATRIX)
                ? QCoreApplication::translate("ProfileInfoForm", "matrix and curves")
                : QCoreApplication::translate("ProfileInfoForm", "curves"));
  // The precision is "8 bit" only when CLUT entries are one byte wide.
  return type + QStringLiteral(", ") +
         gridText(
             lut.numInputChannels(), [&lut](unsigned d) { return lut.numGridPoints(d); },
             lut.bytesPerEntry() == 1);
}

}  // namespace

QString clutSizeText(const csICCTag* tag) {
  // Version 4 tables are tested first; a table that fails isValid shows only "Damaged table".
  if (const auto v4 = dynamic_cast<const csICCmABTag*>(tag)) {
    if (!v4->isValid()) return QCoreApplication::translate("ProfileInfoForm", "Damaged table");
    return version4Text(*v4);
  }
  const auto lut = dynamic_cast<const csICCmftTag*>(tag);
  if (!lut) {
    // Anything else under a table signature is held but not evaluated.
    if (!tag || tag->size() < 4)
      return QCoreApplication::translate("ProfileInfoForm", "Unsupported table");
    return QCoreApplication::translate("ProfileInfoForm", "Unsupported table type '%1'")
        .arg(QString::fromLatin1(SigText(tag->typeSignature()).text));
  }
  if (!lut->isValid()) return QCoreApplication::translate("ProfileInfoForm", "Damaged table");
  // Only the 'mft1' type signature gives "8 bit"; any other mft type shows "16 bit".
  return gridText(
      lut->numInputChannels(), [lut](unsigned d) { return lut->numGridPoints(d); },
      lut->typeSignature() == makeSig("mft1"));
}

QString tableType(const csICCTag* tag) {
  if (const auto v4 = dynamic_cast<const csICCmABTag*>(tag))
    return v4->isAToB() ? QStringLiteral("lutAtoB") : QStringLiteral("lutBtoA");
  if (const auto v2 = dynamic_cast<const csICCmftTag*>(tag))
    return v2->typeSignature() == makeSig("mft1") ? QStringLiteral("lut8")
                                                  : QStringLiteral("lut16");
  // Trimming removes trailing blanks, so a type "XYZ " is shown as "XYZ".
  return tag && tag->size() >= 4 ? QString::fromLatin1(SigText(tag->typeSignature()).text).trimmed()
                                 : QString();
}

QString connectionSpaceText(const csICCProfile* profile) {
  if (!profile) return QString();
  const icSig pcs = profile->header().pcs();
  if (pcs == makeSig("Lab ")) return QStringLiteral("Lab");
  if (pcs == makeSig("XYZ ")) return QStringLiteral("XYZ");
  // Any other connection space shows the header's pcsName without trailing blanks.
  return QString::fromLatin1(profile->header().pcsName()).trimmed();
}

namespace {

// A lut16 tag that has been evaluated holds its tables in host byte order; a
// copy switched back to file order compares like the file's bytes.
const csICCTag* inFileOrder(const csICCTag* tag, std::unique_ptr<csICCmft2Tag>& copy) {
  const auto lut16 = dynamic_cast<const csICCmft2Tag*>(tag);
  // Tags that are not lut16, or a lut16 not in host order, are compared as they stand.
  if (!lut16 || !lut16->nativeOrder()) return tag;
  // The copy belongs to the caller's unique_ptr, so the returned pointer stays valid until the
  // caller's scope ends.
  copy = std::make_unique<csICCmft2Tag>(*lut16);
  copy->prepareForWrite();
  return copy.get();
}

}  // namespace

bool sameTable(const csICCTag* a, const csICCTag* b) {
  // A missing tag never matches, not even another missing one, and tags of different sizes never
  // match.
  if (!a || !b || a->size() != b->size()) return false;
  // The same object, or two empty tags of equal size, match without a byte compare.
  if (a == b || a->size() == 0) return true;
  std::unique_ptr<csICCmft2Tag> copyA, copyB;
  const csICCTag* fa = inFileOrder(a, copyA);
  const csICCTag* fb = inFileOrder(b, copyB);
  // Sizes were checked on the original tags; fa->size() bytes are compared in file order.
  return std::memcmp(fa->data(), fb->data(), fa->size()) == 0;
}

namespace {

// The signatures of the block's tags that hold `table`: itself and the
// byte-identical ones dropped for it, in intent order.
QStringList signaturesOf(const csICCTag* table, const csICCTag* const present[3],
                         const char* prefix) {
  QStringList list;
  // Candidates come from the undropped tags, so dropped duplicates are still listed. If A2B0
  // equals A2B1, the A2B1 row shows "A2B0" and "A2B1".
  for (int intent = 0; intent < 3; ++intent)
    if (present[intent] && (present[intent] == table || sameTable(present[intent], table)))
      list << QString::fromLatin1(prefix) + QString::number(intent);
  return list;
}

}  // namespace

HeaderFacts headerFacts(const csICCProfile* profile) {
  HeaderFacts f;
  if (!profile) return f;
  const csICCProfileHeader& h = profile->header();
  int major = 0, minor = 0, bugfix = 0;
  h.version(&major, &minor, &bugfix);
  f.version = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(bugfix);
  const QString cls = QString::fromLatin1(SigText(h.deviceClass()).text);
  static const struct {
    const char* sig;
    const char* name;
  } classes[] = {{"prtr", QT_TRANSLATE_NOOP("ProfileInfoForm", "Output")},
                 {"mntr", QT_TRANSLATE_NOOP("ProfileInfoForm", "Display")},
                 {"scnr", QT_TRANSLATE_NOOP("ProfileInfoForm", "Input")},
                 {"link", QT_TRANSLATE_NOOP("ProfileInfoForm", "Device link")},
                 {"spac", QT_TRANSLATE_NOOP("ProfileInfoForm", "Colour space")},
                 {"abst", QT_TRANSLATE_NOOP("ProfileInfoForm", "Abstract")},
                 {"nmcl", QT_TRANSLATE_NOOP("ProfileInfoForm", "Named colour")}};
  // An unknown class keeps its raw signature; a known one becomes, for example, "Output (prtr)".
  f.deviceClass = cls;
  // The loop has no break, but the signatures are distinct, so at most one entry matches.
  for (const auto& c : classes)
    if (cls == QLatin1String(c.sig))
      f.deviceClass = QCoreApplication::translate("ProfileInfoForm", c.name) +
                      QStringLiteral(" (") + cls + QLatin1Char(')');
  uint16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  h.dateTime(&year, &month, &day, &hours, &minutes, &seconds);
  // A date of all zeros leaves `created` empty, whatever the time; fields are zero-padded, so
  // month 5 prints "05".
  if (year || month || day)
    f.created = QStringLiteral("%1-%2-%3 %4:%5:%6")
                    .arg(year, 4, 10, QLatin1Char('0'))
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(day, 2, 10, QLatin1Char('0'))
                    .arg(hours, 2, 10, QLatin1Char('0'))
                    .arg(minutes, 2, 10, QLatin1Char('0'))
                    .arg(seconds, 2, 10, QLatin1Char('0'));
  const csICCTagTable& tags = profile->tagTable();
  f.copyright = tagText(tags.findTag(makeSig("cprt")));
  auto point = [&](icSig sig, HeaderFacts::Point& out) {
    const auto* xyz = dynamic_cast<const csICCXYZTag*>(tags.findTag(sig));
    // A missing tag, a tag that is not XYZ, or one with no values leaves the point absent.
    if (!xyz || xyz->numberOfXYZ() < 1) return;
    float X = 0, Y = 0, Z = 0;
    // A non-zero return from getXYZ leaves the point absent, with nothing stored.
    if (xyz->getXYZ(X, Y, Z, 0) != 0) return;
    out.present = true;
    out.X = X;
    out.Y = Y;
    out.Z = Z;
    const double sum = double(X) + double(Y) + double(Z);
    // Chromaticity is X / (X + Y + Z): X 0.9642, Y 1.0, Z 0.8249 sum to 2.7891, giving x 0.3457
    // and y 0.3585. A sum of zero or less gives 0, 0.
    out.x = sum > 0 ? X / sum : 0.0;
    out.y = sum > 0 ? Y / sum : 0.0;
  };
  point(makeSig("wtpt"), f.whitePoint);
  point(makeSig("bkpt"), f.blackPoint);
  return f;
}

QString pointText(const HeaderFacts::Point& p) {
  if (!p.present) return QString();
  // Each value prints fixed-point with four places and no minimum width.
  return QStringLiteral("X %1  Y %2  Z %3   (x %4  y %5)")
      .arg(p.X, 0, 'f', 4)
      .arg(p.Y, 0, 'f', 4)
      .arg(p.Z, 0, 'f', 4)
      .arg(p.x, 0, 'f', 4)
      .arg(p.y, 0, 'f', 4);
}

TableRows tableRows(const csICCProfile* profile, bool separation) {
  TableRows result;
  if (!profile) return result;
  const char* const prefix = separation ? "B2A" : "A2B";
  const csICCTag* tags[3];  // by intent: perceptual, colorimetric, saturation
  for (int intent = 0; intent < 3; ++intent) {
    // The four characters, such as "A2B1", carry a NUL terminator; readSig reads the first four
    // bytes.
    const char sig[5] = {prefix[0], prefix[1], prefix[2], char('0' + intent), 0};
    tags[intent] = profile->tagTable().findTag(readSig(reinterpret_cast<const uint8_t*>(sig)));
  }
  // `present` keeps all three tags, so signaturesOf can still list tables that are dropped below.
  const csICCTag* const present[3] = {tags[0], tags[1], tags[2]};
  // p, c and s alias the array slots, so setting one to nullptr drops that intent's table.
  const csICCTag *&p = tags[0], *&c = tags[1], *&s = tags[2];
  // The order matters. If all three tables are equal, s is dropped against p, then p against c,
  // leaving c as the "Single table" listing A2B0, A2B1 and A2B2. Comparisons with a missing tag
  // are false.
  if (sameTable(s, p)) s = nullptr;
  if (sameTable(s, c)) s = nullptr;
  if (sameTable(p, c)) p = nullptr;

  const int remaining = (p ? 1 : 0) + (c ? 1 : 0) + (s ? 1 : 0);
  if (remaining == 0) {
    // No table: the converters take the tone curves (inverted for B2A), one
    // way for every intent.
    const ProfileSession::ToneCurves curves = ProfileSession::toneCurves(*profile);
    // With neither tables nor tone curves, all three rows stay empty.
    if (curves == ProfileSession::ToneCurves::None) return result;
    const QString type = curves == ProfileSession::ToneCurves::Matrix ? QStringLiteral("Matrix/TRC")
                                                                      : QStringLiteral("Gray TRC");
    // For the separation block, only the size column says "inverted"; the type column keeps the
    // plain type.
    result.rows[0] = {QCoreApplication::translate("ProfileInfoForm", "All intents"),
                      separation
                          ? QCoreApplication::translate("ProfileInfoForm", "%1, inverted").arg(type)
                          : type,
                      type,
                      {}};
    return result;
  }
  if (remaining == 1) {
    // The single table is the first one left, checked in the order p, c, s.
    const csICCTag* single = p ? p : c ? c : s;
    result.rows[0] = {QCoreApplication::translate("ProfileInfoForm", "Single table"),
                      clutSizeText(single), tableType(single),
                      signaturesOf(single, present, prefix)};
    return result;
  }
  // Row order is colorimetric, perceptual, saturation; a dropped table leaves its row empty.
  if (c)
    result.rows[0] = {QCoreApplication::translate("ProfileInfoForm", "Colorimetric table"),
                      clutSizeText(c), tableType(c), signaturesOf(c, present, prefix)};
  // The row labels depend on `separation`: the A2B block uses the "Inverse ..." names.
  if (p)
    result.rows[1] = {
        separation ? QCoreApplication::translate("ProfileInfoForm", "Perceptual table")
                   : QCoreApplication::translate("ProfileInfoForm", "Inverse perceptual table"),
        clutSizeText(p), tableType(p), signaturesOf(p, present, prefix)};
  if (s)
    result.rows[2] = {
        separation ? QCoreApplication::translate("ProfileInfoForm", "Saturated table")
                   : QCoreApplication::translate("ProfileInfoForm", "Inverse saturated table"),
        clutSizeText(s), tableType(s), signaturesOf(s, present, prefix)};
  return result;
}

}  // namespace taghelper
