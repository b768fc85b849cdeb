// Texts of tags as the General tab shows them: the description rules, Mac OS
// Roman, tags of other types under text signatures, and the CLUT size text.

#include "ProfileFixtures.h"
#include "taghelper.h"

#include "csICCLog.h"
#include "csICCmft2Tag.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Builds a tag from a raw block under the given signature; the tests below rely on the decoded
// type coming from the block's first four bytes, not from the signature.
std::unique_ptr<csICCTag> makeTag(const char (&sig)[5], const Bytes& block) {
  return std::unique_ptr<csICCTag>(tagFactory(makeSig(sig), uint32_t(block.size()), block.data()));
}

// A block of any other type casts to a null pointer, which descriptionText turns into an empty
// string.
QString describe(const Bytes& block) {
  auto tag = makeTag("desc", block);
  return taghelper::descriptionText(dynamic_cast<const csICCdescTag*>(tag.get()));
}

// Debug lines written while one of these is alive.
struct DebugCapture {
  // A function-local static, because the handler passed to qInstallMessageHandler is a plain
  // function pointer and cannot reach an object.
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // Only debug messages are kept; other messages are dropped here and not passed to the previous
    // handler.
    if (type == QtDebugMsg) lines() << msg;
  }
  // Clears lines left by an earlier capture and keeps the previous handler for the destructor to
  // restore.
  DebugCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(handler);
  }
  ~DebugCapture() { qInstallMessageHandler(previous_); }
  QtMessageHandler previous_;
};

}  // namespace

TEST(TagHelper, DescriptionTextRules) {
  const Bytes roman = {'C', 'a', 'f', 0x8E, ' ', 0xDB};
  // The cases fix the order of the three parts: Unicode when it has units, else ASCII when its
  // count exceeds 1 (the count includes the NUL), else ScriptCode, bounded by its own count; with
  // none usable the text is empty.
  struct Case {
    const char* name;
    Bytes block;
    QString expected;
  } cases[] = {
      {"Unicode wins over ASCII", rawDescBlock(4, "abc", {'U', 'n', 'i'}, 0, 3, {'s', 'c', 'r'}),
       QStringLiteral("Uni")},
      {"zero units are skipped, not terminators",
       rawDescBlock(1, "", {0, 'A', 0, 'B', 0}, 0, 0, {}), QStringLiteral("AB")},
      {"non-Latin units", rawDescBlock(1, "", {0x0394, 0x20AC}, 0, 0, {}),
       QString::fromUtf16(u"\u0394\u20AC")},
      {"ASCII count 2", rawDescBlock(2, "x", {}, 0, 0, {}), QStringLiteral("x")},
      {"ASCII count 1 falls back to ScriptCode", rawDescBlock(1, "", {}, 0, 6, roman),
       QString::fromUtf16(u"Caf\u00E9 \u20AC")},
      {"ASCII up to its first NUL", rawDescBlock(6, std::string("ab\0cd", 5), {}, 0, 0, {}),
       QStringLiteral("ab")},
      {"ASCII as Latin-1", rawDescBlock(3, "\xE9t", {}, 0, 0, {}), QString::fromUtf16(u"\u00E9t")},
      {"ScriptCode count bounds the bytes", rawDescBlock(1, "", {}, 0, 2, {'a', 'b', 'c'}),
       QStringLiteral("ab")},
      {"nothing at all", rawDescBlock(0, "", {}, 0, 0, {'a'}), QString()},
      {"setDesc block", descBlock("Printer"), QStringLiteral("Printer")},
  };
  // SCOPED_TRACE adds the case name to every failure reported inside the loop body.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(c.block), c.expected);
  }
  EXPECT_EQ(taghelper::descriptionText(nullptr), QString());
}

// Counts that reach past the block must read as empty parts, never beyond it.
TEST(TagHelper, DescriptionOfATruncatedBlock) {
  // ASCII count 1 holds only its NUL, at byte 12, so the Unicode language code sits at 13 and the
  // Unicode count at 17, that is 16 + 1.
  Bytes b = rawDescBlock(1, "", {'A', 'B'}, 0, 0, {});
  testsupport::putU32(b, 16 + 1, 100000);  // Unicode count far past the block
  EXPECT_EQ(describe(b), QString());
  Bytes cut = descBlock("Printer");
  // Fourteen bytes keep the ASCII count at offset 8 but only two of its text bytes, so the count
  // reaches past the end.
  cut.resize(14);
  EXPECT_EQ(describe(cut), QString());
}

