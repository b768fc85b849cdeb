/*
 * Drives the report executable as a child process and checks its exit status, standard output and
 * standard error for each set of options. JSON runs are parsed into an array with one object per
 * profile named on the command line. Their figures are compared against the same library calls
 * made in this process: accuracy analysis, gamut surfaces and comparison, and the tag inventory.
 * Helpers write fixture profiles into the test data directory and share the CMYK path computed
 * once at start-up. Tests that depend on optionally installed profiles skip themselves when those
 * files are absent.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sys/wait.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AccuracyAnalysis.h"
#include "GamutComparison.h"
#include "GamutSurface.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "TagInventory.h"
#include "TagSamples.h"
#include "ToolRun.h"
#include "csICCProfile.h"

namespace {

using testsupport::Bytes;
using testsupport::ToolRun;

// The arguments pass through as one string appended after a single space, so each test builds its
// command line by concatenation, e.g. "--hue 30 " + CMYK.
ToolRun report(const std::string& args) {
  return testsupport::runTool(std::string(REPORT_EXE) + " " + args);
}

// A scanner (input class) profile: one the window refuses.
std::string scannerProfile() {
  // Every call rewrites the same file with the same bytes, so calling this several times in one
  // test is harmless and always yields this path.
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/report-scanner.icc";
  // Each output channel of the A2B0 table returns its matching input (x[o]); the profile gets
  // class 'scnr' and space 'RGB ', which the report refuses as not an output profile.
  const testsupport::Bytes b = testsupport::makeProfile(
      {{"A2B0", testsupport::lutBlock(
                    true, 3, 3, 2, [](const std::vector<double>& x, unsigned o) { return x[o]; })}},
      "scnr", "RGB ");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the path is handed to the tool.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  return path;
}

// Built during static initialisation; tests that use it assert it is non-empty first, since an
// empty path would leave only the options on the command line.
const std::string CMYK = testsupport::systemProfile("ghostscript/default_cmyk.icc");

// Parses the tool's stdout as one JSON document; a parse error is a non-fatal expectation so the
// test keeps going, and the array is then empty, which the callers' size assertions catch.
QJsonArray jsonReports(const ToolRun& r) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return doc.array();
}

// Yields a default GamutSurface when the file is empty or the profile fails to load, so callers
// must check valid before using the volume.
GamutSurface surfaceOf(const std::string& path, int intent) {
  const testsupport::Bytes bytes = testsupport::readFile(path);
  csICCProfile profile;
  if (bytes.empty() || profile.setProfile(bytes.data(), bytes.size()) != 0) return GamutSurface();
  return buildGamutSurface(profile, intent);
}

// Each case names a substring expected in stdout and in stderr; an empty string matches at
// position 0, so "" means that stream is not checked.
TEST(Report, OptionsAndStatus) {
  ASSERT_FALSE(CMYK.empty());
  struct Case {
    const char* name;
    std::string args;
    int status;
    const char* outHas;
    const char* errHas;
  } cases[] = {
      {"help", "--help", 0, "Usage: gamutry-report", ""},
      {"accuracy option in the help", "--help", 0, "--accuracy", ""},
      {"no profile", "", 2, "", "no profile given"},
      {"unknown option", "-x " + CMYK, 2, "", "unknown option -x"},
      {"bad intent", "--gray-intent 3 " + CMYK, 2, "", "intent must be 0, 1 or 2"},
      {"bad hue", "--hue nan " + CMYK, 2, "", "hue must be a number"},
      {"bad correction", "--corr 1,x " + CMYK, 2, "", "correction factors must be numbers"},
      {"too many corrections", "--corr 1,1,1,1,1 " + CMYK, 2, "", "at most four"},
      {"bad format", "--format xml " + CMYK, 2, "", "format must be text or json"},
      {"missing value", "--hue", 2, "", "missing value after --hue"},
      {"text report", "--hue 30 " + CMYK, 0, "Device space: CMYK", ""},
      {"header facts in the text", CMYK, 0, "\nClass: Output (prtr)\n", ""},
      {"tag signatures in the text", CMYK, 0, "  Single table (A2B0, A2B1, A2B2): lut16", ""},
      {"missing file among good ones", CMYK + " /nonexistent/x.icc " + CMYK, 1,
       "== /nonexistent/x.icc\nRejected: Failed to open file\nFailed to open profile "
       "/nonexistent/x.icc\nx.icc: the file does not exist.\n\nGamutry opens output",
       "/nonexistent/x.icc: Failed to open profile /nonexistent/x.icc (the file does not "
       "exist)"},
      {"input class", scannerProfile(), 1, "", "Profile is not an output profile, but 'scnr'"},
      {"not a profile", "/etc/hostname", 1, "Failed to read profile /etc/hostname",
       "(it is too short to be an ICC profile"},
      {"compare without its file", "--compare", 2, "", "missing value after --compare"},
      // A refused profile to compare with fails the run before any report.
      {"refused comparison", "--compare /etc/hostname " + CMYK, 1, "",
       "gamutry-report: --compare /etc/hostname: Failed to read profile /etc/hostname (it is"},
      {"comparison not an output profile", "--gamut --compare " + scannerProfile() + " " + CMYK, 1,
       "", "Profile is not an output profile, but 'scnr'"},
  };
  // Every case is a separate process run; the trace labels any failure with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = report(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Only the first 2000 characters of stdout are printed on failure to keep long reports
    // readable.
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
  // Every refusal writes the load's log with its reason last.
  EXPECT_NE(report(scannerProfile())
                .err.find("E 'refused profile'\n" + scannerProfile() +
                          ": it is an input (scanner or camera) profile\n"),
            std::string::npos);
  // A comparison profile that cannot be read stops the run before any report, so stdout stays
  // empty for both an unreadable and a missing file.
  for (const char* refused : {"/etc/hostname", "/nonexistent/x.icc"})
    EXPECT_EQ(report(std::string("--compare ") + refused + " " + CMYK).out, "");
  // Both good profiles of the mixed run are reported in full.
  const ToolRun mixed = report(CMYK + " /nonexistent/x.icc " + CMYK);
  // "Gray separation:" heads one section per accepted profile, so counting it counts the full
  // reports.
  size_t count = 0;
  // Searching again from at + 1 moves past the match just found; searching from at would find it
  // forever.
  for (size_t at = mixed.out.find("Gray separation:"); at != std::string::npos;
       at = mixed.out.find("Gray separation:", at + 1))
    ++count;
  // Two, because both CMYK copies around the missing file are reported in full.
  EXPECT_EQ(count, 2u);
}

// The JSON form on two real press profiles, against sanity bounds and the
// shape of each section.
TEST(Report, JsonOnPressProfiles) {
  // The second press profile is optional; the loop below checks whichever profiles were given.
  std::string files = CMYK;
  const std::string argyll = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (testsupport::fileExists(argyll)) files += " " + argyll;
  // Only the first correction factor is given; the channel checks below show it lands on channel 0
  // and the remaining channels report 1.
  const ToolRun r =
      report("--format json --gray-intent 0 --map-intent 2 --hue 200 --corr 2 " + files);
  ASSERT_EQ(r.status, 0) << r.err;
  const QJsonArray reports = jsonReports(r);
  // One report per file; a single one when the optional profile is absent.
  ASSERT_GE(reports.size(), 1);
  for (const QJsonValue& v : reports) {
    const QJsonObject p = v.toObject();
    SCOPED_TRACE(p["file"].toString().toStdString());
    ASSERT_TRUE(p["accepted"].toBool());
    EXPECT_EQ(p["general"]["deviceSpace"].toString(), QStringLiteral("CMYK"));
    EXPECT_FALSE(p["general"]["proofingTables"].toArray().isEmpty());
    // The header facts of the General tab, and the signatures of each table.
    const QJsonObject g = p["general"].toObject();
    EXPECT_EQ(g["deviceClass"].toString(), QStringLiteral("Output (prtr)"));
    EXPECT_TRUE(g["version"].toString().contains(QLatin1Char('.')));
    EXPECT_TRUE(QFileInfo(g["path"].toString()).isAbsolute());
    // The reported chromaticity must follow x = X / (X + Y + Z): for X 0.9642, Y 1, Z 0.8249 the
    // sum is 2.7891 and x is 0.3457.
    const QJsonObject white = g["mediaWhitePoint"].toObject();
    EXPECT_GT(white["Y"].toDouble(), 0.5);
    EXPECT_NEAR(white["x"].toDouble(),
                white["X"].toDouble() /
                    (white["X"].toDouble() + white["Y"].toDouble() + white["Z"].toDouble()),
                1e-9);
    // Each proofing row lists its signatures starting with an A2B tag.
    for (const QJsonValue& row : g["proofingTables"].toArray())
      EXPECT_TRUE(row["signatures"].toArray().first().toString().startsWith(QLatin1String("A2B")));

    // A CMYK device has four channels, hence four tone value increase entries.
    const QJsonArray channels = p["toneValueIncrease"]["channels"].toArray();
    ASSERT_EQ(channels.size(), 4);
    EXPECT_EQ(channels[0]["correction"].toDouble(), 2.0);
    EXPECT_EQ(channels[1]["correction"].toDouble(), 1.0);
    for (const QJsonValue& c : channels) {
      const QJsonArray tvi = c["tvi"].toArray();
      // Eleven samples per channel, with exactly zero increase at the first and the last, and
      // every value a finite number.
      ASSERT_EQ(tvi.size(), 11);
      EXPECT_EQ(tvi[0].toDouble(), 0.0);
      EXPECT_EQ(tvi[10].toDouble(), 0.0);
      for (const QJsonValue& x : tvi) EXPECT_TRUE(x.isDouble() && std::isfinite(x.toDouble()));
    }

    const QJsonObject gray = p["graySeparation"].toObject();
    // The selected intent echoes --gray-intent 0, while all three intents are still computed and
    // prepared.
    EXPECT_EQ(gray["selectedIntent"].toInt(), 0);
    const QJsonArray intents = gray["intents"].toArray();
    ASSERT_EQ(intents.size(), 3);
    for (const QJsonValue& i : intents) {
      EXPECT_TRUE(i["prepared"].toBool());
      // Total ink of each intent must lie between 200 and 400, and the black maximum at most 100.
      EXPECT_GE(i["totalInk"].toDouble(), 200.0);
      EXPECT_LE(i["totalInk"].toDouble(), 400.0);
      EXPECT_LE(i["blackMax"].toDouble(), 100.0);
      EXPECT_GT(i["kStartL"].toDouble(), 0.0);
    }

    // The gamut mapping section echoes --map-intent 2 and --hue 200.
    const QJsonObject map = p["gamutMapping"].toObject();
    EXPECT_EQ(map["intent"].toInt(), 2);
    EXPECT_EQ(map["hue"].toDouble(), 200.0);
    const QJsonArray lightness = map["lightnessLines"].toArray(),
                     chroma = map["chromaLines"].toArray();
    // Eleven lightness lines of 65 points and thirteen chroma lines, the last one at chroma 120
    // with 55 points.
    ASSERT_EQ(lightness.size(), 11);
    ASSERT_EQ(chroma.size(), 13);
    EXPECT_EQ(lightness[0]["points"].toArray().size(), 65);
    EXPECT_EQ(chroma[12]["points"].toArray().size(), 55);
    EXPECT_EQ(chroma[12]["chroma"].toDouble(), 120.0);
    // Without --gamut the report has no gamut key at all.
    EXPECT_FALSE(p.contains("gamut"));  // only when asked for
  }
}

// --accuracy: the Accuracy tab's figures, as the analysis computes them, in
// both forms; without the option the JSON has no accuracy object.
TEST(Report, AccuracyFigures) {
  ASSERT_FALSE(CMYK.empty());
  const std::string rgb = std::string(GAMUTRY_SAMPLES_DIR) + "/printer-rgb.icc";
  const ToolRun plain = report("--format json " + CMYK);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Searching the raw text rather than the parsed objects checks that the key appears nowhere in
  // the output.
  EXPECT_EQ(plain.out.find("\"accuracy\""), std::string::npos);

  const ToolRun r = report("--format json --accuracy " + CMYK + " " + rgb);
  ASSERT_EQ(r.status, 0) << r.err;
  // Parsed without the error check; the size assertion below catches output that is not a
  // two-element array.
  const QJsonArray reports = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
  ASSERT_EQ(reports.size(), 2);
  for (const QJsonValue& v : reports) {
    const std::string file = v["file"].toString().toStdString();
    SCOPED_TRACE(file);
    csICCProfile profile;
    ASSERT_EQ(
        profile.setProfile(testsupport::readFile(file).data(), testsupport::readFile(file).size()),
        0);
    // The device kind derives from the header's colour space and supplies the channel count and
    // whether there is a black channel.
    const DeviceKind* device = DeviceKind::forSpace(profile.header().colorSpace());
    ASSERT_NE(device, nullptr);
    AccuracyAnalysis expected;
    // The accuracy figures are computed here with the same function the tool uses, so the
    // comparisons below can demand exact equality.
    ASSERT_TRUE(computeAccuracy(&profile, *device, &expected));

    const QJsonArray intents = v["accuracy"]["intents"].toArray();
    ASSERT_EQ(size_t(intents.size()), expected.intents.size());
    for (qsizetype i = 0; i < intents.size(); ++i) {
      const QJsonObject o = intents[i].toObject();
      const IntentAccuracy& e = expected.intents[size_t(i)];
      EXPECT_EQ(o["intent"].toInt(), e.intent);
      EXPECT_EQ(o["samples"].toDouble(), double(e.samples));
      // Exact double equality holds only if the tool writes its numbers without losing precision
      // and the computation gives the same result in both processes.
      EXPECT_EQ(o["mean"].toDouble(), e.mean);
      EXPECT_EQ(o["median"].toDouble(), e.median);
      EXPECT_EQ(o["p95"].toDouble(), e.p95);
      EXPECT_EQ(o["max"].toDouble(), e.max);
      // An ink limit is reported only for devices with a black channel, e.g. present for CMYK and
      // absent for RGB.
      EXPECT_EQ(o.contains("inkLimit"), device->hasBlack);
      const QJsonArray worst = o["worst"].toArray();
      // Each intent lists its ten worst samples; each holds the device values in and back, with
      // one entry per channel, and the Lab values in and back, with three entries each.
      ASSERT_EQ(worst.size(), 10);
      for (qsizetype k = 0; k < worst.size(); ++k) {
        const AccuracySample& w = e.worst[size_t(k)];
        EXPECT_EQ(worst[k]["dE"].toDouble(), w.dE);
        ASSERT_EQ(worst[k]["device"].toArray().size(), device->channels);
        ASSERT_EQ(worst[k]["deviceBack"].toArray().size(), device->channels);
        ASSERT_EQ(worst[k]["lab"].toArray().size(), 3);
        ASSERT_EQ(worst[k]["labBack"].toArray().size(), 3);
        EXPECT_EQ(worst[k]["device"][0].toDouble(), w.device[0]);
        EXPECT_EQ(worst[k]["labBack"][2].toDouble(), w.labBack[2]);
      }
      const QJsonArray gray = o["grayBalance"].toArray();
      // Gray balance has 250 entries per intent; entry 249 starts at 100 and entry 125's second
      // value must equal the computed gray chroma.
      ASSERT_EQ(gray.size(), 250);
      EXPECT_EQ(gray[249][0].toDouble(), 100.0);
      EXPECT_EQ(gray[125][1].toDouble(), e.grayChroma[125]);
    }
  }

  // The text form of the same analysis is checked for its headings and phrases, not its numbers.
  const ToolRun text = report("--accuracy " + CMYK);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Accuracy (CIEDE2000"), std::string::npos);
  // The sample count of intent 1 is fixed for this CMYK profile, so a change in sampling shows up
  // here.
  EXPECT_NE(text.out.find("1 Relative colorimetric: 13926 samples (total ink up to "),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(", 95th percentile "), std::string::npos);
  EXPECT_NE(text.out.find("gray balance: C*ab up to "), std::string::npos);
}

// --gamut and --compare: the figures of the gamut computations on the same
// files, in the map intent; a profile compared with itself covers 100 %;
// the text form prints the same figures.
TEST(Report, GamutFigures) {
  // Both profiles load here in the map intent 0 that the runs below request, so the figures can be
  // compared.
  const std::string other = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  ASSERT_FALSE(CMYK.empty());
  if (!testsupport::fileExists(other)) GTEST_SKIP() << "no ArgyllCMS profile";
  const GamutSurface mine = surfaceOf(CMYK, 0), theirs = surfaceOf(other, 0);
  ASSERT_TRUE(mine.valid && theirs.valid);
  // The expected comparison uses the same thread count helper as the tool.
  const GamutComparison expected = compareGamuts(mine, theirs, comparisonThreads());

  const ToolRun alone = report("--format json --gamut --map-intent 0 " + CMYK);
  ASSERT_EQ(alone.status, 0) << alone.err;
  const QJsonObject g = jsonReports(alone)[0].toObject()["gamut"].toObject();
  EXPECT_EQ(g["intent"].toInt(), 0);
  // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, unlike the exact checks
  // of the accuracy test.
  EXPECT_DOUBLE_EQ(g["volume"].toDouble(), mine.volume);
  // A gamut run without --compare has no compare object.
  EXPECT_FALSE(g.contains("compare"));

  // No --gamut here: --compare alone produces the gamut section, since its compare object is read
  // below. The second file is the comparison profile itself, so its report compares a gamut with
  // itself.
  const ToolRun both =
      report("--format json --map-intent 0 --compare " + other + " " + CMYK + " " + other);
  ASSERT_EQ(both.status, 0) << both.err;
  const QJsonArray reports = jsonReports(both);
  ASSERT_EQ(reports.size(), 2);
  const QJsonObject c = reports[0].toObject()["gamut"].toObject()["compare"].toObject();
  EXPECT_EQ(c["file"].toString().toStdString(), other);
  EXPECT_DOUBLE_EQ(c["volume"].toDouble(), theirs.volume);
  // The intersection tolerance is relative (1e-9 of its size) because volumes are large, while the
  // percentages use an absolute 1e-9.
  EXPECT_NEAR(c["intersection"].toDouble(), expected.intersection, 1e-9 * expected.intersection);
  EXPECT_NEAR(c["coveredByOther"].toDouble(), expected.coveredByOther, 1e-9);
  EXPECT_NEAR(c["coversOther"].toDouble(), expected.coversOther, 1e-9);
  const QJsonObject self = reports[1].toObject()["gamut"].toObject()["compare"].toObject();
  // A gamut compared with itself covers and is covered 100 %, and its intersection equals its own
  // volume.
  EXPECT_NEAR(self["coveredByOther"].toDouble(), 100, 1e-9);
  EXPECT_NEAR(self["coversOther"].toDouble(), 100, 1e-9);
  EXPECT_NEAR(self["intersection"].toDouble(), theirs.volume, 1e-9 * theirs.volume);

  const ToolRun text = report("--map-intent 0 --compare " + other + " " + CMYK);
  ASSERT_EQ(text.status, 0) << text.err;
  // The text line rounds volumes to whole units and percentages to one decimal, e.g. a volume of
  // 123456.7 prints as 123457.
  const QString line = QStringLiteral(
                           "Gamut, intent 0: volume %1 cubic CIELAB units\n"
                           "  compared with %2: its volume %3, intersection %4, "
                           "covered by the other %5 %, covers the other %6 %\n")
                           .arg(QString::number(mine.volume, 'f', 0), QString::fromStdString(other),
                                QString::number(theirs.volume, 'f', 0),
                                QString::number(expected.intersection, 'f', 0),
                                QString::number(expected.coveredByOther, 'f', 1),
                                QString::number(expected.coversOther, 'f', 1));
  // On failure only the end of stdout is shown, where the gamut line of the last report sits.
  EXPECT_NE(text.out.find(line.toStdString()), std::string::npos)
      << text.out.substr(text.out.size() - 400);
}

// Every packaged profile in one run: the output and display profiles are
// reported with their connection space, table types and every tab's
// figures (a gray device's gamut as the segment of the neutral axis it
// covers); the others are refused with the window's messages.
TEST(Report, EveryPackagedProfile) {
  // All packaged profiles go into one run; the test skips when none are found.
  const std::vector<std::string> paths = testsupport::allSystemProfiles();
  if (paths.empty()) GTEST_SKIP() << "no packaged profiles";
  std::string files;
  for (const std::string& p : paths) files += " " + p;
  const ToolRun r = report("--format json --gamut --accuracy" + files);
  // Status 1 because at least some packaged profiles are refused, while the others are still
  // reported.
  EXPECT_EQ(r.status, 1);  // some are refused
  const QJsonArray reports = jsonReports(r);
  // Refused profiles still get an entry, so there is one report per path given.
  ASSERT_EQ(size_t(reports.size()), paths.size());
  int accepted = 0;
  std::vector<std::string> refused;
  for (const QJsonValue& v : reports) {
    const QJsonObject o = v.toObject();
    const std::string file = o["file"].toString().toStdString();
    SCOPED_TRACE(file);
    if (!o["accepted"].toBool()) {
      // Refusals are collected as "basename: message" for the exact list checked at the end.
      refused.push_back(file.substr(file.rfind('/') + 1) + ": " +
                        o["message"].toString().toStdString());
      EXPECT_FALSE(o["reason"].toString().isEmpty());
      // The detail of a refusal starts with the file's basename and a colon.
      EXPECT_TRUE(o["detail"].toString().startsWith(
          QString::fromStdString(file.substr(file.rfind('/') + 1)) + QStringLiteral(": ")));
      continue;
    }
    ++accepted;
    const QJsonObject g = o["general"].toObject();
    const QString pcs = g["connectionSpace"].toString();
    EXPECT_TRUE(pcs == QLatin1String("Lab") || pcs == QLatin1String("XYZ"));
    // Accepted profiles need at least one proofing and one separation table, each with a type.
    for (const char* block : {"proofingTables", "separationTables"}) {
      const QJsonArray rows = g[block].toArray();
      ASSERT_FALSE(rows.isEmpty()) << block;
      for (const QJsonValue& row : rows) EXPECT_FALSE(row["type"].toString().isEmpty());
    }
    const bool gray = g["deviceSpace"].toString() == QLatin1String("Gray");
    const QJsonArray channels = o["toneValueIncrease"].toObject()["channels"].toArray();
    // One channel for Gray, four for CMYK and three for every other device space.
    EXPECT_EQ(channels.size(), gray                                                   ? 1
                               : g["deviceSpace"].toString() == QLatin1String("CMYK") ? 4
                                                                                      : 3);
    for (const QJsonValue& c : channels) EXPECT_TRUE(c["drawn"].toBool());
    for (const QJsonValue& i : o["graySeparation"].toObject()["intents"].toArray())
      EXPECT_TRUE(i["prepared"].toBool());
    const QJsonObject gamut = o["gamut"].toObject();
    // A gray device has no gamut volume; its gamut is the neutral axis segment, given as two
    // values, lower first.
    if (gray) {
      EXPECT_TRUE(gamut["volume"].isNull());
      const QJsonArray axis = gamut["neutralAxis"].toArray();
      ASSERT_EQ(axis.size(), 2);
      EXPECT_LT(axis[0].toDouble(), axis[1].toDouble());
    } else {
      // A colour device reports a volume above 1000 and no neutral axis.
      EXPECT_GT(gamut["volume"].toDouble(), 1000.0);
      EXPECT_FALSE(gamut.contains("neutralAxis"));
    }
    EXPECT_FALSE(o["accuracy"].toObject()["intents"].toArray().isEmpty());
  }
  // The exact refusal list is checked only for the set of 53 profiles it was written for: 46
  // accepted and 7 refused, in path order.
  if (paths.size() == 53) {
    EXPECT_EQ(accepted, 46);
    const std::vector<std::string> expected = {
        "CineLogCurve.icc: Profile is not an output profile, but 'abst'",
        "ITULab.icc: Profile is not an output profile, but 'spac'",
        "LCMSLABI.ICM: Profile is not a CMYK, CMY, or RGB output profile, but 'Lab '",
        "LCMSXYZI.ICM: Profile is not a CMYK, CMY, or RGB output profile, but 'XYZ '",
        "Crayons.icc: Profile is not an output profile, but 'nmcl'",
        "x11-colors.icc: Profile is not an output profile, but 'nmcl'",
        "lab.icc: Profile is not an output profile, but 'spac'"};
    EXPECT_EQ(refused, expected);
  }
}

// The text form names the connection space, the kind of each table and
// what a gray device or inverted tone curves have instead of figures.
TEST(Report, TextOfDisplayAndGrayProfiles) {
  // The display profile is optional, so the test skips when it is missing; the gray sample comes
  // with the tests.
  const std::string srgb = testsupport::systemProfile("colord/sRGB.icc");
  const std::string gray = std::string(GAMUTRY_SAMPLES_DIR) + "/press-gray-v4.icc";
  if (srgb.empty()) GTEST_SKIP() << "colord profiles not installed";
  const ToolRun r = report("--gamut " + srgb + " " + gray);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each expected fragment includes its newlines, so it also checks the line breaks and the order
  // of neighbouring lines.
  for (const char* line :
       {"Connection space: XYZ\n", "Class: Display (mntr)\n",
        "Proofing tables:\n  All intents: Matrix/TRC\n"
        "Separation tables:\n  All intents: Matrix/TRC, inverted\n",
        "1 Relative colorimetric (selected): inverted tone curves, no table for total ink\n",
        "Device space: Gray\nConnection space: Lab\n",
        "Proofing tables:\n  Single table (A2B0, A2B1, A2B2): lutAtoB, CLUT (33) 16 bit\n",
        "1 Relative colorimetric (selected): total ink 100.0%\n",
        "Gamut, intent 1: no volume, a gray device's colours lie on the neutral axis, from L* "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // The engine log goes to stderr only when something fails, so a clean run leaves it empty.
  EXPECT_EQ(r.err, "");  // nothing failed, so no engine log
}

// Each device in its own terms: channel names, total ink only where device
// values are ink; a proofing-only profile is accepted with the separating
// sections marked absent and the rest of the report as for any profile.
TEST(Report, DeviceNamesAndProofingOnlyProfiles) {
  const std::string samples = std::string(GAMUTRY_SAMPLES_DIR) + "/";
  // Channel names expected for each sample and whether its device values count as ink.
  const struct {
    const char* file;
    QStringList channels;
    bool totalInk;
  } cases[] = {{"press-cmyk.icc", {"Cyan", "Magenta", "Yellow", "Black"}, true},
               {"printer-rgb.icc", {"Red", "Green", "Blue"}, false},
               {"display-rgb.icc", {"Red", "Green", "Blue"}, false},
               {"press-gray-v4.icc", {"Gray"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun r = report("--format json " + samples + c.file);
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject o = jsonReports(r)[0].toObject();
    QStringList names;
    for (const QJsonValue& ch : o["toneValueIncrease"]["channels"].toArray())
      names << ch["name"].toString();
    EXPECT_EQ(names, c.channels);
    for (const QJsonValue& i : o["graySeparation"]["intents"].toArray()) {
      // The totalInk key is always present: a number for ink devices and null for others.
      ASSERT_TRUE(i.toObject().contains("totalInk"));
      EXPECT_EQ(i["totalInk"].isDouble(), c.totalInk);
      EXPECT_EQ(i["totalInk"].isNull(), !c.totalInk);
    }
  }
  // The text form names RGB channels and explains the missing total ink, and never uses CMYK
  // names.
  const ToolRun rgbText = report(samples + "printer-rgb.icc");
  EXPECT_NE(rgbText.out.find("  Red  "), std::string::npos);
  EXPECT_NE(rgbText.out.find("no total ink (device values are not ink)"), std::string::npos);
  EXPECT_EQ(rgbText.out.find("Cyan"), std::string::npos);

  // This sample has proofing tables but no separation (B2A) tables, and is still accepted.
  const std::string proof = samples + "proof-cmyk.icc";
  const ToolRun json = report("--format json --accuracy --gamut " + proof);
  ASSERT_EQ(json.status, 0) << json.err;
  const QJsonObject o = jsonReports(json)[0].toObject();
  EXPECT_TRUE(o["accepted"].toBool());
  EXPECT_TRUE(o["general"]["separationTables"].toArray().isEmpty());
  EXPECT_FALSE(o["general"]["proofingTables"].toArray().isEmpty());
  const QJsonArray channels = o["toneValueIncrease"]["channels"].toArray();
  ASSERT_EQ(channels.size(), 4);
  // Tone value increase is still drawn for every channel, from the proofing side.
  for (const QJsonValue& ch : channels) EXPECT_TRUE(ch["drawn"].toBool());
  // Every section that needs separation tables is marked absent with the same reason.
  for (const char* section : {"graySeparation", "gamutMapping", "accuracy"}) {
    SCOPED_TRACE(section);
    const QJsonObject s = o[section].toObject();
    EXPECT_TRUE(s["absent"].toBool());
    EXPECT_EQ(s["reason"].toString(), QStringLiteral("no separation (B2A) tables"));
  }
  // The gamut volume can still be measured because it needs only the A2B table.
  EXPECT_GT(o["gamut"]["volume"].toDouble(), 1000.0);  // measured on the A2B table

  const ToolRun text = report("--accuracy " + proof);
  ASSERT_EQ(text.status, 0) << text.err;
  // The text form prints "(none)" and the same absent reason under each section heading.
  for (const char* line : {"Separation tables:\n  (none)\n",
                           "Gray separation:\n  absent: no separation (B2A) tables\n",
                           "Gamut mapping:\n  absent: no separation (B2A) tables\n",
                           "separated and proofed again):\n  absent: no separation (B2A) tables\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  EXPECT_EQ(text.err, "");
}

// --tags: the tag list of the inventory, in both forms; every key the report
// promises on a profile with every kind of tag and a refused one; a profile
// the window rejects is still listed when the engine reads it.
TEST(Report, TagList) {
  ASSERT_FALSE(CMYK.empty());
  // The sample is written fresh on each run from a profile holding every kind of tag.
  const std::string sample = std::string(GAMUTRY_TEST_DATA_DIR) + "/report-every-tag.icc";
  const Bytes bytes = testsupport::everyKindProfile(true);
  std::ofstream(sample, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Without --tags the JSON has no tags key.
  EXPECT_EQ(report("--format json " + CMYK).out.find("\"tags\""), std::string::npos);

  const ToolRun r = report("--format json --tags " + CMYK + " " + sample);
  ASSERT_EQ(r.status, 0) << r.err;
  const QJsonArray reports = jsonReports(r);
  ASSERT_EQ(reports.size(), 2);
  for (const QJsonValue& v : reports) {
    const std::string file = v["file"].toString().toStdString();
    SCOPED_TRACE(file);
    TagInventory expected;
    // The expected list comes from the tag inventory reading the same file, so count, order and
    // fields must match entry by entry.
    ASSERT_TRUE(expected.readFile(file));
    const QJsonArray tags = v["tags"].toArray();
    ASSERT_EQ(size_t(tags.size()), expected.entries().size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
      const TagEntry& e = expected.entries()[size_t(i)];
      const QJsonObject o = tags[i].toObject();
      EXPECT_EQ(o["signature"].toString().toStdString(), SigText(e.signature).text);
      EXPECT_EQ(o["type"].toString().toStdString(), SigText(e.type).text);
      EXPECT_EQ(o["offset"].toDouble(), e.offset);
      EXPECT_EQ(o["size"].toDouble(), e.size);
      QStringList shared;
      for (const QJsonValue& s : o["sharedWith"].toArray()) shared << s.toString();
      ASSERT_EQ(size_t(shared.size()), e.sharedWith.size());
      // sharedWith holds indices into the entries; the report gives the signatures those indices
      // point to.
      for (size_t k = 0; k < e.sharedWith.size(); ++k)
        EXPECT_EQ(shared[qsizetype(k)].toStdString(),
                  SigText(expected.entries()[size_t(e.sharedWith[k].index)].signature).text);
      // A reason is present exactly when the inventory refused the tag.
      EXPECT_EQ(o.contains("reason"), e.refused);
      if (e.refused) {
        EXPECT_EQ(o["reason"].toString().toStdString(), e.reason);
      }
    }
  }
  // Shared blocks of the press profile.
  const QJsonArray press = reports[0]["tags"].toArray();
  // The press profile's fourth tag is A2B0, whose data block A2B1 and A2B2 also use.
  EXPECT_EQ(press[3]["signature"].toString(), QStringLiteral("A2B0"));
  EXPECT_EQ(press[3]["sharedWith"].toArray(), (QJsonArray{"A2B1", "A2B2"}));

  std::map<QString, QJsonValue> tags;
  for (const QJsonValue& t : reports[1]["tags"].toArray()) tags[t["signature"].toString()] = t;
  // at() throws when a signature is missing, and the test reports that exception as a failure.
  auto tag = [&tags](const char* sig) { return tags.at(QString::fromLatin1(sig)); };
  EXPECT_EQ(tag("desc")["text"].toString(), QStringLiteral("Sample \u2713"));
  EXPECT_EQ(tag("desc")["ascii"].toString(), QStringLiteral("Sample display"));
  EXPECT_EQ(tag("desc")["scriptCode"]["text"].toString(), QStringLiteral("Sample"));
  const QJsonArray records = tag("cprt")["records"].toArray();
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(records[1].toObject(), (QJsonObject{{"language", "de"},
                                                {"country", "DE"},
                                                {"text", "Kein Urheberrecht, frei verwendbar"}}));
  EXPECT_EQ(tag("cprt")["text"].toString(), QStringLiteral("No copyright, use freely"));
  // Tolerances of 1e-4 accept the rounding of the stored fixed-point values.
  EXPECT_NEAR(tag("wtpt")["xyz"][0][2].toDouble(), 0.8249, 1e-4);
  EXPECT_NEAR(tag("wtpt")["xy"][0][0].toDouble(), 0.3457, 1e-4);
  const QJsonValue para = tag("rTRC")["curve"];
  EXPECT_EQ(para["kind"].toString(), QStringLiteral("parametric"));
  EXPECT_EQ(para["function"].toInt(), 3);
  EXPECT_NEAR(para["parameters"]["g"].toDouble(), 2.4, 1e-4);
  ASSERT_EQ(para["samples"].toArray().size(), 11);
  // The sampled curve is checked only to three decimals, looser than the parameter check above.
  EXPECT_NEAR(para["samples"][5].toDouble(), 0.214, 1e-3);
  // 1/256 is one step of the 8.8 fixed-point encoding used for a single-gamma curve.
  EXPECT_NEAR(tag("gTRC")["curve"]["gamma"].toDouble(), 2.2, 1.0 / 256);
  EXPECT_EQ(tag("bTRC")["curve"]["entries"].toInt(), 16);
  const QJsonObject lut16 = tag("A2B0")["lut"].toObject();
  EXPECT_EQ(lut16["gridPoints"].toArray(), (QJsonArray{9, 9, 9}));
  EXPECT_EQ(lut16["precision"].toInt(), 2);
  // 2187 CLUT values are 9 × 9 × 9 grid points times 3 outputs.
  EXPECT_EQ(lut16["clutValues"].toInt(), 2187);
  EXPECT_EQ(lut16["inputEntries"].toInt(), 256);
  EXPECT_EQ(lut16["matrix"].toArray().size(), 9);
  const QJsonValue mba = tag("B2A1")["lut"];
  // The mBA element order is B, CLUT, A, and there is no inputEntries key, which only lut16 tables
  // have.
  EXPECT_EQ(mba["elements"].toArray(), (QJsonArray{"B", "CLUT", "A"}));
  EXPECT_EQ(mba["curves"]["B"].toArray().size(), 3);
  EXPECT_EQ(mba["curves"]["B"][0]["entries"].toInt(), 256);
  EXPECT_FALSE(mba.toObject().contains("inputEntries"));
  EXPECT_EQ(tag("pseq")["sequence"][0]["manufacturer"].toString(), QStringLiteral("QVRN"));
  EXPECT_EQ(tag("pseq")["sequence"][1]["modelDescription"].toString(), QStringLiteral("Press two"));
  EXPECT_EQ(tag("psid")["sequenceIds"][1]["description"].toString(),
            QStringLiteral("Second profile"));
  EXPECT_EQ(tag("Dnot")["text"].toString(), QStringLiteral("Made for the tag list tests"));
  // keys() returns names sorted, so this checks that a chad tag has only the common fields and a
  // summary.
  EXPECT_EQ(tag("chad").toObject().keys(),
            (QStringList{"offset", "sharedWith", "signature", "size", "summary", "type"}));
  // The corrupt kTRC tag carries a reason naming it and no curve.
  EXPECT_TRUE(tag("kTRC")["reason"].toString().contains(QStringLiteral("curve tag 'kTRC'")));
  EXPECT_FALSE(tag("kTRC").toObject().contains("curve"));

  const ToolRun text = report("--tags " + sample);
  ASSERT_EQ(text.status, 0) << text.err;
  // All 18 tags of the sample are listed in the text form, including the refused one.
  EXPECT_NE(text.out.find("Tags (18):\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  gTRC curv "), std::string::npos);
  EXPECT_NE(text.out.find(" gamma 2.20\n"), std::string::npos);
  EXPECT_NE(text.out.find("  kTRC curv "), std::string::npos);
  EXPECT_NE(text.out.find(" refused: corrupt tag data: curve tag 'kTRC'"), std::string::npos)
      << text.out;

  // Rejected by the window but read by the engine: listed; unreadable: not.
  const QJsonArray rejected =
      jsonReports(report("--format json --tags " + scannerProfile() + " /etc/hostname"));
  ASSERT_EQ(rejected.size(), 2);
  EXPECT_FALSE(rejected[0]["accepted"].toBool());
  EXPECT_EQ(rejected[0]["tags"][0]["signature"].toString(), QStringLiteral("A2B0"));
  EXPECT_FALSE(rejected[1].toObject().contains("tags"));
}

}  // namespace
