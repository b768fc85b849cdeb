// The profile session: every refusal with what its message names, the order
// of the checks, opening from files and from memory, the device kinds, the
// converters of an accepted profile and the one mapping of the intent boxes,
// how often converters are prepared, and a refused profile leaving the
// session as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysisModels.h"
#include "LogProbe.h"
#include "ProfileSession.h"
#include "csICCLog.h"

namespace {

using namespace analysistest;
using testsupport::Bytes;
using testsupport::TagSpec;
using Failure = ProfileSession::Failure;

// A usable CMYK printer profile: A2B0..2 and B2A0..2 sharing one table each.
std::vector<TagSpec> cmykTags() {
  const PrintModel m;
  const Bytes a2b = printA2B(m), b2a = printB2A(m);
  return {{"A2B0", a2b}, {"A2B1", a2b}, {"A2B2", a2b}, {"B2A0", b2a}, {"B2A1", b2a}, {"B2A2", b2a}};
}

std::vector<TagSpec> onlyB2A() {
  const Bytes b2a = printB2A(PrintModel());
  return {{"B2A0", b2a}, {"B2A1", b2a}, {"B2A2", b2a}};
}

// A display's colorant matrix and tone curves (sRGB primaries, gamma 2.2).
std::vector<TagSpec> matrixTags() {
  return {{"rXYZ", testsupport::xyzBlock(0.4361, 0.2225, 0.0139)},
          {"gXYZ", testsupport::xyzBlock(0.3851, 0.7169, 0.0971)},
          {"bXYZ", testsupport::xyzBlock(0.1431, 0.0606, 0.7141)},
          {"rTRC", testsupport::curvBlock(2.2)},
          {"gTRC", testsupport::curvBlock(2.2)},
          {"bTRC", testsupport::paraBlock(0, {2.2})}};
}

std::vector<TagSpec> cut(std::vector<TagSpec> tags, size_t count) {
  tags.resize(count);
  return tags;
}

// A gray device's curve (gamma 1.8).
std::vector<TagSpec> grayTags() { return {{"kTRC", testsupport::curvBlock(1.8)}}; }

// The CMYK model's tables as lutAtoB / lutBtoA.
std::vector<TagSpec> version4Tags() {
  const PrintModel m;
  return {{"A2B0", testsupport::mabFromLut16(printA2B(m), true)},
          {"B2A0", testsupport::mabFromLut16(printB2A(m), false)}};
}

// Three-channel tables (the slice model), for CMY and RGB devices.
std::vector<TagSpec> threeChannelTags() { return {{"A2B0", sliceA2B()}, {"B2A0", sliceB2A(60)}}; }

Bytes cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

class ProfileSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearLog();
    dir_ = std::filesystem::temp_directory_path() /
           ("gamutry-session-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    clearLog();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  ProfileSession::Outcome open(ProfileSession& s, const Bytes& bytes, int gray = 1, int map = 1) {
    return s.openMemory(bytes.data(), bytes.size(), gray, map);
  }

  std::filesystem::path dir_;
};

