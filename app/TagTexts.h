#pragma once
// Texts of a TagInventory for people: the Tags tab and gamutry-report word
// every tag alike. Texts from the file are decoded here (Latin-1, UTF-16,
// Mac OS Roman for a ScriptCode part); numbers are formatted here.

#include <QCoreApplication>
#include <QString>

#include "TagInventory.h"

namespace tagtexts {

// The four characters of a signature as stored; bytes outside printable
// ASCII show as '?'. Trailing blanks are kept ("XYZ ").
QString signature(icSig sig);

// The type's standard ICC name ("lut16Type", "textDescriptionType"),
// or empty for a type this program does not know by name.
QString typeName(icSig type);

// The text a text-bearing tag carries, by the General tab's rule: the Unicode
// part when there is one, else the single-byte text (Latin-1), else the
// ScriptCode part (Mac OS Roman).
QString text(const TagText& t);
// Each part of a desc tag on its own.
QString unicodePart(const TagText& t);
QString asciiPart(const TagText& t);
QString scriptCodePart(const TagText& t);
QString localizedText(const TagLocalized& r);

// A code such as a desc tag's Unicode language code: its characters when
// all four are printable, empty for 0, else hexadecimal.
QString languageCode(uint32_t code);

// One line: what the tag holds ("gamma 2.20", "lut16: 4 to 3 channels, grid
// 17x17x17x17, ..."), the reason when it was refused, empty for a type that
// is not decoded.
QString summary(const TagEntry& e);
QString curveSummary(const TagCurve& c);
QString lutSummary(const TagEntry& e);

// The names of a curve's parameters, in the order TagCurve::parameters holds
// them ("g", "a", ...).
QString parameterName(size_t index);

// The signatures of the entries that share this one's data, comma-separated.
QString sharedWith(const TagInventory& inventory, const TagEntry& e);

// 32 hexadecimal digits.
QString profileId(const uint8_t id[16]);

// A double as a figure with `decimals` places.
QString number(double v, int decimals = 4);

}  // namespace tagtexts
