/*
 * Builds a JSON report of one profile and renders that report as text. reportProfile opens the
 * file in a ProfileSession. If the profile is refused, it records the refusal in the window's
 * wording. If it is accepted, it gathers header and table facts, tone value increase, gray
 * separation for each intent, one gamut-mapping hue slice, and, when asked, accuracy, gamut volume
 * with an optional comparison, and tags. reportText reads nothing but that JSON, so it depends on
 * the keys reportProfile writes. The engine log is cleared before each load and after a successful
 * one, and dumped on failures. Non-finite figures are stored as null and print as "-".
 */
#include "Report.h"

#include "AccuracyAnalysis.h"
#include "GamutComparison.h"
#include "GamutMappingAnalysis.h"
#include "GraySeparationAnalysis.h"
#include "InkLimits.h"
#include "ProfileCheck.h"
#include "ProfileSession.h"
#include "TagsReport.h"
#include "ToneValueAnalysis.h"
#include "csICCLog.h"
#include "taghelper.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Indexed directly by intent 0..2. accuracyText clamps refused indices into that range before it
// indexes.
const char* const intentNames[3] = {"Perceptual", "Relative colorimetric", "Saturation"};

// The reason stored in each section a proofing-only profile leaves absent.
const char* const NO_SEPARATION = "no separation (B2A) tables";

// The log as the window leaves it after a failure: on standard error, then empty.
void dumpAndClear() {
  // The dump has to come first, because clearing first would leave nothing to print.
  dumpLog();
  clearLog();
}

// JSON has no NaN or infinity, so such values become null. fixed() then prints null as "-", so
// number(NAN) shows as "-".
QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

// A media white or black point: XYZ and its xy chromaticity.
QJsonObject pointObject(const taghelper::HeaderFacts::Point& p) {
  return QJsonObject{{"X", p.X}, {"Y", p.Y}, {"Z", p.Z}, {"x", p.x}, {"y", p.y}};
}

// Collects the General tab's facts. Optional entries are added only when present, so reportText
// can test for them with contains().
QJsonObject general(const csICCProfile& profile, const DeviceKind& device, const QString& path) {
  QJsonObject g;
  const csICCTagTable& tags = profile.tagTable();
  g["internalName"] = taghelper::tagText(tags.findTag(makeSig("desc")));
  g["deviceSpace"] = device.name;
  g["connectionSpace"] = taghelper::connectionSpaceText(&profile);
  // The header facts, as the General tab shows them.
  const taghelper::HeaderFacts facts = taghelper::headerFacts(&profile);
  g["version"] = facts.version;
  g["deviceClass"] = facts.deviceClass;
  // An empty creation date leaves the key out altogether.
  if (!facts.created.isEmpty()) g["created"] = facts.created;
  if (tags.hasTag(makeSig("cprt"))) g["copyright"] = facts.copyright;
  if (facts.whitePoint.present) g["mediaWhitePoint"] = pointObject(facts.whitePoint);
  if (facts.blackPoint.present) g["mediaBlackPoint"] = pointObject(facts.blackPoint);
  // The path is made absolute against the current directory, so the report names the file
  // unambiguously.
  g["path"] = QFileInfo(path).absoluteFilePath();
  // Two passes: false lists the proofing tables and true lists the separation tables, each under
  // its own key.
  for (bool separation : {false, true}) {
    QJsonArray rows;
    const taghelper::TableRows t = taghelper::tableRows(&profile, separation);
    for (const taghelper::TableRow& row : t.rows) {
      // Rows without a name are left out of the JSON.
      if (row.name.isEmpty()) continue;
      rows.append(QJsonObject{{"name", row.name},
                              {"size", row.size},
                              {"type", row.type},
                              {"signatures", QJsonArray::fromStringList(row.signatures)}});
    }
    g[separation ? "separationTables" : "proofingTables"] = rows;
  }
  // Optional text tags, each written only when the profile carries it.
  const struct {
    const char* key;
    icSig sig;
  } texts[] = {{"model", makeSig("dmdd")},
               {"manufacturer", makeSig("dmnd")},
               {"medium", makeSig("Dmed")},
               {"ink", makeSig("Dink")},
               {"notes", makeSig("Dnot")}};
  for (const auto& t : texts)
    if (tags.hasTag(t.sig)) g[t.key] = taghelper::tagText(tags.findTag(t.sig));
  return g;
}