// Each check with what its message names, and the first failing check
// reported when a profile has several faults. From memory and from a file
// alike; the session holds nothing afterwards.
TEST_F(ProfileSessionTest, RefusalsInTheOrderOfTheChecks) {
  struct Case {
    const char* name;
    std::vector<TagSpec> tags;
    const char *cls, *space, *pcs;
    Failure failure;
    const char* signature;
  };
  const Case cases[] = {
      {"input class", cmykTags(), "scnr", "CMYK", "Lab ", Failure::NotOutputClass, "scnr"},
      {"link class", cmykTags(), "link", "CMYK", "Lab ", Failure::NotOutputClass, "link"},
      {"Lab display", cmykTags(), "mntr", "Lab ", "Lab ", Failure::UnsupportedSpace, "Lab "},
      {"six-colour printer", cmykTags(), "prtr", "6CLR", "Lab ", Failure::UnsupportedSpace, "6CLR"},
      {"CMYK printer with RGB as PCS", cmykTags(), "prtr", "CMYK", "RGB ", Failure::UnsupportedPcs,
       "RGB "},
      {"CMYK printer with B2A only", onlyB2A(), "prtr", "CMYK", "Lab ", Failure::NoA2BTables, ""},
      {"CMYK printer on XYZ with B2A only", onlyB2A(), "prtr", "CMYK", "XYZ ", Failure::NoA2BTables,
       ""},
      // Matrix and curves serve an RGB device on XYZ only; a gray device
      // needs its kTRC.
      {"RGB display on XYZ without matrix", onlyB2A(), "mntr", "RGB ", "XYZ ", Failure::NoA2BTables,
       ""},
      {"RGB display on Lab with matrix", matrixTags(), "mntr", "RGB ", "Lab ", Failure::NoA2BTables,
       ""},
      {"RGB display, matrix without bTRC", cut(matrixTags(), 5), "mntr", "RGB ", "XYZ ",
       Failure::NoA2BTables, ""},
      {"gray display without kTRC", matrixTags(), "mntr", "GRAY", "XYZ ", Failure::NoA2BTables, ""},
      {"every fault: class first", onlyB2A(), "scnr", "GRAY", "XYZ ", Failure::NotOutputClass,
       "scnr"},
      {"space before PCS and tables", onlyB2A(), "mntr", "XYZ ", "Luv ", Failure::UnsupportedSpace,
       "XYZ "},
      {"PCS before tables", onlyB2A(), "prtr", "RGB ", "Luv ", Failure::UnsupportedPcs, "Luv "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testsupport::makeProfile(c.tags, c.cls, c.space, c.pcs);
    ProfileSession s;
    const ProfileSession::Outcome fromMemory = open(s, bytes);
    const ProfileSession::Outcome fromFile = s.openFile(write("refused.icc", bytes), 1, 1);
    for (const ProfileSession::Outcome& o : {fromMemory, fromFile}) {
      EXPECT_EQ(o.failure, c.failure);
      EXPECT_FALSE(o.accepted());
      EXPECT_EQ(o.signatureText, c.signature);
      EXPECT_FALSE(o.logExplains());
    }
    EXPECT_FALSE(s.holdsProfile());
    EXPECT_FALSE(s.profile() || s.device() || s.grayConverter() || s.mapConverter() ||
                 s.tviConverter());
    EXPECT_EQ(s.preparations(), 0u);
  }
}

TEST_F(ProfileSessionTest, FilesThatCannotBeOpened) {
  ProfileSession s;
  const ProfileSession::Outcome missing = s.openFile((dir_ / "no such profile.icc").string(), 1, 1);
  EXPECT_EQ(missing.failure, Failure::OpenFailed);
  EXPECT_TRUE(missing.signatureText.empty());
  EXPECT_FALSE(missing.logExplains());
  // A folder opens on some systems but is no profile.
  const ProfileSession::Outcome folder = s.openFile(dir_.string(), 1, 1);
  EXPECT_TRUE(folder.failure == Failure::OpenFailed || folder.failure == Failure::ReadFailed);
  // An empty path fails to open in the same way.
  EXPECT_EQ(s.openFile("", 1, 1).failure, Failure::OpenFailed);
  EXPECT_FALSE(s.holdsProfile());
}

TEST_F(ProfileSessionTest, NonAsciiPathIsOpened) {
  const std::string path =
      write("Drucker \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F.icc", testsupport::makeProfile(cmykTags()));
  ProfileSession s;
  EXPECT_TRUE(s.openFile(path, 1, 1).accepted()) << testsupport::logAsText();
}

// Bytes the engine cannot read: the log explains the refusal and is left for
// the caller to dump and clear.
TEST_F(ProfileSessionTest, UnreadableBytesLeaveTheExplanationInTheLog) {
  const Bytes whole = testsupport::makeProfile(cmykTags());
  Bytes noAcsp = whole;
  noAcsp[36] = 'x';
  const struct Case {
    const char* name;
    Bytes bytes;
    const char* logged;  // an error text the file read leaves, when fixed
  } cases[] = {
      {"empty", Bytes(), "fread() of whole profile failed"},
      {"header cut", cut(whole, 100), nullptr},
      {"tags cut", cut(whole, whole.size() - 700), nullptr},
      {"no acsp", noAcsp, "no 'acsp' signature in profile header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSession s;
    clearLog();
    const ProfileSession::Outcome fromFile = s.openFile(write("unreadable.icc", c.bytes), 1, 1);
    EXPECT_EQ(fromFile.failure, Failure::ReadFailed);
    EXPECT_TRUE(fromFile.logExplains());
    EXPECT_GT(testsupport::countAtLeast(LOG_ERROR), 0u) << testsupport::logAsText();
    if (c.logged) {
      EXPECT_NE(testsupport::logAsText().find(c.logged), std::string::npos)
          << testsupport::logAsText();
    }
    clearLog();
    const uint8_t nothing = 0;
    const ProfileSession::Outcome fromMemory =
        s.openMemory(c.bytes.empty() ? &nothing : c.bytes.data(), c.bytes.size(), 1, 1);
    EXPECT_EQ(fromMemory.failure, Failure::ReadFailed);
    EXPECT_GT(testsupport::countAtLeast(LOG_ERROR), 0u);
    EXPECT_FALSE(s.holdsProfile());
  }
}

// Accepted profiles with the device kind each resolves to.
TEST_F(ProfileSessionTest, AcceptedProfilesAndTheirDevices) {
  const Bytes b2a = printB2A(PrintModel());
  const struct Case {
    const char* name;
    Bytes bytes;
    const char* device;
    int channels;
    bool complementOfInk, hasBlack;
  } cases[] = {
      {"CMYK printer", testsupport::makeProfile(cmykTags()), "CMYK", 4, false, true},
      {"CMY printer", testsupport::makeProfile(threeChannelTags(), "prtr", "CMY "), "CMY", 3, false,
       false},
      {"RGB display", testsupport::makeProfile(threeChannelTags(), "mntr", "RGB "), "RGB", 3, true,
       false},
      {"A2B1 only", testsupport::makeProfile({{"A2B1", printA2B(PrintModel())}, {"B2A0", b2a}}),
       "CMYK", 4, false, true},
      {"RGB display, matrix and curves",
       testsupport::makeProfile(matrixTags(), "mntr", "RGB ", "XYZ "), "RGB", 3, true, false},
      {"gray display on XYZ", testsupport::makeProfile(grayTags(), "mntr", "GRAY", "XYZ "), "Gray",
       1, true, false},
      {"gray press on Lab", testsupport::makeProfile(grayTags(), "prtr", "GRAY", "Lab "), "Gray", 1,
       true, false},
      {"CMYK printer on XYZ", testsupport::makeProfile(cmykTags(), "prtr", "CMYK", "XYZ "), "CMYK",
       4, false, true},
      {"CMYK printer, version 4 tables", testsupport::makeProfile(version4Tags()), "CMYK", 4, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileSession s;
    const ProfileSession::Outcome o = s.openFile(write("accepted.icc", c.bytes), 1, 1);
    ASSERT_TRUE(o.accepted()) << testsupport::logAsText();
    EXPECT_TRUE(o.signatureText.empty());
    EXPECT_FALSE(o.logExplains());
    ASSERT_TRUE(s.holdsProfile() && s.device());
    EXPECT_STREQ(s.device()->name, c.device);
    EXPECT_EQ(s.device()->channels, c.channels);
    EXPECT_EQ(s.device()->complementOfInk, c.complementOfInk);
    EXPECT_EQ(s.device()->hasBlack, c.hasBlack);
    EXPECT_EQ(s.device()->space, s.profile()->header().colorSpace());
    EXPECT_EQ(s.tviConverter()->numInputChannels(), c.channels);
  }
}

TEST(DeviceKind, CaptionsAndChartColoursOfEachSpace) {
  const DeviceKind* cmyk = DeviceKind::forSpace(makeSig("CMYK"));
  const DeviceKind* cmy = DeviceKind::forSpace(makeSig("CMY "));
  const DeviceKind* rgb = DeviceKind::forSpace(makeSig("RGB "));
  ASSERT_TRUE(cmyk && cmy && rgb);
  EXPECT_EQ(DeviceKind::forSpace(makeSig("Lab ")), nullptr);
  EXPECT_EQ(DeviceKind::forSpace(makeSig("CMY\0")), nullptr);
  auto rgbOf = [](const ChartColor& c) { return std::vector<int>{c.r, c.g, c.b}; };
  const std::vector<int> C{0, 255, 255}, M{255, 0, 255}, Y{255, 255, 0}, K{0, 0, 0};
  const std::vector<int> R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255};
  // Each device in its own terms: captions, tone curve colours, and whether
  // its separation has a total ink (an RGB device's values are not ink).
  const struct {
    const DeviceKind* device;
    std::vector<const char*> names;
    std::vector<std::vector<int>> toneColors;
    bool hasTotalInk;
  } kinds[] = {
      {cmyk, {"Cyan", "Magenta", "Yellow", "Black"}, {C, M, Y, K}, true},
      {cmy, {"Cyan", "Magenta", "Yellow"}, {C, M, Y}, true},
      {rgb, {"Red", "Green", "Blue"}, {R, G, B}, false},
  };
  for (const auto& k : kinds) {
    const DeviceKind* d = k.device;
    SCOPED_TRACE(d->name);
    ASSERT_EQ(size_t(d->channels), k.names.size());
    for (int c = 0; c < d->channels; ++c) {
      EXPECT_STREQ(d->channelNames[c], k.names[size_t(c)]);
      EXPECT_EQ(rgbOf(d->inkColors[c]), k.toneColors[size_t(c)]);
    }
    EXPECT_EQ(d->hasTotalInk, k.hasTotalInk);
  }
  EXPECT_EQ(rgbOf(cmyk->channelColors[3]), K);
  EXPECT_EQ(rgbOf(cmy->channelColors[0]), C);
  EXPECT_EQ(rgbOf(rgb->channelColors[0]), R);
  EXPECT_EQ(rgbOf(rgb->channelColors[1]), G);
  EXPECT_EQ(rgbOf(rgb->channelColors[2]), B);
  EXPECT_STREQ(cmy->channelNames[3], "");

  // Gray: one channel, the complement of black ink, measured by Y.
  const DeviceKind* gray = DeviceKind::forSpace(makeSig("GRAY"));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->channels, 1);
  EXPECT_STREQ(gray->name, "Gray");
  EXPECT_STREQ(gray->channelNames[0], "Gray");
  EXPECT_STREQ(gray->channelNames[1], "");
  EXPECT_EQ(rgbOf(gray->inkColors[0]), K);
  EXPECT_EQ(gray->toneComponents[0], 1);
  EXPECT_TRUE(gray->complementOfInk);
  EXPECT_TRUE(gray->hasTotalInk);  // its one ink's coverage
  EXPECT_FALSE(gray->hasBlack);
  EXPECT_FALSE(gray->spansVolume());
  for (const DeviceKind* d : {cmyk, cmy, rgb}) EXPECT_TRUE(d->spansVolume());
  EXPECT_EQ(cmyk->toneComponents[0], 0);
  EXPECT_EQ(cmyk->toneComponents[2], 2);
  EXPECT_EQ(cmyk->toneComponents[3], 1);
}

// The one mapping of the intent boxes, and the converters an accepted
// profile gets from it.
TEST_F(ProfileSessionTest, IntentBoxIndicesSelectIntentAndWhite) {
  using C = csICCProfileConverter;
  const struct {
    int index, intent, whiteMode;
  } cases[] = {{0, 0, C::RELATIVE}, {1, 1, C::RELATIVE},  {2, 2, C::RELATIVE},
               {3, 1, C::ABSOLUTE}, {-1, 1, C::RELATIVE}, {4, 1, C::RELATIVE},
               {9, 1, C::RELATIVE}, {100, 1, C::RELATIVE}};
  const Bytes bytes = testsupport::makeProfile(cmykTags());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const ProfileSession::IntentChoice choice = ProfileSession::intentForIndex(c.index);
    EXPECT_EQ(choice.intent, c.intent);
    EXPECT_EQ(choice.whiteMode, c.whiteMode);

    C bare(nullptr, C::B2A, 0, C::ABSOLUTE_Y100);
    ProfileSession::prepareForIndex(&bare, c.index);
    EXPECT_EQ(bare.intent(), c.intent);
    EXPECT_EQ(bare.whiteMode(), c.whiteMode);

    // Loaded with the index in the gray box and 2 in the map box.
    ProfileSession s;
    ASSERT_TRUE(open(s, bytes, c.index, 2).accepted()) << testsupport::logAsText();
    const C* gray = s.grayConverter();
    EXPECT_EQ(gray->direction(), C::B2A);
    EXPECT_EQ(gray->intent(), c.intent);
    EXPECT_EQ(gray->whiteMode(), c.whiteMode);
    EXPECT_EQ(s.mapConverter()->direction(), C::B2A);
    EXPECT_EQ(s.mapConverter()->intent(), 2);
    EXPECT_EQ(s.mapConverter()->whiteMode(), C::RELATIVE);
    EXPECT_EQ(s.tviConverter()->direction(), C::A2B);
    EXPECT_EQ(s.tviConverter()->intent(), 1);
    EXPECT_EQ(s.tviConverter()->whiteMode(), C::RELATIVE);
    EXPECT_TRUE(gray->isReady() && s.mapConverter()->isReady() && s.tviConverter()->isReady());
    EXPECT_EQ(gray->numOutputChannels(), 4);
  }
  clearLog();
  EXPECT_EQ(ProfileSession::prepareForIndex(nullptr, 0), -1);
  clearLog();
}

