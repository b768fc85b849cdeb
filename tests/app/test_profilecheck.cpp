// Opening and checking profiles without a window: every rejection with its
// title and text, the order of the checks, the converters of an accepted
// profile, and the log text handed out after read and prepare failures.

#include "ProfileCheck.h"
#include "ProfileFixtures.h"

#include "csICCLog.h"
#include "csICCmftTag.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class ProfileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    clearLog();
  }
  void TearDown() override { clearLog(); }

  QString write(const QString& name, const QByteArray& bytes) {
    EXPECT_FALSE(bytes.isEmpty()) << "fixture " << name.toStdString() << " was not built";
    return writeFile(QDir(dir_.path()), name, bytes);
  }

  QTemporaryDir dir_;
};

struct Rejection {
  const char* name;
  std::vector<Tag> tags;
  const char* cls;
  const char* space;
  const char* pcs;
  ProfileCheck::Failure failure;
  const char* title;
  const char* text;
};

std::vector<Tag> onlyB2A() {
  const Bytes b2a = b2aBlock(4);
  return {{"desc", descBlock("B2A only")}, {"B2A0", b2a}, {"B2A1", b2a}, {"B2A2", b2a}};
}

QByteArray image(const std::vector<Tag>& tags, const char* cls, const char* space,
                 const char* pcs) {
  char c[5], s[5], p[5];
  std::memcpy(c, cls, 5);
  std::memcpy(s, space, 5);
  std::memcpy(p, pcs, 5);
  return profileImage(tags, c, s, p);
}

}  // namespace

// Each check of the header and the tag list, with the first failing one
// reported when a profile has several faults.
TEST_F(ProfileCheckTest, RejectionsCarryTheirTitleAndText) {
  const std::vector<Rejection> cases = {
      {"input class", cmykTags(), "scnr", "CMYK", "Lab ", ProfileCheck::NotOutputClass,
       "Not an output profile", "Profile is not an output profile, but 'scnr'"},
      {"link class", cmykTags(), "link", "CMYK", "Lab ", ProfileCheck::NotOutputClass,
       "Not an output profile", "Profile is not an output profile, but 'link'"},
      {"gray printer", cmykTags(), "prtr", "GRAY", "Lab ", ProfileCheck::UnsupportedSpace,
       "Unsupported device space", "Profile is not a CMYK, CMY, or RGB output profile, but 'GRAY'"},
      {"six-colour printer", cmykTags(), "prtr", "6CLR", "Lab ", ProfileCheck::UnsupportedSpace,
       "Unsupported device space", "Profile is not a CMYK, CMY, or RGB output profile, but '6CLR'"},
      {"CMYK printer with XYZ", cmykTags(), "prtr", "CMYK", "XYZ ", ProfileCheck::UnsupportedPcs,
       "Unsupported profile connection space",
       "Profile does not have Lab as profile connection space, but 'XYZ '"},
      {"CMYK printer with B2A only", onlyB2A(), "prtr", "CMYK", "Lab ", ProfileCheck::NoA2BTables,
       "No A2B tables found", "Profile does not have A2B tables"},
      {"every fault: class first", onlyB2A(), "scnr", "GRAY", "XYZ ", ProfileCheck::NotOutputClass,
       "Not an output profile", "Profile is not an output profile, but 'scnr'"},
      {"space before PCS and tables", onlyB2A(), "mntr", "GRAY", "XYZ ",
       ProfileCheck::UnsupportedSpace, "Unsupported device space",
       "Profile is not a CMYK, CMY, or RGB output profile, but 'GRAY'"},
      {"PCS before tables", onlyB2A(), "prtr", "RGB ", "XYZ ", ProfileCheck::UnsupportedPcs,
       "Unsupported profile connection space",
       "Profile does not have Lab as profile connection space, but 'XYZ '"},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path =
        write(QString::fromLatin1(c.name) + ".icc", image(c.tags, c.cls, c.space, c.pcs));
    const ProfileCheck::Result r = ProfileCheck::load(path);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_FALSE(r.accepted());
    EXPECT_FALSE(r.profile);
    EXPECT_EQ(r.title.toStdString(), c.title);
    EXPECT_EQ(r.text.toStdString(), c.text);
    EXPECT_FALSE(r.dumpLog);
  }
}