TEST(TagHelper, MacRoman) {
  const uint8_t bytes[] = {'A', 0x80, 0xA5, 0xDB, 0xF0, 0xFF, 0x7F, 0, 'Z'};
  // Nine bytes are offered, but reading stops at the NUL: seven characters come out, and the 'Z'
  // after it is never read.
  EXPECT_EQ(taghelper::macRomanText(0, bytes, int(sizeof bytes)),
            QString::fromUtf16(u"A\u00C4\u2022\u20AC\uF8FF\u02C7\u007F"));
  // The count bounds the read: four bytes give four characters.
  EXPECT_EQ(taghelper::macRomanText(0, bytes, 4), QString::fromUtf16(u"A\u00C4\u2022\u20AC"));
  EXPECT_EQ(taghelper::macRomanText(0, bytes, 0), QString());
  EXPECT_EQ(taghelper::macRomanText(0, nullptr, 5), QString());

  // Every byte from 1 to 0x7F is itself.
  uint8_t ascii[127];
  // Bytes 1 to 127; 0 is left out because it ends the text.
  for (int i = 0; i < 127; ++i) ascii[i] = uint8_t(i + 1);
  const QString s = taghelper::macRomanText(0, ascii, 127);
  ASSERT_EQ(s.size(), 127);
  for (int i = 0; i < 127; ++i) EXPECT_EQ(s[i].unicode(), i + 1);
}

TEST(TagHelper, OtherScriptCodesAreNotedAndReadAsMacRoman) {
  const uint8_t bytes[] = {0xDB, 'x'};
  {
    // Each capture lives in its own block, so the previous handler is back before the next capture
    // is installed, and each check sees only its own lines.
    DebugCapture capture;
    EXPECT_EQ(taghelper::macRomanText(0, bytes, 2), QString::fromUtf16(u"\u20ACx"));
    EXPECT_TRUE(DebugCapture::lines().isEmpty());
  }
  {
    DebugCapture capture;
    // Any code but 0 is still read as Mac OS Roman, and the code is named in one debug line.
    EXPECT_EQ(taghelper::macRomanText(1, bytes, 2), QString::fromUtf16(u"\u20ACx"));
    EXPECT_EQ(DebugCapture::lines(),
              QStringList{QStringLiteral("scriptCode code 1, but using MacRoman encoding")});
  }
  {
    DebugCapture capture;
    // The same note comes through descriptionText when it falls back to ScriptCode with code 25.
    EXPECT_EQ(describe(rawDescBlock(1, "", {}, 25, 1, {0xF0})), QString::fromUtf16(u"\uF8FF"));
    EXPECT_EQ(DebugCapture::lines(),
              QStringList{QStringLiteral("scriptCode code 25, but using MacRoman encoding")});
  }
}

TEST(TagHelper, TagTextByTheTagsOwnType) {
  EXPECT_EQ(taghelper::tagText(nullptr), QString());
  // The text is taken from the block's text type under any signature, here the nonstandard "Dnot"
  // and "Dink".
  EXPECT_EQ(taghelper::tagText(makeTag("Dnot", textBlock("Notes here")).get()),
            QStringLiteral("Notes here"));
  Bytes latin = textBlock("x");
  // Byte 8 is the first text byte, after the four-byte type and four reserved bytes; 0xE9 must
  // come out as the single Latin-1 character U+00E9.
  latin[8] = 0xE9;
  EXPECT_EQ(taghelper::tagText(makeTag("Dink", latin).get()), QString(QChar(0xE9)));
  // A desc block under the dmdd signature goes through the description rules.
  EXPECT_EQ(taghelper::tagText(makeTag("dmdd", descBlock("Model")).get()), QStringLiteral("Model"));
  // A type without text: nothing, whatever its bytes.
  EXPECT_EQ(taghelper::tagText(makeTag("desc", testsupport::xyzBlock(0.9, 1.0, 0.8)).get()),
            QString());
  EXPECT_EQ(taghelper::tagText(makeTag("desc", a2bBlock(3)).get()), QString());
}