TEST_F(ProfileSessionTest, OnlyA2B1ServesTheToneConverter) {
  ProfileSession s;
  ASSERT_TRUE(open(s, testsupport::makeProfile(
                          {{"A2B1", printA2B(PrintModel())}, {"B2A0", printB2A(PrintModel())}}))
                  .accepted());
  EXPECT_EQ(static_cast<const void*>(s.tviConverter()->table()),
            static_cast<const void*>(s.profile()->tagTable().findTag(makeSig("A2B1"))));
}

// A load prepares each converter once; the intent slots that follow it find
// their converter prepared already. A later change prepares that converter
// once; an index that selects what is prepared prepares nothing.
TEST_F(ProfileSessionTest, EachConverterIsPreparedOncePerChange) {
  ProfileSession s;
  const Bytes bytes = testsupport::makeProfile(cmykTags());
  EXPECT_EQ(s.setGrayIntent(1), -1);  // nothing held
  ASSERT_TRUE(open(s, bytes, 1, 0).accepted());
  EXPECT_EQ(s.preparations(), 3u);
  const struct {
    const char* step;
    bool gray;
    int index;
    unsigned preparations;
  } steps[] = {
      {"gray box as loaded", true, 1, 3},   {"map box as loaded", false, 0, 3},
      {"gray to saturation", true, 2, 4},   {"gray saturation again", true, 2, 4},
      {"map to absolute", false, 3, 5},     {"gray to 7, read as 1", true, 7, 6},
      {"gray back to 1: as 7", true, 1, 6}, {"map to relative", false, 1, 7},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.step);
    EXPECT_EQ(st.gray ? s.setGrayIntent(st.index) : s.setMapIntent(st.index), 0);
    EXPECT_EQ(s.preparations(), st.preparations);
  }
  ASSERT_TRUE(open(s, bytes, 2, 2).accepted());
  EXPECT_EQ(s.preparations(), 10u);
}

