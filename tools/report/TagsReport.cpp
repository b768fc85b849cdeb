/*
 * Turns the decoded directory entries of a TagInventory into JSON, one object per entry in
 * directory order, and turns that JSON back into a text table. tagJson writes the fields every
 * entry has (signature, type, offset, size, the signatures sharing its data, summary, refusal
 * reason, warnings, truncation) and then the values for the entry's kind, handing curves and LUTs
 * to curveJson and lutJson. Every double goes through number(), so a non-finite value is written
 * as null. addTags reads the file again into its own inventory. tagsText reads only the JSON
 * object, so it prints whatever addTags left in a report.
 */
#include "TagsReport.h"

#include "TagInventory.h"
#include "TagTexts.h"

#include <QStringList>

#include <cmath>

namespace {

// JSON has no form for NaN or infinity, so such a value is written as null; an infinite gamma, for
// example, comes out as "gamma": null.
QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

QJsonArray numbers(const std::vector<double>& values) {
  QJsonArray a;
  for (double v : values) a.append(number(v));
  return a;
}

QJsonObject curveJson(const TagCurve& c, bool withSamples) {
  // The array is indexed by the enumerator's integer value, so its order has to follow the order
  // of TagCurve::Kind.
  static const char* const kinds[] = {"identity", "gamma", "table", "parametric"};
  QJsonObject o{{"kind", kinds[int(c.kind)]}};
  switch (c.kind) {
    case TagCurve::Kind::Gamma:
      o["gamma"] = number(c.gamma);
      break;
    case TagCurve::Kind::Table:
      // QJsonValue keeps every number as a double, so the counts are converted to double here and
      // in lutJson.
      o["entries"] = double(c.entries);
      break;
    case TagCurve::Kind::Parametric: {
      o["function"] = c.function;
      QJsonObject p;
      // Each parameter is keyed by the name tagtexts::parameterName gives its position, so the
      // object's keys follow the parameter order of the function.
      for (size_t i = 0; i < c.parameters.size(); ++i)
        p[tagtexts::parameterName(i)] = number(c.parameters[i]);
      o["parameters"] = p;
      break;
    }
    case TagCurve::Kind::Identity:
      break;
  }
  // Samples are written only for a curve tag of its own; lutJson passes false, so the curves
  // inside a LUT carry none.
  if (withSamples) o["samples"] = numbers(c.samples);
  return o;
}

QJsonObject lutJson(const TagLut& l) {
  QJsonObject o{{"inputs", double(l.inputs)}, {"outputs", double(l.outputs)}};
  QJsonArray grid;
  for (int32_t g : l.gridPoints) grid.append(g);
  o["gridPoints"] = grid;
  o["precision"] = double(l.bytesPerEntry);
  o["clutValues"] = double(l.clutValues);
  // The matrix key is left out when the LUT holds no matrix, rather than written as an empty
  // array.
  if (!l.matrix.empty()) o["matrix"] = numbers(l.matrix);
  // A lut8/lut16 table ends here with its input and output table sizes; only the version 4 types
  // go on to list their elements and curve sets.
  if (!l.version4) {
    o["inputEntries"] = double(l.inputEntries);
    o["outputEntries"] = double(l.outputEntries);
    return o;
  }
  QJsonArray elements;
  for (const std::string& e : l.elements) elements.append(QString::fromStdString(e));
  o["elements"] = elements;
  QJsonObject curves;
  // Each curve set becomes an array keyed by the set's own name, with one curve object per channel
  // in the set's order.
  for (const TagCurveSet& set : l.curves) {
    QJsonArray a;
    for (const TagCurve& c : set.curves) a.append(curveJson(c, false));
    curves[QString::fromStdString(set.name)] = a;
  }
  o["curves"] = curves;
  return o;
}

// The value is zero-padded to 16 hexadecimal digits, so 255 becomes "0x00000000000000ff".
QString hex64(uint64_t v) { return QStringLiteral("0x%1").arg(v, 16, 16, QLatin1Char('0')); }

// The key is added only for a non-empty problem, so records without one have no "problem" key at
// all.
void addProblem(QJsonObject& o, const std::string& problem) {
  if (!problem.empty()) o["problem"] = QString::fromStdString(problem);
}

// Checks the main text, every localized record, both descriptions of every sequence record and
// every profile-id description; one cut text is enough to flag the whole entry.
bool anyTruncated(const TagEntry& e) {
  if (e.text.truncated) return true;
  for (const TagLocalized& r : e.localized)
    if (r.truncated) return true;
  for (const TagSequenceEntry& s : e.sequence)
    if (s.manufacturerText.truncated || s.modelText.truncated) return true;
  for (const TagSequenceId& s : e.sequenceIds)
    if (s.text.truncated) return true;
  return false;
}

QJsonObject tagJson(const TagInventory& inventory, const TagEntry& e) {
  using K = TagEntry::Kind;
  // A block shorter than 4 bytes has no room for a type signature, so its type is null rather than
  // a signature read from too few bytes.
  QJsonObject o{{"signature", tagtexts::signature(e.signature)},
                {"type", e.size >= 4 ? QJsonValue(tagtexts::signature(e.type)) : QJsonValue()},
                {"offset", double(e.offset)},
                {"size", double(e.size)}};
  // Each share holds an index into the same inventory, and the entry at that index supplies the
  // signature written here.
  QJsonArray shared;
  for (const TagEntry::Share& s : e.sharedWith)
    shared.append(tagtexts::signature(inventory.entries()[size_t(s.index)].signature));
  o["sharedWith"] = shared;
  o["summary"] = tagtexts::summary(e);
  if (e.refused) o["reason"] = QString::fromStdString(e.reason);
  if (!e.warnings.empty()) {
    QJsonArray w;
    for (const std::string& s : e.warnings) w.append(QString::fromStdString(s));
    o["warnings"] = w;
  }
  if (anyTruncated(e)) o["truncated"] = true;
  // Worked out before the switch, so every kind that lists records gets "recordCount" after its
  // values when the block claims more records than were kept.
  const bool capped = e.records > TagInventory::MAX_RECORDS;
  switch (e.kind) {
    case K::Text:
      o["text"] = tagtexts::text(e.text);
      break;
    case K::Description:
      o["text"] = tagtexts::text(e.text);
      o["ascii"] = tagtexts::asciiPart(e.text);
      o["unicode"] = tagtexts::unicodePart(e.text);
      o["unicodeLanguage"] = tagtexts::languageCode(e.text.unicodeLanguage);
      // The script code part pairs the raw code with the text decoded from it.
      o["scriptCode"] =
          QJsonObject{{"code", e.text.scriptCode}, {"text", tagtexts::scriptCodePart(e.text)}};
      break;
    case K::Localized: {
      o["text"] = tagtexts::text(e.text);
      QJsonArray records;
      // Each record keeps its language and country codes next to its own text, in the order the
      // tag holds them.
      for (const TagLocalized& r : e.localized)
        records.append(QJsonObject{{"language", QString::fromStdString(r.language)},
                                   {"country", QString::fromStdString(r.country)},
                                   {"text", tagtexts::localizedText(r)}});
      o["records"] = records;
      break;
    }
    case K::XYZ: {
      QJsonArray xyz, xy;
      // xy gets a null for a value without chromaticity, so the "xy" array stays index-aligned
      // with "xyz".
      for (const TagXYZ& v : e.xyz) {
        xyz.append(QJsonArray{number(v.X), number(v.Y), number(v.Z)});
        xy.append(v.hasXy ? QJsonValue(QJsonArray{number(v.x), number(v.y)}) : QJsonValue());
      }
      o["xyz"] = xyz;
      o["xy"] = xy;
      break;
    }
    case K::Curve:
      o["curve"] = curveJson(e.curve, true);
      break;
    case K::Lut:
      o["lut"] = lutJson(e.lut);
      break;
    case K::Sequence: {
      QJsonArray a;
      for (const TagSequenceEntry& s : e.sequence) {
        QJsonObject d{{"manufacturer", tagtexts::signature(s.manufacturer)},
                      {"model", tagtexts::signature(s.model)},
                      {"attributes", hex64(s.attributes)},
                      {"technology", tagtexts::signature(s.technology)},
                      {"manufacturerDescription", tagtexts::text(s.manufacturerText)},
                      {"modelDescription", tagtexts::text(s.modelText)}};
        addProblem(d, s.problem);
        a.append(d);
      }
      o["sequence"] = a;
      break;
    }
    case K::SequenceIds: {
      QJsonArray a;
      for (const TagSequenceId& s : e.sequenceIds) {
        QJsonObject d{{"profileId", tagtexts::profileId(s.profileId)},
                      {"description", tagtexts::text(s.text)}};
        addProblem(d, s.problem);
        a.append(d);
      }
      o["sequenceIds"] = a;
      break;
    }
    case K::Undecoded:
      break;
  }
  // The count claimed by the block, not the capped number of records written above.
  if (capped) o["recordCount"] = double(e.records);
  return o;
}

}  // namespace