TEST(TagHelper, LocalizedTextPrefersEnglishUS) {
  const Bytes both = mlucBlock({{"de", "DE", u"Drucker"}, {"en", "US", u"Printer"}});
  // The en-US record wins even when it is not the first.
  EXPECT_EQ(taghelper::tagText(makeTag("desc", both).get()), QStringLiteral("Printer"));
  const Bytes noEnglish = mlucBlock({{"fr", "FR", u"Imprimante"}, {"de", "DE", u"Drucker"}});
  // Without en-US, the first record is taken.
  EXPECT_EQ(taghelper::tagText(makeTag("desc", noEnglish).get()), QStringLiteral("Imprimante"));
  EXPECT_EQ(taghelper::tagText(makeTag("desc", mlucBlock({})).get()), QString());
  // A string said to lie past the block reads as nothing.
  Bytes cut = mlucBlock({{"en", "US", u"Printer"}});
  // Byte 20 is the first record's string length (16-byte header, then 2-byte language and 2-byte
  // country codes); 4000 reaches far past the block.
  testsupport::putU32(cut, 20, 4000);
  EXPECT_EQ(taghelper::tagText(makeTag("desc", cut).get()), QString());
}

namespace {

// A lutBtoA table of three inputs and one output with the given grid.
Bytes version4Grid(const std::vector<unsigned>& grid, unsigned precision) {
  testsupport::MabSpec s;
  s.aToB = false;
  s.nIn = 3;
  s.nOut = 1;
  s.b = {testsupport::curvBlock(0), testsupport::curvBlock(0), testsupport::curvBlock(0)};
  s.a = {testsupport::curvBlock(0)};
  s.grid = grid;
  // Precision 1 is what the expected text shows as "8 bit".
  s.precision = precision;
  // One CLUT value per grid point with one output, e.g. 5 × 9 × 17 = 765 values, all 32768.
  s.clut.assign(size_t(grid[0]) * grid[1] * grid[2], 32768);
  return testsupport::mabBlock(s);
}

// Three channels without a CLUT: B curves alone, or (lutAtoB) M curves, the
// matrix and B curves.
Bytes version4Curves(bool withMatrix) {
  testsupport::MabSpec s;
  // aToB doubles as the switch: the matrix form is a lutAtoB, curves alone a lutBtoA.
  s.aToB = withMatrix;
  const Bytes c = testsupport::curvBlock(1.8);
  s.b = {c, c, c};
  if (withMatrix) {
    s.m = {c, c, c};
    // An identity 3 × 3 matrix followed by three zero offsets.
    s.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  }
  return testsupport::mabBlock(s);
}

}  // namespace

