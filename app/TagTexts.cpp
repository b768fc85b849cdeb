/*
 * Turns decoded tag data (entries, texts, curves, lookup tables, an inventory's sharing) into
 * short display strings. summary picks the wording by the entry's kind and hands curves, tables
 * and texts to their own helpers. Free texts are flattened to one line and quoted, numbers use
 * fixed decimals, and signatures and codes show only printable ASCII. Every wording is translated
 * in the ProfileInfoForm context, so these strings share the window's catalogue.
 */
#include "TagTexts.h"

#include "taghelper.h"

#include <QStringList>

#include <cmath>

namespace {

// Free functions have no QObject::tr, so the window's translation context is named here.
QString tr(const char* text) { return QCoreApplication::translate("ProfileInfoForm", text); }

QString fromUnits(const std::u16string& units) { return QString::fromStdU16String(units); }

QString fromLatin1(const std::string& s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A text for one line: line breaks as blanks, at most `max` characters.
QString oneLine(QString s, int max = 60) {
  // Each \r and each \n becomes one blank, so "a\r\nb" turns into "a  b" with two blanks.
  s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Cutting to max - 1 and adding the ellipsis keeps the result at exactly max characters: 65
  // characters with max 60 become 59 plus the ellipsis.
  if (s.size() > max) s = s.left(max - 1) + QChar(0x2026);
  return s;
}

QString quoted(const QString& s) { return QChar(0x201C) + oneLine(s) + QChar(0x201D); }

// "1 record", "3 records": the count with the singular or plural wording.
QString counted(uint64_t n, const char* one, const char* many) {
  // Only n == 1 takes the singular; zero takes the plural, as in "0 records".
  return (n == 1 ? tr(one) : tr(many)).arg(n);
}

QString gridText(const std::vector<int32_t>& grid) {
  QStringList parts;
  for (int32_t g : grid) parts << QString::number(g);
  // Dimensions are joined by the multiplication sign: {17, 17, 17} gives "17×17×17", an empty grid
  // an empty string.
  return parts.join(QChar(0x00D7));
}

}  // namespace

namespace tagtexts {

QString signature(icSig sig) {
  const SigText chars(sig);
  QString s;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = uint8_t(chars.text[i]);
    // A byte outside 0x20..0x7E becomes '?', so the result always has four characters.
    s += (c >= 0x20 && c < 0x7F) ? QChar(c) : QLatin1Char('?');
  }
  return s;
}

QString typeName(icSig type) {
  static const struct {
    const char* sig;
    const char* name;
  } names[] = {
      {"XYZ ", "XYZType"},
      {"curv", "curveType"},
      {"para", "parametricCurveType"},
      {"desc", "textDescriptionType"},
      {"text", "textType"},
      {"mluc", "multiLocalizedUnicodeType"},
      {"mft1", "lut8Type"},
      {"mft2", "lut16Type"},
      {"mAB ", "lutAtoBType"},
      {"mBA ", "lutBtoAType"},
      {"pseq", "profileSequenceDescType"},
      {"psid", "profileSequenceIdentifierType"},
      {"sf32", "s15Fixed16ArrayType"},
      {"sig ", "signatureType"},
      {"dtim", "dateTimeType"},
      {"meas", "measurementType"},
      {"view", "viewingConditionsType"},
      {"chrm", "chromaticityType"},
      {"clrt", "colorantTableType"},
      {"clro", "colorantOrderType"},
      {"ncl2", "namedColor2Type"},
      {"crdi", "crdInfoType"},
      {"data", "dataType"},
      {"uf32", "u16Fixed16ArrayType"},
      {"ui08", "uInt8ArrayType"},
      {"ui16", "uInt16ArrayType"},
      {"ui32", "uInt32ArrayType"},
      {"ui64", "uInt64ArrayType"},
      {"rcs2", "responseCurveSet16Type"},
      {"devs", "deviceSettingsType"},
      {"scrn", "screeningType"},
      {"bfd ", "ucrbgType"},
      {"mpet", "multiProcessElementsType"},
      {"cicp", "cicpType"},
      {"dict", "dictType"},
      {"vcgt", "video card gamma table (Apple)"},
  };
  // A linear search; each sig string holds four characters, a trailing blank included, read as a
  // signature and compared with type. An unknown type yields a null string.
  for (const auto& n : names)
    if (readSig(reinterpret_cast<const uint8_t*>(n.sig)) == type)
      return QString::fromLatin1(n.name);
  return QString();
}

QString unicodePart(const TagText& t) { return fromUnits(t.unicode); }
QString asciiPart(const TagText& t) { return fromLatin1(t.latin1); }

// Decoded as Mac OS Roman whatever the code says, without the debug note the
// General tab writes for other codes (the tab shows the code beside it).
QString scriptCodePart(const TagText& t) {
  return taghelper::macRomanText(0, reinterpret_cast<const uint8_t*>(t.scriptBytes.data()),
                                 int(t.scriptBytes.size()));
}

QString text(const TagText& t) {
  // The Unicode part wins whenever present, even when empty; then a non-empty Latin-1 part; the
  // script code bytes come last.
  if (t.hasUnicode) return unicodePart(t);
  if (!t.latin1.empty()) return asciiPart(t);
  return scriptCodePart(t);
}

QString localizedText(const TagLocalized& r) { return fromUnits(r.text); }

QString languageCode(uint32_t code) {
  QString s;
  // A zero code shows nothing.
  if (code == 0) return s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t c = uint8_t(code >> shift);
    // One unprintable byte shows the whole code as eight zero-padded hex digits, so 1 gives
    // "0x00000001".
    if (c < 0x20 || c >= 0x7F) return QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
    s += QChar(c);
  }
  return s;
}