TEST_F(ProfileCheckTest, MissingFileIsNamedInTheMessage) {
  const QString path = dir_.filePath("no such profile.icc");
  const ProfileCheck::Result r = ProfileCheck::load(path);
  EXPECT_EQ(r.failure, ProfileCheck::OpenFailed);
  EXPECT_EQ(r.title, QStringLiteral("Failed to open file"));
  EXPECT_EQ(r.text, QStringLiteral("Failed to open profile ") + path);
  EXPECT_FALSE(r.dumpLog);
  EXPECT_FALSE(r.profile);

  // A folder opens on some systems but is no profile.
  const ProfileCheck::Result d = ProfileCheck::load(dir_.path());
  EXPECT_TRUE(d.failure == ProfileCheck::OpenFailed || d.failure == ProfileCheck::ReadFailed)
      << d.text.toStdString();
  EXPECT_FALSE(d.profile);

  // An empty (but not null) path fails to open in the same way.
  const ProfileCheck::Result e = ProfileCheck::load(QStringLiteral(""));
  EXPECT_EQ(e.failure, ProfileCheck::OpenFailed);
  EXPECT_EQ(e.text, QStringLiteral("Failed to open profile "));
}

TEST_F(ProfileCheckTest, NonAsciiPathIsOpened) {
  const QString path = write(QStringLiteral("Drucker ÄÖÜ ß.icc"), profileImage(cmykTags()));
  const ProfileCheck::Result r = ProfileCheck::load(path);
  EXPECT_TRUE(r.accepted()) << r.text.toStdString();
}

// Files the engine cannot read: the message names the path and the log that
// explains the refusal is handed out for the dump.
TEST_F(ProfileCheckTest, UnreadableFilesAskForTheLogDump) {
  const QByteArray whole = profileImage(cmykTags());
  ASSERT_GT(whole.size(), 2000);
  QByteArray noAcsp = whole;
  noAcsp[36] = 'x';
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* logged;
  } cases[] = {
      {"empty", QByteArray(), "fread() of whole profile failed"},
      {"header cut", whole.left(100), nullptr},
      {"tags cut", whole.left(whole.size() - 700), nullptr},
      {"no acsp", noAcsp, "no 'acsp' signature in profile header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    const QString path = dir_.filePath(QString::fromLatin1(c.name) + ".icc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();

    const ProfileCheck::Result r = ProfileCheck::load(path);
    EXPECT_EQ(r.failure, ProfileCheck::ReadFailed);
    EXPECT_EQ(r.title, QStringLiteral("Failed to read profile"));
    EXPECT_EQ(r.text, QStringLiteral("Failed to read profile ") + path);
    EXPECT_TRUE(r.dumpLog);
    EXPECT_FALSE(r.profile);
    EXPECT_FALSE(r.logDump.isEmpty());
    EXPECT_TRUE(r.logDump.contains(QStringLiteral("E '"))) << r.logDump.toStdString();
    if (c.logged) {
      EXPECT_TRUE(r.logDump.contains(QLatin1String(c.logged))) << r.logDump.toStdString();
    }
    // The log itself is left for the caller to dump and clear.
    EXPECT_GT(logCount(), 0u);
  }
}