TEST(TagHelper, ClutSizeText) {
  struct Case {
    const char* name;
    Bytes block;
    QString expected;
  } cases[] = {
      {"lut16, four inputs", a2bBlock(4, 17), QStringLiteral("CLUT (17x17x17x17) 16 bit")},
      {"lut8, three inputs", b2aBlock(4, 33, 0, false), QStringLiteral("CLUT (33x33x33) 8 bit")},
      {"lut16, one input",
       testsupport::lutBlock(true, 1, 3, 2,
                             [](const std::vector<double>&, unsigned) { return 0.5; }),
       QStringLiteral("CLUT (2) 16 bit")},
      {"another type", testsupport::block("XYZ ", 64),
       QStringLiteral("Unsupported table type 'XYZ '")},
      // Version 4 tables are named before their grid.
      {"lutAtoB, four inputs", testsupport::mabFromLut16(a2bBlock(4, 17), true),
       QStringLiteral("lutAtoB, CLUT (17x17x17x17) 16 bit")},
      {"lutBtoA", testsupport::mabFromLut16(b2aBlock(4, 33), false),
       QStringLiteral("lutBtoA, CLUT (33x33x33) 16 bit")},
      {"lutBtoA, 1-byte grid of its own size per input", version4Grid({5, 9, 17}, 1),
       QStringLiteral("lutBtoA, CLUT (5x9x17) 8 bit")},
      {"lutBtoA, curves alone", version4Curves(false), QStringLiteral("lutBtoA, curves")},
      {"lutAtoB, matrix and curves", version4Curves(true),
       QStringLiteral("lutAtoB, matrix and curves")},
      {"damaged lutAtoB", testsupport::block("mAB ", 64), QStringLiteral("Damaged table")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(taghelper::clutSizeText(makeTag("A2B0", c.block).get()), c.expected);
  }
  // Four inputs on a 9-point grid need far more than 300 bytes, so the cut block must read as
  // damaged rather than give a grid size.
  Bytes cut = a2bBlock(4, 9);
  cut.resize(300);
  // The log is cleared before and after, so entries written while reading the damaged table do not
  // reach other tests.
  clearLog();
  EXPECT_EQ(taghelper::clutSizeText(makeTag("A2B0", cut).get()), QStringLiteral("Damaged table"));
  clearLog();
}

namespace {

// A profile in memory holding the given table tags ("A2B0" -> block).
std::unique_ptr<csICCProfile> tableProfile(const std::vector<Tag>& tags) {
  auto profile = std::make_unique<csICCProfile>();
  for (const Tag& t : tags) {
    std::unique_ptr<csICCTag> tag(
        tagFactory(readSig(reinterpret_cast<const uint8_t*>(t.signature.data())),
                   uint32_t(t.data.size()), t.data.data()));
    profile->tagTable().addTag(tag.get());
  }
  return profile;
}

// A row with neither name nor size prints as "-", so an empty row still takes its place; any other
// row prints as "name | size".
std::vector<std::string> rowTexts(const taghelper::TableRows& rows) {
  std::vector<std::string> out;
  for (const taghelper::TableRow& r : rows.rows)
    out.push_back(r.name.isEmpty() && r.size.isEmpty() ? std::string("-")
                                                       : (r.name + " | " + r.size).toStdString());
  return out;
}

}  // namespace

// Which tables are listed, in which row, after byte-identical ones are dropped.
TEST(TagHelper, TableRowsDropDuplicates) {
  // Grid sizes tell the tables apart in the size text.
  const Bytes g3 = a2bBlock(4, 3), g5 = a2bBlock(4, 5), g7 = a2bBlock(4, 7);
  // The third argument changes the contents but not the grid, so only a byte comparison tells it
  // from g5.
  const Bytes g5b = a2bBlock(4, 5, 3.0);  // same size as g5, other bytes
  const std::string s3 = "CLUT (3x3x3x3) 16 bit", s5 = "CLUT (5x5x5x5) 16 bit",
                    s7 = "CLUT (7x7x7x7) 16 bit";
  // Rows run colorimetric (A2B1), perceptual (A2B0), saturated (A2B2), whatever the tag order; a
  // table equal to one earlier in that order is dropped, and a lone table is "Single table" in row
  // 0. In "0 equals 2, 1 differs", A2B2 goes, leaving A2B1's 3-grid and A2B0's 5-grid.
  struct Case {
    const char* name;
    std::vector<Tag> tags;
    std::vector<std::string> rows;
  } cases[] = {
      {"all three identical",
       {{"A2B0", g5}, {"A2B1", g5}, {"A2B2", g5}},
       {"Single table | " + s5, "-", "-"}},
      {"0 equals 2, 1 differs",
       {{"A2B0", g5}, {"A2B1", g3}, {"A2B2", g5}},
       {"Colorimetric table | " + s3, "Inverse perceptual table | " + s5, "-"}},
      {"0 equals 1, 2 differs",
       {{"A2B0", g5}, {"A2B1", g5}, {"A2B2", g7}},
       {"Colorimetric table | " + s5, "-", "Inverse saturated table | " + s7}},
      {"1 equals 2, 0 differs",
       {{"A2B0", g3}, {"A2B1", g5}, {"A2B2", g5}},
       {"Colorimetric table | " + s5, "Inverse perceptual table | " + s3, "-"}},
      {"same size, other bytes",
       {{"A2B0", g5}, {"A2B1", g5b}},
       {"Colorimetric table | " + s5, "Inverse perceptual table | " + s5, "-"}},
      {"only 0 and 2, different",
       {{"A2B0", g3}, {"A2B2", g7}},
       {"-", "Inverse perceptual table | " + s3, "Inverse saturated table | " + s7}},
      {"all different",
       {{"A2B2", g7}, {"A2B1", g5}, {"A2B0", g3}},
       {"Colorimetric table | " + s5, "Inverse perceptual table | " + s3,
        "Inverse saturated table | " + s7}},
      {"only 2", {{"A2B2", g7}}, {"Single table | " + s7, "-", "-"}},
      {"none", {}, {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto profile = tableProfile(c.tags);
    EXPECT_EQ(rowTexts(taghelper::tableRows(profile.get(), false)), c.rows);
    // The same tables under B2A signatures, with the separation names.
    std::vector<Tag> b2a = c.tags;
    std::vector<std::string> rows = c.rows;
    // Keeps the last character, the intent digit: A2B1 becomes B2A1.
    for (Tag& t : b2a) t.signature = "B2A" + t.signature.substr(3);
    // rfind(prefix, 0) == 0 tests whether r starts with prefix; only the two inverse names change,
    // while Colorimetric and Single table stay.
    for (std::string& r : rows) {
      if (r.rfind("Inverse perceptual", 0) == 0)
        r = "Perceptual" + r.substr(std::string("Inverse perceptual").size());
      if (r.rfind("Inverse saturated", 0) == 0)
        r = "Saturated" + r.substr(std::string("Inverse saturated").size());
    }
    const auto separation = tableProfile(b2a);
    EXPECT_EQ(rowTexts(taghelper::tableRows(separation.get(), true)), rows);
    // Tables of one block never show up in the other.
    EXPECT_EQ(rowTexts(taghelper::tableRows(separation.get(), false)),
              (std::vector<std::string>{"-", "-", "-"}));
  }
  EXPECT_EQ(rowTexts(taghelper::tableRows(nullptr, false)),
            (std::vector<std::string>{"-", "-", "-"}));
}

// Without tables, the converters' tone curves: an RGB device's colorant
// matrix on XYZ, a gray device's curve; the type of each table row; the
// connection space as the General tab names it.
TEST(TagHelper, ToneCurveRowsTypesAndConnectionSpace) {
  // Colorant and tone-curve tags as an RGB matrix/TRC profile holds them; gray has only kTRC.
  const std::vector<Tag> matrix = {{"rXYZ", testsupport::xyzBlock(0.4361, 0.2225, 0.0139)},
                                   {"gXYZ", testsupport::xyzBlock(0.3851, 0.7169, 0.0971)},
                                   {"bXYZ", testsupport::xyzBlock(0.1431, 0.0606, 0.7141)},
                                   {"rTRC", testsupport::curvBlock(2.2)},
                                   {"gTRC", testsupport::curvBlock(2.2)},
                                   {"bTRC", testsupport::curvBlock(2.2)}};
  const std::vector<Tag> gray = {{"kTRC", testsupport::curvBlock(1.8)}};
  struct Case {
    const char* name;
    std::vector<Tag> tags;
    const char *space, *pcs;
    // Expected row 0 for proofing and for separation, row 0's type, and the connection-space text.
    std::string proofing, separation, type, connection;
  } cases[] = {
      {"RGB display on XYZ", matrix, "RGB ", "XYZ ", "All intents | Matrix/TRC",
       "All intents | Matrix/TRC, inverted", "Matrix/TRC", "XYZ"},
      {"gray display on XYZ", gray, "GRAY", "XYZ ", "All intents | Gray TRC",
       "All intents | Gray TRC, inverted", "Gray TRC", "XYZ"},
      {"gray press on Lab", gray, "GRAY", "Lab ", "All intents | Gray TRC",
       "All intents | Gray TRC, inverted", "Gray TRC", "Lab"},
      {"matrix on Lab: no way", matrix, "RGB ", "Lab ", "-", "-", "", "Lab"},
      {"gray curve on an RGB device: no way", gray, "RGB ", "XYZ ", "-", "-", "", "XYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto profile = tableProfile(c.tags);
    // Colour space and PCS are set after the tags, from four-character signature texts.
    profile->header().setColorSpace(readSig(reinterpret_cast<const uint8_t*>(c.space)));
    profile->header().setPcs(readSig(reinterpret_cast<const uint8_t*>(c.pcs)));
    const taghelper::TableRows proofing = taghelper::tableRows(profile.get(), false);
    EXPECT_EQ(rowTexts(proofing), (std::vector<std::string>{c.proofing, "-", "-"}));
    EXPECT_EQ(rowTexts(taghelper::tableRows(profile.get(), true)),
              (std::vector<std::string>{c.separation, "-", "-"}));
    EXPECT_EQ(proofing.rows[0].type.toStdString(), c.type);
    // The trailing space of the signature is not part of the name: "XYZ " gives "XYZ".
    EXPECT_EQ(taghelper::connectionSpaceText(profile.get()).toStdString(), c.connection);
  }
  // A table of the block comes before the curves.
  auto both = tableProfile({{"A2B0", a2bBlock(3, 5)}, {"rXYZ", matrix[0].data}});
  EXPECT_EQ(rowTexts(taghelper::tableRows(both.get(), false)),
            (std::vector<std::string>{"Single table | CLUT (5x5x5) 16 bit", "-", "-"}));

  const struct {
    Bytes block;
    const char* type;
  } types[] = {{a2bBlock(4, 5), "lut16"},
               {b2aBlock(4, 5, 0, false), "lut8"},
               {testsupport::mabFromLut16(a2bBlock(4, 5), true), "lutAtoB"},
               {testsupport::mabFromLut16(b2aBlock(4, 5), false), "lutBtoA"},
               {testsupport::curvBlock(1.0), "curv"}};
  for (const auto& t : types)
    EXPECT_EQ(taghelper::tableType(makeTag("A2B0", t.block).get()).toStdString(), t.type);
  // A null tag gives an empty type, as a null profile gives an empty connection space.
  EXPECT_EQ(taghelper::tableType(nullptr), QString());
  EXPECT_EQ(taghelper::connectionSpaceText(nullptr), QString());
}

// A table that has been evaluated holds its lut16 entries in host order; it is
// still the same table as its byte-identical twin from the file.
TEST(TagHelper, EvaluatedTableStillMatchesItsTwin) {
  const Bytes g5 = a2bBlock(4, 5);
  auto profile = tableProfile({{"A2B0", g5}, {"A2B1", g5}});
  // The lut16 class; toNativeOrder puts its entries into host order, which the twin from the file
  // lacks.
  auto* a2b1 = dynamic_cast<csICCmft2Tag*>(profile->tagTable().findTag(makeSig("A2B1")));
  ASSERT_TRUE(a2b1);
  a2b1->toNativeOrder();
  ASSERT_TRUE(a2b1->nativeOrder());
  EXPECT_EQ(rowTexts(taghelper::tableRows(profile.get(), false)),
            (std::vector<std::string>{"Single table | CLUT (5x5x5x5) 16 bit", "-", "-"}));
  EXPECT_TRUE(a2b1->nativeOrder());  // the comparison left the table as it was
}

// Damaged blocks of every type the helpers read: whatever their counts claim,
// reading them stays inside the block (run under the sanitizers to see it).
TEST(TagHelper, RandomBlocksAreReadSafely) {
  const char* const types[] = {"desc", "text", "mluc", "mft1", "mft2", "XYZ ", "mAB ", "mBA "};
  // A fixed seed, so every run sees the same 3000 blocks.
  uint32_t state = 12345;
  auto next = [&state]() {
    // A linear congruential step modulo 2^32 through unsigned overflow; the shift drops the low
    // bits, which repeat with short periods.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  clearLog();
  for (int round = 0; round < 3000; ++round) {
    // round % 8 cycles through all eight types in turn.
    const char* type = types[round % 8];
    // Between 4 and 163 bytes; bytes from 4 on are random, bytes 0 to 3 get the type below.
    Bytes b(4 + next() % 160, 0);
    for (size_t i = 4; i < b.size(); ++i) b[i] = uint8_t(next());
    // Small counts now and then, so that parts are found and read.
    if (b.size() >= 12 && next() % 2) testsupport::putU32(b, 8, next() % 40);
    testsupport::putText(b, 0, type);
    // The signature is always "desc"; the type written at byte 0 is what varies.
    auto tag = makeTag("desc", b);
    ASSERT_TRUE(tag);
    const QString text = taghelper::tagText(tag.get());
    const QString size = taghelper::clutSizeText(tag.get());
    // The decoded text may not hold more characters than the block has bytes.
    EXPECT_LE(text.size(), qsizetype(b.size()));
    // clutSizeText gives a text for any type, such as "Unsupported table type" or "Damaged table".
    EXPECT_FALSE(size.isEmpty());
    // The log is cleared every 500 rounds so entries from damaged blocks do not pile up.
    if (round % 500 == 0) clearLog();
  }
  clearLog();
}
