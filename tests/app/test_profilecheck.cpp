// The messages of refused profiles, without a window: every refusal of the
// profile session worded with its title and text (the path or the signature
// filled in), end to end from files, and nothing for an accepted profile.

#include "ProfileCheck.h"
#include "ProfileFixtures.h"

#include "csICCLog.h"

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
    return writeFile(QDir(dir_.path()), name, bytes);
  }

  // Opens the file in a session and words the outcome as the window does.
  ProfileCheck::Message messageFor(const QString& path,
                                   ProfileSession::Outcome* outcome = nullptr) {
    ProfileSession session;
    const ProfileSession::Outcome o = session.openFile(path.toUtf8().toStdString(), 1, 1);
    if (outcome) *outcome = o;
    return ProfileCheck::message(o, path);
  }

  QTemporaryDir dir_;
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
  // A separation table cut short (a proofing-only profile, with no B2A
  // table at all, is accepted).
  Bytes cutB2A = b2aBlock(4);
  cutB2A.resize(200);
  const struct Case {
    const char* name;
    std::vector<Tag> tags;
    const char *cls, *space, *pcs;
    const char* title;
    const char* text;
  } cases[] = {
      {"input class", cmykTags(), "scnr", "CMYK", "Lab ", "Not an output profile",
       "Profile is not an output profile, but 'scnr'"},
      {"link class", cmykTags(), "link", "CMYK", "Lab ", "Not an output profile",
       "Profile is not an output profile, but 'link'"},
      {"Lab display", cmykTags(), "mntr", "Lab ", "Lab ", "Unsupported device space",
       "Profile is not a CMYK, CMY, or RGB output profile, but 'Lab '"},
      {"six-colour printer", cmykTags(), "prtr", "6CLR", "Lab ", "Unsupported device space",
       "Profile is not a CMYK, CMY, or RGB output profile, but '6CLR'"},
      {"CMYK printer with RGB as connection space", cmykTags(), "prtr", "CMYK", "RGB ",
       "Unsupported profile connection space",
       "Profile does not have Lab as profile connection space, but 'RGB '"},
      {"CMYK printer with B2A only", onlyB2A(), "prtr", "CMYK", "Lab ", "No A2B tables found",
       "Profile does not have A2B tables"},
      {"RGB display on XYZ without matrix", onlyB2A(), "mntr", "RGB ", "XYZ ",
       "No A2B tables found", "Profile does not have A2B tables"},
      {"gray display without curve", onlyB2A(), "mntr", "GRAY", "XYZ ", "No A2B tables found",
       "Profile does not have A2B tables"},
      {"every fault: class first", onlyB2A(), "scnr", "GRAY", "XYZ ", "Not an output profile",
       "Profile is not an output profile, but 'scnr'"},
      {"space before PCS and tables", onlyB2A(), "mntr", "XYZ ", "Luv ", "Unsupported device space",
       "Profile is not a CMYK, CMY, or RGB output profile, but 'XYZ '"},
      {"PCS before tables", onlyB2A(), "prtr", "RGB ", "Luv ",
       "Unsupported profile connection space",
       "Profile does not have Lab as profile connection space, but 'Luv '"},
      {"gray printer with CMYK tables", cmykTags(), "prtr", "GRAY", "Lab ", "Internal error",
       "Failed to prepare profile converter"},
      {"A2B and a damaged B2A",
       {{"A2B0", a2bBlock(4)}, {"B2A0", cutB2A}},
       "prtr",
       "CMYK",
       "Lab ",
       "Internal error",
       "Failed to prepare profile converter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path =
        write(QString::fromLatin1(c.name) + ".icc", image(c.tags, c.cls, c.space, c.pcs));
    ASSERT_FALSE(path.isEmpty());
    const ProfileCheck::Message m = messageFor(path);
    EXPECT_EQ(m.title.toStdString(), c.title);
    EXPECT_EQ(m.text.toStdString(), c.text);
    clearLog();
  }
}

TEST_F(ProfileCheckTest, OpenAndReadFailuresNameThePath) {
  const QString missing = dir_.filePath("no such profile.icc");
  ProfileCheck::Message m = messageFor(missing);
  EXPECT_EQ(m.title, QStringLiteral("Failed to open file"));
  EXPECT_EQ(m.text, QStringLiteral("Failed to open profile ") + missing);

  // An empty (but not null) path fails to open in the same way.
  m = messageFor(QStringLiteral(""));
  EXPECT_EQ(m.text, QStringLiteral("Failed to open profile "));

  const QByteArray whole = profileImage(cmykTags());
  for (const QByteArray& bytes : {QByteArray(), whole.left(100), whole.left(whole.size() - 700)}) {
    const QString path = write(QStringLiteral("unreadable Ä.icc"), bytes);
    ProfileSession::Outcome o;
    m = messageFor(path, &o);
    EXPECT_TRUE(o.logExplains());
    EXPECT_EQ(m.title, QStringLiteral("Failed to read profile"));
    EXPECT_EQ(m.text, QStringLiteral("Failed to read profile ") + path);
    clearLog();
  }
}