// An intent whose table the converter refuses: the failure is reported and
// the next request for it prepares again; the profile stays held.
TEST_F(ProfileSessionTest, FailedIntentPreparationIsTriedAgain) {
  const PrintModel m;
  const Bytes b2a = printB2A(m);
  ProfileSession s;
  ASSERT_TRUE(
      open(s, testsupport::makeProfile(
                  {{"A2B0", printA2B(m)}, {"B2A0", b2a}, {"B2A1", b2a}, {"B2A2", cut(b2a, 200)}}))
          .accepted());
  const csICCProfile* profile = s.profile();
  EXPECT_NE(s.setGrayIntent(2), 0);
  EXPECT_EQ(s.preparations(), 4u);
  EXPECT_FALSE(s.grayConverter()->isReady());
  EXPECT_NE(s.setGrayIntent(2), 0);
  EXPECT_EQ(s.preparations(), 5u);
  EXPECT_EQ(s.setGrayIntent(0), 0);
  EXPECT_TRUE(s.grayConverter()->isReady());
  EXPECT_EQ(s.profile(), profile);
  clearLog();
}

// An A2B2 alone passes the A2B check, then the tone value converter (intent
// 1, else the intent-0 table) finds none; a cut A2B table fails the last
// converter too. Either way nothing is held and the log explains it.
TEST_F(ProfileSessionTest, PreparationFailuresHoldNothing) {
  const PrintModel m;
  const struct Case {
    const char* name;
    Bytes bytes;
    const char* logged;
  } cases[] = {
      {"A2B2 only", testsupport::makeProfile({{"A2B2", printA2B(m)}, {"B2A0", printB2A(m)}}),
       "A2B0"},
      {"cut A2B",
       testsupport::makeProfile({{"A2B0", cut(printA2B(m), 200)}, {"B2A0", printB2A(m)}}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    ProfileSession s;
    const ProfileSession::Outcome o = open(s, c.bytes);
    EXPECT_EQ(o.failure, Failure::PrepareFailed);
    EXPECT_TRUE(o.logExplains());
    EXPECT_GT(testsupport::countAtLeast(LOG_ERROR), 0u);
    if (c.logged) {
      EXPECT_NE(testsupport::logAsText().find(c.logged), std::string::npos)
          << testsupport::logAsText();
    }
    EXPECT_FALSE(s.holdsProfile());
    EXPECT_FALSE(s.grayConverter() || s.mapConverter() || s.tviConverter());
  }
  clearLog();
}

// A2B tables with no B2A table and nothing to invert: a proofing-only
// profile is accepted with the tone value converter alone; the gray and map
// converters are absent and their intents cannot be chosen. A profile with
// separation tables afterwards has all three again.
TEST_F(ProfileSessionTest, ProofingOnlyHasNoSeparationConverters) {
  const PrintModel m;
  ProfileSession s;
  EXPECT_FALSE(s.hasSeparation());
  const ProfileSession::Outcome o = open(s, testsupport::makeProfile({{"A2B0", printA2B(m)}}));
  ASSERT_TRUE(o.accepted()) << testsupport::logAsText();
  EXPECT_TRUE(s.holdsProfile());
  EXPECT_FALSE(s.hasSeparation());
  EXPECT_FALSE(ProfileSession::hasSeparationTransform(*s.profile()));
  EXPECT_EQ(s.grayConverter(), nullptr);
  EXPECT_EQ(s.mapConverter(), nullptr);
  ASSERT_NE(s.tviConverter(), nullptr);
  EXPECT_EQ(s.preparations(), 1u);
  EXPECT_EQ(s.setGrayIntent(0), -1);
  EXPECT_EQ(s.setMapIntent(2), -1);
  EXPECT_EQ(s.preparations(), 1u);
  uint16_t cmyk[4] = {0, 0, 0, 0}, lab[3] = {0, 0, 0};
  EXPECT_EQ(s.tviConverter()->convert(cmyk, lab, 1, 4, 3), 0);
  EXPECT_GT(lab[0], 50000);

  // A B2A table, or tone curves to invert, is a way back.
  ASSERT_TRUE(
      open(s, testsupport::makeProfile({{"A2B0", printA2B(m)}, {"B2A0", printB2A(m)}})).accepted());
  EXPECT_TRUE(s.hasSeparation());
  EXPECT_NE(s.grayConverter(), nullptr);
  EXPECT_NE(s.mapConverter(), nullptr);
  ASSERT_TRUE(open(s, testsupport::makeProfile(grayTags(), "mntr", "GRAY", "XYZ ")).accepted());
  EXPECT_TRUE(s.hasSeparation());
  clearLog();
}

// After any refusal the session holds the very profile and converters it
// held, and they still convert.
TEST_F(ProfileSessionTest, RefusalKeepsWhatWasHeld) {
  const PrintModel m;
  const Bytes good = testsupport::makeProfile(cmykTags());
  const Bytes refused[] = {
      Bytes(1, 'x'),
      testsupport::makeProfile(cmykTags(), "scnr"),
      testsupport::makeProfile(cmykTags(), "mntr", "Lab "),
      testsupport::makeProfile(cmykTags(), "prtr", "CMYK", "RGB "),
      testsupport::makeProfile(cmykTags(), "prtr", "GRAY"),  // tables of four channels
      testsupport::makeProfile(onlyB2A()),
      testsupport::makeProfile({{"A2B0", cut(printA2B(m), 200)}, {"B2A0", printB2A(m)}}),
  };
  ProfileSession s;
  ASSERT_TRUE(open(s, good).accepted());
  const csICCProfile* profile = s.profile();
  const DeviceKind* device = s.device();
  const csICCProfileConverter *gray = s.grayConverter(), *map = s.mapConverter(),
                              *tvi = s.tviConverter();
  for (const Bytes& bytes : refused) {
    EXPECT_FALSE(open(s, bytes).accepted());
    EXPECT_EQ(s.profile(), profile);
    EXPECT_EQ(s.device(), device);
    EXPECT_EQ(s.grayConverter(), gray);
    EXPECT_EQ(s.mapConverter(), map);
    EXPECT_EQ(s.tviConverter(), tvi);
  }
  EXPECT_FALSE(s.openFile((dir_ / "missing.icc").string(), 1, 1).accepted());
  EXPECT_EQ(s.profile(), profile);
  uint16_t cmyk[4] = {0, 0, 0, 0}, lab[3] = {0, 0, 0};
  EXPECT_EQ(s.tviConverter()->convert(cmyk, lab, 1, 4, 3), 0);
  EXPECT_GT(lab[0], 50000);

  // A second accepted profile replaces the first.
  ASSERT_TRUE(open(s, testsupport::makeProfile(threeChannelTags(), "prtr", "RGB ")).accepted());
  EXPECT_STREQ(s.device()->name, "RGB");
  EXPECT_EQ(s.tviConverter()->numInputChannels(), 3);
  clearLog();
}

}  // namespace