QString number(double v, int decimals) {
  // Infinite and NaN values show as "-".
  if (!std::isfinite(v)) return QStringLiteral("-");
  return QString::number(v, 'f', decimals);
}

QString parameterName(size_t index) {
  static const char* const names[7] = {"g", "a", "b", "c", "d", "e", "f"};
  // Parameters are named g, a to f in order; an index of 7 or more gets no name.
  return index < 7 ? QString::fromLatin1(names[index]) : QString();
}

QString curveSummary(const TagCurve& c) {
  switch (c.kind) {
    case TagCurve::Kind::Identity:
      return tr("identity");
    case TagCurve::Kind::Gamma:
      return tr("gamma %1").arg(number(c.gamma, 2));
    case TagCurve::Kind::Table:
      return counted(c.entries, "%1 entry", "%1 entries");
    case TagCurve::Kind::Parametric: {
      QStringList p;
      for (size_t i = 0; i < c.parameters.size(); ++i)
        p << QStringLiteral("%1 %2").arg(parameterName(i), number(c.parameters[i]));
      return tr("parametric type %1: %2").arg(c.function).arg(p.join(QStringLiteral(", ")));
    }
  }
  // Reached only by a kind value outside the enumeration.
  return QString();
}

QString lutSummary(const TagEntry& e) {
  const TagLut& l = e.lut;
  QString s;
  if (l.version4) {
    QStringList elements;
    for (const std::string& step : l.elements) elements << QString::fromStdString(step);
    s = tr("%1: %2 to %3 channels; %4")
            .arg(l.aToB ? QStringLiteral("lutAtoB") : QStringLiteral("lutBtoA"))
            .arg(l.inputs)
            .arg(l.outputs)
            .arg(elements.join(QStringLiteral(", ")));
    // The CLUT part appears only when the table has grid points; 8 × bytesPerEntry gives the bit
    // depth, so 2 bytes read "16-bit".
    if (!l.gridPoints.empty())
      s += tr("; CLUT %1, %2-bit").arg(gridText(l.gridPoints)).arg(8 * l.bytesPerEntry);
    return s;
  }
  // Tables of the older layout are called lut8 for one byte an entry and lut16 otherwise.
  return tr("%1: %2 to %3 channels; CLUT %4; tables of %5 and %6 entries")
      .arg(l.bytesPerEntry == 1 ? QStringLiteral("lut8") : QStringLiteral("lut16"))
      .arg(l.inputs)
      .arg(l.outputs)
      .arg(gridText(l.gridPoints))
      .arg(l.inputEntries)
      .arg(l.outputEntries);
}

QString summary(const TagEntry& e) {
  // A refused entry shows its reason whatever its kind, cut to 200 characters.
  if (e.refused) return tr("refused: %1").arg(oneLine(QString::fromStdString(e.reason), 200));
  using K = TagEntry::Kind;
  switch (e.kind) {
    case K::Text:
    case K::Description:
      return quoted(text(e.text));
    case K::Localized:
      return counted(e.records, "%1 record; ", "%1 records; ") + quoted(text(e.text));
    case K::XYZ: {
      if (e.xyz.empty()) return tr("no XYZ number");
      const TagXYZ& v = e.xyz.front();
      QString s = QStringLiteral("X %1, Y %2, Z %3").arg(number(v.X), number(v.Y), number(v.Z));
      if (v.hasXy) s += QStringLiteral(" (x %1, y %2)").arg(number(v.x), number(v.y));
      // Only the first XYZ number is spelled out; three records add " and 2 more".
      if (e.records > 1) s += tr(" and %1 more").arg(e.records - 1);
      return s;
    }
    case K::Curve:
      return curveSummary(e.curve);
    case K::Lut:
      return lutSummary(e);
    case K::Sequence:
    case K::SequenceIds:
      return counted(e.records, "%1 profile", "%1 profiles");
    // Undecoded entries fall out of the switch and show nothing.
    case K::Undecoded:
      break;
  }
  return QString();
}

QString sharedWith(const TagInventory& inventory, const TagEntry& e) {
  QStringList names;
  for (const TagEntry::Share& s : e.sharedWith)
    names << signature(inventory.entries()[size_t(s.index)].signature);
  return names.join(QStringLiteral(", "));
}

QString profileId(const uint8_t id[16]) {
  QString s;
  // Each of the 16 bytes gives two lowercase hex digits, 32 characters in all.
  for (int i = 0; i < 16; ++i) s += QStringLiteral("%1").arg(id[i], 2, 16, QLatin1Char('0'));
  return s;
}

}  // namespace tagtexts
