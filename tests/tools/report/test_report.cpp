#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/wait.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "csICCProfile.h"

#include "GamutComparison.h"
#include "GamutSurface.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "ToolRun.h"

namespace {

using testsupport::ToolRun;

ToolRun report(const std::string& args) {
  return testsupport::runTool(std::string(REPORT_EXE) + " " + args);
}

// A scanner (input class) profile: one the window refuses.
std::string scannerProfile() {
  const std::string path = std::string(GAMUTRY_TEST_DATA_DIR) + "/report-scanner.icc";
  const testsupport::Bytes b = testsupport::makeProfile(
      {{"A2B0", testsupport::lutBlock(
                    true, 3, 3, 2, [](const std::vector<double>& x, unsigned o) { return x[o]; })}},
      "scnr", "RGB ");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  return path;
}

const std::string CMYK = testsupport::systemProfile("ghostscript/default_cmyk.icc");

QJsonArray jsonReports(const ToolRun& r) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return doc.array();
}

GamutSurface surfaceOf(const std::string& path, int intent) {
  const testsupport::Bytes bytes = testsupport::readFile(path);
  csICCProfile profile;
  if (bytes.empty() || profile.setProfile(bytes.data(), bytes.size()) != 0) return GamutSurface();
  return buildGamutSurface(profile, intent);
}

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
      {"no profile", "", 2, "", "no profile given"},
      {"unknown option", "-x " + CMYK, 2, "", "unknown option -x"},
      {"bad intent", "--gray-intent 3 " + CMYK, 2, "", "intent must be 0, 1 or 2"},
      {"bad hue", "--hue nan " + CMYK, 2, "", "hue must be a number"},
      {"bad correction", "--corr 1,x " + CMYK, 2, "", "correction factors must be numbers"},
      {"too many corrections", "--corr 1,1,1,1,1 " + CMYK, 2, "", "at most four"},
      {"bad format", "--format xml " + CMYK, 2, "", "format must be text or json"},
      {"missing value", "--hue", 2, "", "missing value after --hue"},
      {"text report", "--hue 30 " + CMYK, 0, "Device space: CMYK", ""},
      {"missing file among good ones", CMYK + " /nonexistent/x.icc " + CMYK, 1,
       "== /nonexistent/x.icc\nRejected: Failed to open file\nFailed to open profile "
       "/nonexistent/x.icc",
       "/nonexistent/x.icc: Failed to open profile /nonexistent/x.icc"},
      {"input class", scannerProfile(), 1, "", "Profile is not an output profile, but 'scnr'"},
      {"not a profile", "/etc/hostname", 1, "Failed to read profile /etc/hostname", ""},
      {"compare without its file", "--compare", 2, "", "missing value after --compare"},
      // A refused profile to compare with fails the run before any report.
      {"refused comparison", "--compare /etc/hostname " + CMYK, 1, "",
       "gamutry-report: --compare /etc/hostname: Failed to read profile /etc/hostname"},
      {"comparison not an output profile", "--gamut --compare " + scannerProfile() + " " + CMYK, 1,
       "", "Profile is not an output profile, but 'scnr'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = report(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
  for (const char* refused : {"/etc/hostname", "/nonexistent/x.icc"})
    EXPECT_EQ(report(std::string("--compare ") + refused + " " + CMYK).out, "");
  // Both good profiles of the mixed run are reported in full.
  const ToolRun mixed = report(CMYK + " /nonexistent/x.icc " + CMYK);
  size_t count = 0;
  for (size_t at = mixed.out.find("Gray separation:"); at != std::string::npos;
       at = mixed.out.find("Gray separation:", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
}

// The JSON form on two real press profiles, against sanity bounds and the
// shape of each section.
TEST(Report, JsonOnPressProfiles) {
  std::string files = CMYK;
  const std::string argyll = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  if (testsupport::fileExists(argyll)) files += " " + argyll;
  const ToolRun r =
      report("--format json --gray-intent 0 --map-intent 2 --hue 200 --corr 2 " + files);
  ASSERT_EQ(r.status, 0) << r.err;
  const QJsonArray reports = jsonReports(r);
  ASSERT_GE(reports.size(), 1);
  for (const QJsonValue& v : reports) {
    const QJsonObject p = v.toObject();
    SCOPED_TRACE(p["file"].toString().toStdString());
    ASSERT_TRUE(p["accepted"].toBool());
    EXPECT_EQ(p["general"]["deviceSpace"].toString(), QStringLiteral("CMYK"));
    EXPECT_FALSE(p["general"]["proofingTables"].toArray().isEmpty());

    const QJsonArray channels = p["toneValueIncrease"]["channels"].toArray();
    ASSERT_EQ(channels.size(), 4);
    EXPECT_EQ(channels[0]["correction"].toDouble(), 2.0);
    EXPECT_EQ(channels[1]["correction"].toDouble(), 1.0);
    for (const QJsonValue& c : channels) {
      const QJsonArray tvi = c["tvi"].toArray();
      ASSERT_EQ(tvi.size(), 11);
      EXPECT_EQ(tvi[0].toDouble(), 0.0);
      EXPECT_EQ(tvi[10].toDouble(), 0.0);
      for (const QJsonValue& x : tvi) EXPECT_TRUE(x.isDouble() && std::isfinite(x.toDouble()));
    }

    const QJsonObject gray = p["graySeparation"].toObject();
    EXPECT_EQ(gray["selectedIntent"].toInt(), 0);
    const QJsonArray intents = gray["intents"].toArray();
    ASSERT_EQ(intents.size(), 3);
    for (const QJsonValue& i : intents) {
      EXPECT_TRUE(i["prepared"].toBool());
      EXPECT_GE(i["totalInk"].toDouble(), 200.0);
      EXPECT_LE(i["totalInk"].toDouble(), 400.0);
      EXPECT_LE(i["blackMax"].toDouble(), 100.0);
      EXPECT_GT(i["kStartL"].toDouble(), 0.0);
    }

    const QJsonObject map = p["gamutMapping"].toObject();
    EXPECT_EQ(map["intent"].toInt(), 2);
    EXPECT_EQ(map["hue"].toDouble(), 200.0);
    const QJsonArray lightness = map["lightnessLines"].toArray(),
                     chroma = map["chromaLines"].toArray();
    ASSERT_EQ(lightness.size(), 11);
    ASSERT_EQ(chroma.size(), 13);
    EXPECT_EQ(lightness[0]["points"].toArray().size(), 65);
    EXPECT_EQ(chroma[12]["points"].toArray().size(), 55);
    EXPECT_EQ(chroma[12]["chroma"].toDouble(), 120.0);
    EXPECT_FALSE(p.contains("gamut"));  // only when asked for
  }
}

// --gamut and --compare: the figures of the gamut computations on the same
// files, in the map intent; a profile compared with itself covers 100 %;
// the text form prints the same figures.
TEST(Report, GamutFigures) {
  const std::string other = std::string(GAMUTRY_TEST_DATA_DIR) + "/argyll-cmyk.icc";
  ASSERT_FALSE(CMYK.empty());
  if (!testsupport::fileExists(other)) GTEST_SKIP() << "no ArgyllCMS profile";
  const GamutSurface mine = surfaceOf(CMYK, 0), theirs = surfaceOf(other, 0);
  ASSERT_TRUE(mine.valid && theirs.valid);
  const GamutComparison expected = compareGamuts(mine, theirs, comparisonThreads());

  const ToolRun alone = report("--format json --gamut --map-intent 0 " + CMYK);
  ASSERT_EQ(alone.status, 0) << alone.err;
  const QJsonObject g = jsonReports(alone)[0].toObject()["gamut"].toObject();
  EXPECT_EQ(g["intent"].toInt(), 0);
  EXPECT_DOUBLE_EQ(g["volume"].toDouble(), mine.volume);
  EXPECT_FALSE(g.contains("compare"));

  const ToolRun both =
      report("--format json --map-intent 0 --compare " + other + " " + CMYK + " " + other);
  ASSERT_EQ(both.status, 0) << both.err;
  const QJsonArray reports = jsonReports(both);
  ASSERT_EQ(reports.size(), 2);
  const QJsonObject c = reports[0].toObject()["gamut"].toObject()["compare"].toObject();
  EXPECT_EQ(c["file"].toString().toStdString(), other);
  EXPECT_DOUBLE_EQ(c["volume"].toDouble(), theirs.volume);
  EXPECT_NEAR(c["intersection"].toDouble(), expected.intersection, 1e-9 * expected.intersection);
  EXPECT_NEAR(c["coveredByOther"].toDouble(), expected.coveredByOther, 1e-9);
  EXPECT_NEAR(c["coversOther"].toDouble(), expected.coversOther, 1e-9);
  const QJsonObject self = reports[1].toObject()["gamut"].toObject()["compare"].toObject();
  EXPECT_NEAR(self["coveredByOther"].toDouble(), 100, 1e-9);
  EXPECT_NEAR(self["coversOther"].toDouble(), 100, 1e-9);
  EXPECT_NEAR(self["intersection"].toDouble(), theirs.volume, 1e-9 * theirs.volume);

  const ToolRun text = report("--map-intent 0 --compare " + other + " " + CMYK);
  ASSERT_EQ(text.status, 0) << text.err;
  const QString line = QStringLiteral(
                           "Gamut, intent 0: volume %1 cubic CIELAB units\n"
                           "  compared with %2: its volume %3, intersection %4, "
                           "covered by the other %5 %, covers the other %6 %\n")
                           .arg(QString::number(mine.volume, 'f', 0), QString::fromStdString(other),
                                QString::number(theirs.volume, 'f', 0),
                                QString::number(expected.intersection, 'f', 0),
                                QString::number(expected.coveredByOther, 'f', 1),
                                QString::number(expected.coversOther, 'f', 1));
  EXPECT_NE(text.out.find(line.toStdString()), std::string::npos)
      << text.out.substr(text.out.size() - 400);
}

}  // namespace