// Signature texts come from the file: Latin-1 bytes as they are.
TEST_F(ProfileCheckTest, SignatureTextIsReadAsLatin1) {
  ProfileSession::Outcome o;
  o.failure = ProfileSession::Failure::NotOutputClass;
  o.signatureText = "sc\xE9r";
  EXPECT_EQ(ProfileCheck::message(o, QString()).text,
            QStringLiteral("Profile is not an output profile, but 'sc\u00E9r'"));
}

TEST_F(ProfileCheckTest, AcceptedProfilesHaveNoMessage) {
  const Bytes a2b3 = a2bBlock(3), b2a3 = b2aBlock(3);
  for (const QByteArray& bytes :
       {profileImage(cmykTags()), profileImage({{"A2B0", a2b3}, {"B2A0", b2a3}}, "prtr", "CMY "),
        profileImage({{"A2B0", a2b3}, {"B2A0", b2a3}}, "mntr", "RGB ")}) {
    ProfileSession::Outcome o;
    const ProfileCheck::Message m = messageFor(write(QStringLiteral("ok.icc"), bytes), &o);
    EXPECT_TRUE(o.accepted());
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_TRUE(m.text.isEmpty());
  }
}

// The detail below every refusal: the file's name, the reason in plain words
// (from the engine's log where it decides) and what the program opens. The
// reason is checked by a phrase that must appear, so that the exact wording
// can change with the texts around it.
TEST_F(ProfileCheckTest, RefusalsNameTheFileAndTheReason) {
  const QByteArray whole = profileImage(cmykTags());
  // A table of a type the engine does not evaluate as a lookup table, and a
  // lut16 whose channel counts are impossible, under every A2B signature:
  // the separation side is intact, so the proofing converter is the one
  // that fails.
  Bytes unknownType(64, 0);
  std::memcpy(unknownType.data(), "mpet", 4);
  Bytes damaged = a2bBlock(4);
  damaged[8] = 0;  // no input channels
  auto withA2B = [](const Bytes& a2b) {
    std::vector<Tag> tags = cmykTags();
    for (Tag& t : tags)
      if (t.signature.rfind("A2B", 0) == 0) t.data = a2b;
    return profileImage(tags);
  };
  const struct Case {
    const char* name;
    QByteArray bytes;  // null: no file
    const char* title;
    QString reason;
  } cases[] = {
      {"missing.icc", QByteArray(), "Failed to open file", "the file does not exist"},
      {"empty.icc", QByteArray(""), "Failed to read profile", "the file is empty"},
      {"notes.icc", QByteArray(300, 'x'), "Failed to read profile", "it is not an ICC profile"},
      {"tiny.icc", whole.left(100), "Failed to read profile",
       "it is too short to be an ICC profile"},
      {"truncated.icc", whole.left(whole.size() - 700), "Failed to read profile",
       QStringLiteral("it is truncated at byte %1: tag '").arg(whole.size() - 700)},
      {"damaged.icc", withA2B(damaged), "Internal error",
       "tag 'A2B1' is damaged: 0 input channels"},
      {"mpet.icc", withA2B(unknownType), "Internal error",
       "tag 'A2B0' is of type 'mpet', which Gamutry does not evaluate"},
      {"scanner.icc", profileImage(cmykTags(), "scnr"), "Not an output profile",
       "it is an input (scanner or camera) profile"},
      {"lab.icc", profileImage(cmykTags(), "mntr", "Lab "), "Unsupported device space",
       "its device space is 'Lab'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.bytes.isNull() ? dir_.filePath(QLatin1String(c.name))
                                          : write(QLatin1String(c.name), c.bytes);
    ASSERT_FALSE(path.isEmpty());
    const ProfileCheck::Message m = messageFor(path);
    EXPECT_EQ(m.title.toStdString(), c.title);
    const QString head = QLatin1String(c.name) + QStringLiteral(": ");
    EXPECT_TRUE(m.detail.startsWith(head + c.reason)) << m.detail.toStdString();
    EXPECT_TRUE(m.detail.endsWith(ProfileCheck::whatOpens())) << m.detail.toStdString();
    EXPECT_FALSE(m.detail.contains(QLatin1String("cannot find"))) << m.detail.toStdString();
    EXPECT_EQ(m.fullText(), m.text + QStringLiteral("\n\n") + m.detail);
    clearLog();
  }
}

// After a refusal the log written to standard error holds that load's entries
// and ends with the reason; the log is empty afterwards.
TEST_F(ProfileCheckTest, RefusalDumpEndsWithTheReason) {
  logInfo("earlier", "an entry of an earlier load");
  clearLog();  // as the window does before each load
  const QString path = write(QStringLiteral("scanner.icc"), profileImage(cmykTags(), "scnr"));
  ProfileSession session;
  const ProfileSession::Outcome o = session.openFile(path.toUtf8().toStdString(), 1, 1);
  ASSERT_FALSE(o.accepted());
  testing::internal::CaptureStderr();
  ProfileCheck::dumpRefusal(path, ProfileCheck::reason(o, path));
  const std::string dump = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dump.find("earlier"), std::string::npos);
  const std::string tail = "E 'refused profile'\n" + path.toStdString() +
                           ": it is an input (scanner or camera) profile\n";
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
  EXPECT_EQ(logCount(), 0u);
}