TEST_F(ProfileCheckTest, AcceptedProfiles) {
  const Bytes a2b3 = a2bBlock(3), b2a3 = b2aBlock(3);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"CMYK printer", profileImage(cmykTags())},
      {"CMY printer", profileImage({{"A2B0", a2b3}, {"B2A0", b2a3}}, "prtr", "CMY ")},
      {"RGB display", profileImage({{"A2B0", a2b3}, {"B2A0", b2a3}}, "mntr", "RGB ")},
      {"A2B1 only", profileImage({{"A2B1", a2bBlock(4)}, {"B2A0", b2aBlock(4)}})},
      {"A2B2 only, no B2A", profileImage({{"A2B2", a2bBlock(4)}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileCheck::Result r =
        ProfileCheck::load(write(QString::fromLatin1(c.name) + ".icc", c.bytes));
    EXPECT_TRUE(r.accepted()) << r.text.toStdString();
    EXPECT_TRUE(r.profile);
    EXPECT_TRUE(r.title.isEmpty());
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_FALSE(r.dumpLog);
  }
}

TEST_F(ProfileCheckTest, ConvertersOfAnAcceptedProfile) {
  ProfileCheck::Result r = ProfileCheck::load(write("cmyk.icc", profileImage(cmykTags())));
  ASSERT_TRUE(r.accepted());
  ProfileCheck::Converters c = ProfileCheck::prepareConverters(r.profile.get(), 2, 0);
  ASSERT_TRUE(c.ready()) << c.logDump.toStdString();
  ASSERT_TRUE(c.gray && c.map && c.tvi);
  EXPECT_EQ(c.gray->direction(), csICCProfileConverter::B2A);
  EXPECT_EQ(c.gray->intent(), 2);
  EXPECT_EQ(c.gray->whiteMode(), csICCProfileConverter::RELATIVE);
  EXPECT_EQ(c.map->direction(), csICCProfileConverter::B2A);
  EXPECT_EQ(c.map->intent(), 0);
  EXPECT_EQ(c.map->whiteMode(), csICCProfileConverter::RELATIVE);
  EXPECT_EQ(c.tvi->direction(), csICCProfileConverter::A2B);
  EXPECT_EQ(c.tvi->intent(), 1);
  EXPECT_EQ(c.tvi->whiteMode(), csICCProfileConverter::RELATIVE);
  EXPECT_TRUE(c.gray->isReady() && c.map->isReady() && c.tvi->isReady());
  EXPECT_EQ(c.tvi->numInputChannels(), 4);
  EXPECT_EQ(c.gray->numOutputChannels(), 4);
  EXPECT_FALSE(c.dumpLog);
}

TEST_F(ProfileCheckTest, OnlyA2B1ServesTheToneConverter) {
  ProfileCheck::Result r = ProfileCheck::load(
      write("a2b1.icc", profileImage({{"A2B1", a2bBlock(4)}, {"B2A0", b2aBlock(4)}})));
  ASSERT_TRUE(r.accepted());
  ProfileCheck::Converters c = ProfileCheck::prepareConverters(r.profile.get(), 1, 1);
  ASSERT_TRUE(c.ready()) << c.logDump.toStdString();
  EXPECT_EQ(c.tvi->table(), r.profile->tagTable().findTag(makeSig("A2B1")));
}

// A2B tables but no B2A table pass every check, then the gray converter cannot
// find its table: none of the three converters is handed out.
TEST_F(ProfileCheckTest, MissingSeparationTableFailsThePreparation) {
  ProfileCheck::Result r =
      ProfileCheck::load(write("noB2A.icc", profileImage({{"A2B0", a2bBlock(4)}})));
  ASSERT_TRUE(r.accepted());
  clearLog();
  ProfileCheck::Converters c = ProfileCheck::prepareConverters(r.profile.get(), 1, 1);
  EXPECT_FALSE(c.ready());
  EXPECT_EQ(c.failure, ProfileCheck::PrepareFailed);
  EXPECT_FALSE(c.gray);
  EXPECT_FALSE(c.map);
  EXPECT_FALSE(c.tvi);
  EXPECT_EQ(c.title, QStringLiteral("Internal error"));
  EXPECT_EQ(c.text, QStringLiteral("Failed to prepare profile converter"));
  EXPECT_TRUE(c.dumpLog);
  EXPECT_TRUE(c.logDump.contains(QStringLiteral("B2A0"))) << c.logDump.toStdString();
}

// A failure at the last converter (TVI) must not leave the first two behind.
TEST_F(ProfileCheckTest, FailureOfTheLastConverterReleasesTheOthers) {
  // An A2B table whose grid is cut short: the check only asks for its
  // presence, the converter refuses to evaluate it.
  Bytes broken = a2bBlock(4);
  broken.resize(200);
  ProfileCheck::Result r = ProfileCheck::load(
      write("brokenA2B.icc", profileImage({{"A2B0", broken}, {"B2A0", b2aBlock(4)}})));
  ASSERT_TRUE(r.accepted());
  ProfileCheck::Converters c = ProfileCheck::prepareConverters(r.profile.get(), 1, 1);
  EXPECT_EQ(c.failure, ProfileCheck::PrepareFailed);
  EXPECT_FALSE(c.gray || c.map || c.tvi);
}

TEST_F(ProfileCheckTest, LogTextIsTheDumpFormat) {
  EXPECT_TRUE(ProfileCheck::logText().isEmpty());
  logError("bad profile", "no 'acsp' signature in profile header");
  logWarning("wrong size in profile",
             "size entry %d does not match actual file size %d (corrected)", 3000, 2980);
  EXPECT_EQ(ProfileCheck::logText(),
            QStringLiteral("E 'bad profile'\nno 'acsp' signature in profile header\n"
                           "W 'wrong size in profile'\n"
                           "size entry 3000 does not match actual file size 2980 (corrected)\n"));
}
