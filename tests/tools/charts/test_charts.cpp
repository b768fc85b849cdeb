// gamutry-charts as a user runs it: every chart of two sample profiles
// written as PNG and SVG under the names the usage gives, the files listed on
// standard output; a refused profile's message and exit status 1 while the
// others are still drawn; usage errors with status 2.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QXmlStreamReader>

#include "ToolRun.h"

namespace {

using testsupport::runTool;

const std::string SAMPLES = GAMUTRY_SAMPLES_DIR "/";

// A folder of this process's own under the test data.
QString freshDir(const char* name) {
  // The process id keeps parallel test processes apart; only leftovers from an earlier run are
  // removed here, the folder itself is not created, so a run that writes nothing leaves no folder.
  const QString path = QStringLiteral(GAMUTRY_TEST_DATA_DIR "/charts-%1-%2")
                           .arg(QLatin1String(name))
                           .arg(::getpid());
  QDir(path).removeRecursively();
  return path;
}

QSet<QString> filesIn(const QString& dir) {
  const QStringList list = QDir(dir).entryList(QDir::Files);
  return QSet<QString>(list.begin(), list.end());
}

// Each output line is cut to its file name, so the comparison with the folder's contents holds
// whether the tool prints bare names or full paths; blank lines are skipped.
QSet<QString> listed(const std::string& out) {
  QSet<QString> names;
  for (const QString& line :
       QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    names.insert(QFileInfo(line).fileName());
  return names;
}

// The drawing's title, empty when the file is not well-formed XML.
QString svgTitle(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QXmlStreamReader xml(&f);
  QString title;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title"))
      title = xml.readElementText();
  // A file whose title was read but whose XML breaks further on still counts as untitled.
  return xml.hasError() ? QString() : title;
}

// Six charts per profile, each expected as both PNG and SVG.
const char* const CHARTS[] = {"tone-value-increase", "gray-separation",
                              "gamut-mapping",       "gamut",
                              "accuracy-histogram",  "accuracy-gray-balance"};

TEST(ChartsTool, EveryChartOfTwoProfiles) {
  const QString dir = freshDir("two");
  const auto run = runTool(std::string(CHARTS_EXE) + " -o " + dir.toStdString() +
                           " --hue 250 --map-intent 0 --gray-intent 2 " + SAMPLES +
                           "press-cmyk.icc " + SAMPLES + "printer-rgb.icc");
  // With a nonzero status the captured standard error is printed, so the tool's own message shows
  // in the failure.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const QSet<QString> files = filesIn(dir);
  // The listing must name exactly the files written: no file left out and none listed that is
  // absent.
  EXPECT_EQ(listed(run.out), files);
  for (const char* base : {"press-cmyk", "printer-rgb"}) {
    for (const char* chart : CHARTS)
      for (const char* suffix : {".png", ".svg"}) {
        const QString name = QStringLiteral("%1-%2%3").arg(
            QLatin1String(base), QLatin1String(chart), QLatin1String(suffix));
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
      }
    // The Tags tab draws each table's curves, the gamut table's among them.
    for (const char* tag : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt"})
      EXPECT_TRUE(files.contains(
          QStringLiteral("%1-tag-%2.svg").arg(QLatin1String(base), QLatin1String(tag))))
          << base << " " << tag;
  }
  // Two profiles times thirteen drawings (six charts, seven tag tables) times two formats: 2 × 13
  // × 2 = 52, so any stray or missing file fails here.
  EXPECT_EQ(files.size(), 2 * (6 + 7) * 2);

  for (const QString& name : files) {
    const QString path = dir + QLatin1Char('/') + name;
    if (name.endsWith(QLatin1String(".png"))) {
      const QImage image(path);
      EXPECT_FALSE(image.isNull()) << name.toStdString();
      // A decodable PNG must also be at least 200 by 100 pixels, which catches empty or degenerate
      // images.
      EXPECT_GE(image.width(), 200) << name.toStdString();
      EXPECT_GE(image.height(), 100) << name.toStdString();
    } else {
      EXPECT_FALSE(svgTitle(path).isEmpty()) << name.toStdString();
    }
  }
  // The options reach the charts: the slice at the hue given.
  EXPECT_EQ(svgTitle(dir + QStringLiteral("/press-cmyk-gamut-mapping.svg")),
            QStringLiteral("Gamut mapping at hue 250"));
  QDir(dir).removeRecursively();
}

TEST(ChartsTool, RefusedProfileFailsTheRunOthersAreDrawn) {
  const QString dir = freshDir("refused");
  // The refused file lies beside the output folder, not in it, so only drawings land in the folder
  // checked below.
  const std::string refused = std::string(GAMUTRY_TEST_DATA_DIR) + "/charts-not-a-profile.icc";
  {
    QFile f(QString::fromStdString(refused));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an ICC profile at all");
  }
  const auto run = runTool(std::string(CHARTS_EXE) + " -o " + dir.toStdString() + " " + refused +
                           " " + SAMPLES + "press-gray.icc");
  EXPECT_EQ(run.status, 1);
  // The message starts with the refused path and a colon, so it is tied to that file.
  EXPECT_NE(run.err.find(refused + ": "), std::string::npos) << run.err;
  const QSet<QString> files = filesIn(dir);
  EXPECT_TRUE(files.contains(QStringLiteral("press-gray-tone-value-increase.png")));
  // Every file belongs to the gray profile, so the refused one left nothing behind.
  for (const QString& name : files) EXPECT_TRUE(name.startsWith(QLatin1String("press-gray-")));
  QDir(dir).removeRecursively();
}

TEST(ChartsTool, UsageErrors) {
  const std::string profile = SAMPLES + "press-cmyk.icc";
  const QString dir = freshDir("usage");
  const std::string out = " -o " + dir.toStdString() + " ";
  // Missing -o, missing profile, a gray intent out of range, non-numeric map intent and hue, a
  // size refused, an unknown option, and -o without a folder: each must end with status 2 and a
  // message prefixed with the program name.
  for (const std::string& args :
       {profile, out, out + "--gray-intent 3 " + profile, out + "--map-intent x " + profile,
        out + "--hue abc " + profile, out + "--size 10x10 " + profile,
        out + "--frobnicate " + profile, std::string(" -o")}) {
    const auto run = runTool(std::string(CHARTS_EXE) + " " + args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("gamutry-charts: "), std::string::npos) << args;
  }
  // No usage error may create the output folder.
  EXPECT_FALSE(QDir(dir).exists());
}

}  // namespace