// One object per entry, in the order inventory.entries() holds them.
QJsonArray tagsJson(const TagInventory& inventory) {
  QJsonArray tags;
  for (const TagEntry& e : inventory.entries()) tags.append(tagJson(inventory, e));
  return tags;
}

void addTags(QJsonObject& report, const QString& path) {
  TagInventory inventory;
  if (!inventory.readFile(path.toUtf8().toStdString())) {
    // On a read failure "tags" is still set, as an empty array, so tagsText prints the heading and
    // then the failure.
    report["tags"] = QJsonArray();
    report["tagsError"] = QString::fromStdString(inventory.failure());
    return;
  }
  report["tags"] = tagsJson(inventory);
  // More directory entries than listed entries means the list was cut; tagCount then gives the
  // directory's full count.
  if (inventory.directoryCount() > inventory.entries().size())
    report["tagCount"] = double(inventory.directoryCount());
}

QString tagsText(const QJsonObject& report) {
  // A report without tags gives an empty string, so a caller can append the result every time.
  if (!report.contains("tags")) return QString();
  const QJsonArray tags = report["tags"].toArray();
  QString t = QStringLiteral("Tags (%1):\n").arg(tags.size());
  if (report.contains("tagsError"))
    t += QStringLiteral("  cannot be listed: %1\n").arg(report["tagsError"].toString());
  // tags.size() is the number actually listed, which is smaller than tagCount.
  if (report.contains("tagCount"))
    t += QStringLiteral("  the directory holds %1 entries; the first %2 are listed\n")
             .arg(report["tagCount"].toInteger())
             .arg(tags.size());
  // The heading row appears only when there are rows; a negative width aligns left, so the
  // four-character signatures and types line up, and offsets and sizes align right in 10 columns.
  if (!tags.isEmpty())
    t += QStringLiteral("  %1 %2 %3 %4  %5\n")
             .arg(QStringLiteral("tag"), -4)
             .arg(QStringLiteral("type"), -4)
             .arg(QStringLiteral("offset"), 10)
             .arg(QStringLiteral("size"), 10)
             .arg(QStringLiteral("shared with / contents"));
  for (const QJsonValue& v : tags) {
    const QJsonObject o = v.toObject();
    QStringList shared;
    for (const QJsonValue& s : o["sharedWith"].toArray()) shared << s.toString();
    // A null type (a block under 4 bytes) is printed as "-".
    QString line = QStringLiteral("  %1 %2 %3 %4 ")
                       .arg(o["signature"].toString(), -4)
                       .arg(o["type"].isNull() ? QStringLiteral("-") : o["type"].toString(), -4)
                       .arg(o["offset"].toInteger(), 10)
                       .arg(o["size"].toInteger(), 10);
    if (!shared.isEmpty())
      line += QStringLiteral(" shared with %1;").arg(shared.join(QStringLiteral(", ")));
    line += QLatin1Char(' ') + o["summary"].toString();
    // trimmed() drops the trailing space left when the summary is empty, but it also drops the
    // leading indent, which is therefore put back.
    t += line.trimmed().prepend(QStringLiteral("  ")) + QLatin1Char('\n');
    // Each warning gets its own line, indented further, under the tag it belongs to.
    for (const QJsonValue& w : o["warnings"].toArray())
      t += QStringLiteral("        warning: %1\n").arg(w.toString());
  }
  return t;
}