// Samples each channel's tone value increase at 0, 10, ... 100, which gives 11 values that line up
// with the "steps" array returned alongside.
QJsonObject toneValues(csICCProfileConverter* tvi, const DeviceKind& device, const double* corr) {
  ToneValueAnalysis tva;
  computeToneValueIncrease(tvi, device, corr, &tva);
  QJsonArray channels;
  for (int k = 0; k < tva.numChannels; ++k) {
    const ToneValueCurve& c = tva.curves[k];
    QJsonArray steps;
    for (int p = 0; p <= 100; p += 10) steps.append(number(tva.at(k, p)));
    channels.append(QJsonObject{{"name", device.channelNames[k]},
                                {"correction", number(c.correction)},
                                {"drawn", c.drawn},
                                {"paper", number(c.paper)},
                                {"solid", number(c.solid)},
                                {"tvi", steps}});
  }
  return QJsonObject{{"steps", QJsonArray{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
                     {"channels", channels}};
}

// The gray tab's figures with its intent box at `intent`.
QJsonObject grayIntent(ProfileSession& session, int intent) {
  // One row of the gray tab for `intent`. The session's gray converter is switched to that intent
  // before anything is measured.
  QJsonObject o{{"intent", intent}, {"name", intentNames[intent]}};
  const bool prepared = session.setGrayIntent(intent) == 0;
  o["prepared"] = prepared;
  // A failed preparation dumps and clears the log, so the next intent's failure shows only its own
  // entries.
  if (!prepared) {
    dumpAndClear();
    return o;
  }
  const DeviceKind& device = *session.device();
  csICCProfileConverter* gray = session.grayConverter();
  InkLimits ink;
  // Matrix/TRC and gray TRC converters have no table nodes, so ink limits are not searched on
  // them.
  if (gray->usesMatrixTRC() || gray->usesGrayTRC()) {
    o["invertedCurves"] = true;  // no table: no nodes to find the limits on
  } else if (computeInkLimits(gray->interpolator(), &ink) == 0) {
    // An RGB device's values are light, not ink: null, as the window's "-".
    o["totalInk"] = device.hasTotalInk ? number(shownTotalInk(ink, device)) : QJsonValue();
    if (device.hasBlack) o["blackMax"] = number(ink.blackMax);
  }
  GraySeparation gs;
  // K start figures are written only when the separation was computed and it found a K start.
  if (computeGraySeparation(gray, device, &gs) && gs.hasKStart) {
    o["kStartL"] = number(gs.kStartL);
    o["kStartC"] = number(gs.kStartC);
  }
  return o;
}

// One gamut-mapping slice at `hue`. Each line becomes an array of [C*, L*] pairs, with one pair
// for each of its samples.
QJsonObject slice(csICCProfileConverter* map, csICCProfileConverter* tvi, int intent, double hue) {
  GamutMapping gm;
  computeGamutMapping(map, tvi, hue, &gm);
  auto points = [](const GamutMappingLine& line) {
    QJsonArray a;
    for (int s = 0; s < line.samples; ++s)
      a.append(QJsonArray{number(line.chroma[s]), number(line.lightness[s])});
    return a;
  };
  QJsonArray lightness, chroma;
  // Lightness lines are keyed by nominal L* and chroma lines by their C*, which are the captions
  // reportText prints.
  for (int k = 0; k < GamutMapping::LIGHTNESS_LINES; ++k)
    lightness.append(QJsonObject{{"lightness", gamutNominalLightness(k)},
                                 {"points", points(gm.lightnessLines[k])}});
  for (int m = 0; m < GamutMapping::CHROMA_LINES; ++m)
    chroma.append(
        QJsonObject{{"chroma", gamutChromaLineChroma(m)}, {"points", points(gm.chromaLines[m])}});
  return QJsonObject{{"intent", intent},
                     {"hue", number(gm.hue)},
                     {"hueColorIndex", hueColorIndex(gm.hue)},
                     {"lightnessLines", lightness},
                     {"chromaLines", chroma}};
}

// The first n values, with non-finite ones stored as null.
QJsonArray numbers(const double* v, int n) {
  QJsonArray a;
  for (int i = 0; i < n; ++i) a.append(number(v[i]));
  return a;
}

QJsonObject accuracy(ProfileSession& session) {
  AccuracyAnalysis a;
  computeAccuracy(session.profile(), *session.device(), &a);
  // Tables that could not be used: the engine's log says why, as the window shows it.
  if (!a.refused.empty()) dumpAndClear();
  QJsonArray intents;
  for (const IntentAccuracy& r : a.intents) {
    QJsonObject o{{"intent", r.intent},           {"name", intentNames[r.intent]},
                  {"samples", double(r.samples)}, {"mean", number(r.mean)},
                  {"median", number(r.median)},   {"p95", number(r.p95)},
                  {"max", number(r.max)}};
    if (r.hasInkLimit) o["inkLimit"] = number(r.inkLimit);
    QJsonArray worst;
    // Device values take numChannels entries and Lab takes 3. "Back" is the sample after
    // separation and a second proofing.
    for (const AccuracySample& w : r.worst)
      worst.append(QJsonObject{{"device", numbers(w.device, a.numChannels)},
                               {"lab", numbers(w.lab, 3)},
                               {"deviceBack", numbers(w.deviceBack, a.numChannels)},
                               {"labBack", numbers(w.labBack, 3)},
                               {"dE", number(w.dE)}});
    o["worst"] = worst;
    QJsonArray gray;
    // Each pair is [L*, C*] in that order, which accuracyText reads as lc[0] and lc[1].
    for (size_t f = 0; f < r.grayChroma.size(); ++f)
      gray.append(QJsonArray{number(r.grayLightness[f]), number(r.grayChroma[f])});
    o["grayBalance"] = gray;
    intents.append(o);
  }
  QJsonObject o{{"intents", intents}};
  // The key appears only when something was refused. accuracyText reads a missing key as an empty
  // array.
  if (!a.refused.empty()) {
    QJsonArray refused;
    for (int i : a.refused) refused.append(i);
    o["refused"] = refused;
  }
  return o;
}

// The surface the Gamut tab measures: relative white, default grids.
GamutSurface gamutOf(csICCProfile& profile, int intent) {
  // Dumps the log when no surface could be built, except when the surface is a neutral axis.
  GamutSurface s = buildGamutSurface(profile, intent);
  if (!s.valid && !s.neutralAxis) dumpAndClear();  // a gray device is no failure
  return s;
}

QJsonObject gamut(csICCProfile& profile, int intent, const GamutReference* reference) {
  const GamutSurface s = gamutOf(profile, intent);
  // Volume is null when the surface is invalid, and the reason goes into "error".
  QJsonObject o{{"intent", intent}, {"volume", s.valid ? number(s.volume) : QJsonValue()}};
  if (!s.valid) o["error"] = QString::fromStdString(s.error);
  // A gray device's gamut is stored as the two L* ends of its neutral axis.
  if (s.neutralAxis)
    o["neutralAxis"] = QJsonArray{number(s.axisLightness[0]), number(s.axisLightness[1])};
  if (reference) {
    // Runs only when a reference was opened. The reference's file and volume are written even if
    // the comparison fails.
    const GamutComparison c = compareGamuts(s, reference->surface, comparisonThreads());
    // When the comparison is invalid, its three figures are null and print as "-".
    auto figure = [&c](double v) { return c.valid ? number(v) : QJsonValue(); };
    QJsonObject compare{{"file", reference->file},
                        {"volume", number(reference->surface.volume)},
                        {"intersection", figure(c.intersection)},
                        {"coveredByOther", figure(c.coveredByOther)},
                        {"coversOther", figure(c.coversOther)}};
    if (!c.error.empty()) compare["error"] = QString::fromStdString(c.error);
    o["compare"] = compare;
  }
  return o;
}

// Numbers are shown with `decimals` places and anything else (null or missing) as "-". For
// example, fixed(3.14159) gives "3.1".
QString fixed(const QJsonValue& v, int decimals = 1) {
  return v.isDouble() ? QString::number(v.toDouble(), 'f', decimals) : QStringLiteral("-");
}

// Values joined by single spaces, each formatted by fixed().
QString joined(const QJsonArray& values, int decimals) {
  QStringList parts;
  for (const QJsonValue& v : values) parts << fixed(v, decimals);
  return parts.join(QLatin1Char(' '));
}

// A section a proofing-only profile has nothing for.
QString absentText(const QJsonObject& section) {
  return QStringLiteral("  absent: %1\n").arg(section["reason"].toString());
}

// Renders the accuracy section. It also handles a section marked absent and one with no intents at
// all.
QString accuracyText(const QJsonObject& figures) {
  QString t = QStringLiteral(
      "Accuracy (CIEDE2000 of the device grid proofed by A2B1, separated and proofed again):\n");
  if (figures["absent"].toBool()) return t + absentText(figures);
  const QJsonArray intents = figures["intents"].toArray();
  if (intents.isEmpty()) t += QStringLiteral("  (no separation table)\n");
  for (const QJsonValue& i : figures["refused"].toArray())
    t += QStringLiteral("  %1 %2: the table cannot be used\n")
             .arg(i.toInt())
             .arg(intentNames[std::clamp(i.toInt(), 0, 2)]);
  for (const QJsonValue& iv : intents) {
    const QJsonObject i = iv.toObject();
    t += QStringLiteral("  %1 %2: %3 samples")
             .arg(i["intent"].toInt())
             .arg(i["name"].toString())
             .arg(i["samples"].toInteger());
    if (i.contains("inkLimit"))
      t += QStringLiteral(" (total ink up to %1%)").arg(fixed(i["inkLimit"]));
    t += QStringLiteral(", mean %1, median %2, 95th percentile %3, max %4\n")
             .arg(fixed(i["mean"], 2), fixed(i["median"], 2), fixed(i["p95"], 2),
                  fixed(i["max"], 2));
    // Finds the largest gray-balance chroma and the L* where it occurs. Both start at 0, so an
    // empty list prints C*ab 0.00 at L* 0.0.
    double grayMax = 0, grayAt = 0;
    for (const QJsonValue& p : i["grayBalance"].toArray()) {
      const QJsonArray lc = p.toArray();
      if (lc[1].toDouble() > grayMax) grayMax = lc[1].toDouble(), grayAt = lc[0].toDouble();
    }
    t += QStringLiteral("    gray balance: C*ab up to %1 (at L* %2)\n")
             .arg(QString::number(grayMax, 'f', 2), QString::number(grayAt, 'f', 1));
    t += QStringLiteral("    worst: dE00 | device % | Lab | device after % | Lab after\n");
    for (const QJsonValue& wv : i["worst"].toArray()) {
      const QJsonObject w = wv.toObject();
      // Device values print with no decimals, but device values after the round trip print with
      // one, so small drifts stay visible.
      t += QStringLiteral("      %1 | %2 | %3 | %4 | %5\n")
               .arg(fixed(w["dE"], 2), joined(w["device"].toArray(), 0),
                    joined(w["lab"].toArray(), 1), joined(w["deviceBack"].toArray(), 1),
                    joined(w["labBack"].toArray(), 1));
    }
  }
  return t;
}

}  // namespace

// Opens a second profile with the same intent for gray and mapping, for gamut comparison. `error`
// holds either the refusal in the window's words plus its reason, or why the surface could not be
// computed.
GamutReference openGamutReference(const QString& path, int intent) {
  GamutReference r;
  r.file = path;
  ProfileSession session;
  clearLog();  // a refusal's dump holds this load's entries alone, as in the window
  const ProfileSession::Outcome outcome =
      session.openFile(path.toUtf8().toStdString(), intent, intent);
  if (!outcome.accepted()) {
    // The reason is taken before dumpRefusal, while the log still holds this load's entries.
    const QString reason = ProfileCheck::reason(outcome, path);
    r.error = ProfileCheck::message(outcome, path).text + QStringLiteral(" (") + reason +
              QLatin1Char(')');
    ProfileCheck::dumpRefusal(path, reason);
    return r;
  }
  clearLog();  // the notes of a load that succeeded: nothing reads them
  r.surface = gamutOf(*session.profile(), intent);
  if (!r.surface.valid)
    r.error = QStringLiteral("its gamut cannot be computed: %1")
                  .arg(QString::fromStdString(r.surface.error));
  return r;
}

// Builds the whole JSON report for one file. Every accepted report carries general,
// toneValueIncrease, graySeparation and gamutMapping. Accuracy, gamut and tags appear only when
// the options ask for them.
QJsonObject reportProfile(const QString& path, const ReportOptions& options) {
  QJsonObject report{{"file", path}};
  ProfileSession session;
  clearLog();  // a refusal's dump holds this load's entries alone, as in the window
  const ProfileSession::Outcome outcome =
      session.openFile(path.toUtf8().toStdString(), options.grayIntent, options.mapIntent);
  // A refused profile gets the window's title, message, reason and detail, and no analysis.
  if (!outcome.accepted()) {
    // Worded as the window words it, before the log goes.
    const ProfileCheck::Message message = ProfileCheck::message(outcome, path);
    const QString reason = ProfileCheck::reason(outcome, path);
    ProfileCheck::dumpRefusal(path, reason);
    report["accepted"] = false;
    report["title"] = message.title;
    report["message"] = message.text;
    report["reason"] = reason;
    report["detail"] = message.detail;
    // What the engine could read is listed: a damaged table that failed a
    // converter shows there why.
    if (options.tags && outcome.failure != ProfileSession::Failure::OpenFailed &&
        outcome.failure != ProfileSession::Failure::ReadFailed)
      addTags(report, path);
    return report;
  }
  report["accepted"] = true;
  // The load's notes (one per tag) explain nothing once it succeeded; over
  // many profiles they would fill the log's fixed store, which ends the
  // process.
  clearLog();
  const DeviceKind& device = *session.device();
  report["general"] = general(*session.profile(), device, path);
  report["toneValueIncrease"] = toneValues(session.tviConverter(), device, options.corrections);

  if (session.hasSeparation()) {
    QJsonArray intents;
    // All three intents are reported. options.grayIntent is only recorded as the selected one.
    for (int i = 0; i < 3; ++i) intents.append(grayIntent(session, i));
    report["graySeparation"] =
        QJsonObject{{"selectedIntent", options.grayIntent}, {"intents", intents}};
    report["gamutMapping"] =
        slice(session.mapConverter(), session.tviConverter(), options.mapIntent, options.hue);
    if (options.accuracy) report["accuracy"] = accuracy(session);
  } else {
    // Proofing-only: nothing goes back to the device, so the sections that
    // separate are there, marked absent, with the reason.
    const QJsonObject absent{{"absent", true}, {"reason", QString::fromLatin1(NO_SEPARATION)}};
    report["graySeparation"] = absent;
    report["gamutMapping"] = absent;
    if (options.accuracy) report["accuracy"] = absent;
  }
  // A comparison needs the gamut, so asking for a comparison alone also computes it.
  if (options.gamut || options.compare)
    report["gamut"] = gamut(*session.profile(), options.mapIntent, options.compare);
  if (options.tags) addTags(report, path);
  return report;
}

// Renders a report from reportProfile as text, reading only the JSON. Missing arrays iterate as
// empty, so absent sections print just their captions.
QString reportText(const QJsonObject& r) {
  QString t;
  t += QStringLiteral("== %1\n").arg(r["file"].toString());
  if (!r["accepted"].toBool()) {
    t += QStringLiteral("Rejected: %1\n%2\n%3\n")
             .arg(r["title"].toString(), r["message"].toString(), r["detail"].toString());
    // A rejected profile shows its refusal and then whatever tags were listed.
    return t + tagsText(r);
  }
  const QJsonObject g = r["general"].toObject();
  t += QStringLiteral("Internal name: %1\n").arg(g["internalName"].toString());
  t += QStringLiteral("Device space: %1\n").arg(g["deviceSpace"].toString());
  t += QStringLiteral("Connection space: %1\n").arg(g["connectionSpace"].toString());
  t += QStringLiteral("Profile version: %1\n").arg(g["version"].toString());
  t += QStringLiteral("Class: %1\n").arg(g["deviceClass"].toString());
  if (g.contains("created")) t += QStringLiteral("Created: %1\n").arg(g["created"].toString());
  if (g.contains("copyright"))
    t += QStringLiteral("Copyright: %1\n").arg(g["copyright"].toString());
  for (const char* key : {"mediaWhitePoint", "mediaBlackPoint"}) {
    if (!g.contains(key)) continue;
    const QJsonObject p = g[key].toObject();
    t += QStringLiteral("%1: X %2  Y %3  Z %4   (x %5  y %6)\n")
             .arg(QLatin1String(key) == QLatin1String("mediaWhitePoint")
                      ? QStringLiteral("Media white point")
                      : QStringLiteral("Media black point"))
             .arg(p["X"].toDouble(), 0, 'f', 4)
             .arg(p["Y"].toDouble(), 0, 'f', 4)
             .arg(p["Z"].toDouble(), 0, 'f', 4)
             .arg(p["x"].toDouble(), 0, 'f', 4)
             .arg(p["y"].toDouble(), 0, 'f', 4);
  }
  t += QStringLiteral("File: %1\n").arg(g["path"].toString());
  for (const char* block : {"proofingTables", "separationTables"}) {
    t += QString::fromLatin1(block) == QLatin1String("proofingTables")
             ? QStringLiteral("Proofing tables:\n")
             : QStringLiteral("Separation tables:\n");
    const QJsonArray rows = g[block].toArray();
    if (rows.isEmpty()) t += QStringLiteral("  (none)\n");
    for (const QJsonValue& row : rows) {
      // The type is named where the size text does not already say it.
      const QString type = row["type"].toString(), size = row["size"].toString();
      QStringList signatures;
      for (const QJsonValue& sig : row["signatures"].toArray()) signatures << sig.toString();
      // Signatures, when there are any, follow the name in parentheses, separated by commas.
      const QString name = signatures.isEmpty()
                               ? row["name"].toString()
                               : QStringLiteral("%1 (%2)").arg(
                                     row["name"].toString(), signatures.join(QStringLiteral(", ")));
      // The type is omitted when the size text already contains it.
      t += size.contains(type) ? QStringLiteral("  %1: %2\n").arg(name, size)
                               : QStringLiteral("  %1: %2, %3\n").arg(name, type, size);
    }
  }
  const struct {
    const char *key, *caption;
  } texts[] = {{"model", "Model"},
               {"manufacturer", "Manufacturer"},
               {"medium", "Medium"},
               {"ink", "Ink"},
               {"notes", "Notes"}};
  for (const auto& x : texts)
    if (g.contains(x.key)) t += QStringLiteral("%1: %2\n").arg(x.caption, g[x.key].toString());

  const QJsonObject tvi = r["toneValueIncrease"].toObject();
  // The empty first cell is padded to 8 characters, matching the channel-name cells below. Each
  // step is then right-aligned in 7, so 50 prints as "     50".
  t += QStringLiteral("Tone value increase (%):\n  %1").arg(QString(), -8);
  for (const QJsonValue& s : tvi["steps"].toArray()) t += QStringLiteral("%1").arg(s.toInt(), 7);
  t += QStringLiteral("  correction\n");
  for (const QJsonValue& cv : tvi["channels"].toArray()) {
    const QJsonObject c = cv.toObject();
    t += QStringLiteral("  %1").arg(c["name"].toString(), -8);
    // A channel without a curve prints one note instead of its row of values.
    if (!c["drawn"].toBool()) {
      t += QStringLiteral("  no curve: paper and solid alike\n");
      continue;
    }
    for (const QJsonValue& v : c["tvi"].toArray()) t += QStringLiteral("%1").arg(fixed(v, 2), 7);
    t += QStringLiteral("  %1\n").arg(fixed(c["correction"], 2));
  }

  const QJsonObject gray = r["graySeparation"].toObject();
  t += QStringLiteral("Gray separation:\n");
  if (gray["absent"].toBool()) t += absentText(gray);
  // The intent reportProfile was asked for, which is marked "(selected)" among the three.
  const int selected = gray["selectedIntent"].toInt();
  for (const QJsonValue& iv : gray["intents"].toArray()) {
    const QJsonObject i = iv.toObject();
    t += QStringLiteral("  %1 %2%3: ")
             .arg(i["intent"].toInt())
             .arg(i["name"].toString(),
                  i["intent"].toInt() == selected ? QStringLiteral(" (selected)") : QString());
    if (!i["prepared"].toBool()) {
      t += QStringLiteral("no table\n");
      continue;
    }
    // A table-less gray converter has no ink figures to print.
    if (i["invertedCurves"].toBool()) {
      t += QStringLiteral("inverted tone curves, no table for total ink\n");
      continue;
    }
    if (!i["totalInk"].isNull())
      t += QStringLiteral("total ink %1%").arg(fixed(i["totalInk"]));
    else
      t += QStringLiteral("no total ink (device values are not ink)");
    if (i.contains("blackMax")) t += QStringLiteral(", K max %1%").arg(fixed(i["blackMax"]));
    if (i.contains("kStartL"))
      t += QStringLiteral(", K start %1 L* / %2 %C").arg(fixed(i["kStartL"]), fixed(i["kStartC"]));
    t += QLatin1Char('\n');
  }

  const QJsonObject map = r["gamutMapping"].toObject();
  // An absent map prints its reason. The line loops below then find no arrays and print nothing.
  if (map["absent"].toBool())
    t += QStringLiteral("Gamut mapping:\n") + absentText(map);
  else
    t += QStringLiteral("Gamut mapping, intent %1, hue %2 (C*, L* where each line lands):\n")
             .arg(map["intent"].toInt())
             .arg(fixed(map["hue"]));
  // Prints a caption padded to 8 characters, then each point as "C*,L*" with one decimal.
  auto line = [&t](const QString& caption, const QJsonArray& points) {
    t += QStringLiteral("  %1:").arg(caption, -8);
    for (const QJsonValue& p : points) {
      const QJsonArray xy = p.toArray();
      t += QStringLiteral(" %1,%2").arg(fixed(xy[0]), fixed(xy[1]));
    }
    t += QLatin1Char('\n');
  };
  for (const QJsonValue& l : map["lightnessLines"].toArray())
    line(QStringLiteral("L* %1").arg(l["lightness"].toDouble()), l["points"].toArray());
  for (const QJsonValue& l : map["chromaLines"].toArray())
    line(QStringLiteral("C* %1").arg(l["chroma"].toDouble()), l["points"].toArray());

  if (r.contains("accuracy")) t += accuracyText(r["accuracy"].toObject());
  if (r.contains("gamut")) {
    const QJsonObject g = r["gamut"].toObject();
    // A gray device prints its neutral-axis range instead of a volume.
    if (g.contains("neutralAxis")) {
      const QJsonArray axis = g["neutralAxis"].toArray();
      t += QStringLiteral(
               "Gamut, intent %1: no volume, a gray device's colours lie on the neutral "
               "axis, from L* %2 to L* %3\n")
               .arg(g["intent"].toInt())
               .arg(fixed(axis[0]), fixed(axis[1]));
    } else {
      t += QStringLiteral("Gamut, intent %1: volume %2 cubic CIELAB units")
               .arg(g["intent"].toInt())
               .arg(fixed(g["volume"], 0));
      // The surface's failure reason follows the volume, which prints as "-" when it is null.
      if (g.contains("error")) t += QStringLiteral(" (%1)").arg(g["error"].toString());
      t += QLatin1Char('\n');
    }
    if (g.contains("compare")) {
      const QJsonObject c = g["compare"].toObject();
      t += QStringLiteral(
               "  compared with %1: its volume %2, intersection %3, covered by the "
               "other %4 %, covers the other %5 %\n")
               .arg(c["file"].toString(), fixed(c["volume"], 0), fixed(c["intersection"], 0),
                    fixed(c["coveredByOther"]), fixed(c["coversOther"]));
      // The reason is added only when the comparison reported one. Its figures then print as "-".
      if (c.contains("error"))
        t += QStringLiteral("  comparison not computed: %1\n").arg(c["error"].toString());
    }
  }
  // Tags, if listed, always close the text.
  return t + tagsText(r);
}
