// The tag inventory: the list against Little CMS on every packaged profile,
// decoded values against the engine's own accessors, every kind of tag of a
// sample profile, the reasons of refused tags, sharing by block and by copy,
// the caps on hostile counts, and the diagnostic log left as it was.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "LogProbe.h"
#include "TagInventory.h"
#include "TagSamples.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCmABTag.h"
#include "csICCmftTag.h"
#include "csICCmlucTag.h"
#include "csICCparaTag.h"
#include "csICCpseqTag.h"
#include "csICCtextTag.h"

namespace {

using testsupport::Bytes;
using testsupport::TagSpec;
using K = TagEntry::Kind;

// Reads the bytes and records a failed read as a test failure carrying the inventory's own
// message. The inventory is returned either way, so the later checks still run on whatever it
// holds.
TagInventory inventoryOf(const Bytes& bytes) {
  TagInventory inventory;
  EXPECT_TRUE(inventory.read(bytes.data(), bytes.size())) << inventory.failure();
  return inventory;
}

// Finds an entry by its four-character signature and expects exactly one match. With no match it
// returns a static default entry, so callers can go on reading fields without a dangling
// reference. With several matches it reports the failure and returns the first one.
const TagEntry& entry(const TagInventory& inventory, const char (&sig)[5]) {
  const std::vector<int> found = inventory.find(makeSig(sig));
  EXPECT_EQ(found.size(), 1u) << sig;
  static const TagEntry none;
  return found.empty() ? none : inventory.entries()[size_t(found.front())];
}

// The signature word as Little CMS holds it (host value of the big-endian bytes).
uint32_t lcmsSig(icSig sig) { return readU32(reinterpret_cast<const uint8_t*>(&sig)); }

// Profiles to compare on: the packaged ones and the generator's samples.
std::vector<std::string> realProfiles() {
  // The error_code overload of directory_iterator makes a missing samples directory add no paths
  // instead of throwing.
  std::vector<std::string> paths = testsupport::allSystemProfiles();
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(GAMUTRY_SAMPLES_DIR, ec))
    if (f.path().extension() == ".icc") paths.push_back(f.path().string());
  return paths;
}

// Each packaged profile must give the same number of tags as Little CMS, in the same directory
// order, with the same signatures and raw sizes. Any tag Little CMS links to an earlier one must
// be listed as sharing that tag's block.
TEST(TagInventory, ListEqualsLittleCmsOnEveryPackagedProfile) {
  const std::vector<std::string> paths = testsupport::allSystemProfiles();
  if (paths.empty()) GTEST_SKIP() << "no packaged profiles";
  size_t tags = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Bytes bytes = testsupport::readFile(path);
    const TagInventory inventory = inventoryOf(bytes);
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(h, nullptr);
    const cmsInt32Number count = cmsGetTagCount(h);
    // Entries are compared with Little CMS by index, so the inventory must keep the directory
    // order.
    ASSERT_EQ(inventory.entries().size(), size_t(count));
    // directoryCount is the count the directory claims. It equals the list size here only because
    // these profiles stay under the tag cap.
    EXPECT_EQ(inventory.directoryCount(), uint64_t(count));
    for (cmsInt32Number i = 0; i < count; ++i) {
      const TagEntry& e = inventory.entries()[size_t(i)];
      const cmsTagSignature sig = cmsGetTagSignature(h, cmsUInt32Number(i));
      EXPECT_EQ(lcmsSig(e.signature), uint32_t(sig)) << i;
      // cmsReadRawTag with a null buffer returns the tag's raw size, which is compared to the
      // entry's size.
      EXPECT_EQ(e.size, cmsReadRawTag(h, sig, nullptr, 0)) << SigText(e.signature).text;
      // A tag Little CMS links to an earlier one points at the same block.
      const cmsTagSignature linked = cmsTagLinkedTo(h, sig);
      // cmsTagLinkedTo gives 0 for a tag that is not linked, so only linked tags are searched.
      if (linked != 0) {
        bool found = false;
        for (const TagEntry::Share& s : e.sharedWith)
          found |= s.sameBlock &&
                   lcmsSig(inventory.entries()[size_t(s.index)].signature) == uint32_t(linked);
        EXPECT_TRUE(found) << SigText(e.signature).text;
      }
      ++tags;
    }
    cmsCloseProfile(h);
  }
  // The summary line mimics the bracketed gtest output so it reads alongside it.
  std::printf("[ tags     ] %zu profiles, %zu tags, the same as Little CMS's\n", paths.size(),
              tags);
}

// Entry i of the inventory is compared with tag i of the engine's tag table, so both must keep
// directory order. Each tag class checks its own decoded fields; a curv, para, mft or mAB tag that
// the engine does not find valid or usable is checked only for signature and size.
TEST(TagInventory, DecodedValuesAreTheEnginesOwn) {
  std::vector<Bytes> all{testsupport::everyKindProfile()};
  for (const std::string& path : realProfiles()) all.push_back(testsupport::readFile(path));
  for (const Bytes& bytes : all) {
    const TagInventory inventory = inventoryOf(bytes);
    csICCProfile engine;
    // setProfile returns 0 on success.
    ASSERT_EQ(engine.setProfile(bytes.data(), bytes.size()), 0);
    for (size_t i = 0; i < inventory.entries().size(); ++i) {
      const TagEntry& e = inventory.entries()[i];
      csICCTag* tag = engine.tagTable().tagAt(int(i));
      ASSERT_NE(tag, nullptr);
      SCOPED_TRACE(SigText(e.signature).text);
      EXPECT_EQ(e.signature, tag->signature());
      EXPECT_EQ(e.size, tag->size());
      if (auto* x = dynamic_cast<csICCXYZTag*>(tag)) {
        // records keeps the count the tag claims, while the loop runs only over the decoded list,
        // which the cap may have shortened.
        EXPECT_EQ(e.records, x->numberOfXYZ());
        for (uint32_t k = 0; k < e.xyz.size(); ++k) {
          float X, Y, Z;
          ASSERT_EQ(x->getXYZ(X, Y, Z, k), 0);
          EXPECT_EQ(e.xyz[k].X, X);
          EXPECT_EQ(e.xyz[k].Y, Y);
          EXPECT_EQ(e.xyz[k].Z, Z);
          if (e.xyz[k].hasXy) {
            // The chromaticity is recomputed in double from the engine's float XYZ: x = X / (X + Y
            // + Z). It is checked only where the entry has one.
            EXPECT_DOUBLE_EQ(e.xyz[k].x, double(X) / (double(X) + Y + Z));
          }
        }
      } else if (auto* c = dynamic_cast<csICCcurvTag*>(tag); c && c->isValid()) {
        EXPECT_EQ(e.curve.entries, c->numEntries());
        // A stored gamma is compared only for a gamma curve that is not the identity.
        if (c->isGamma() && !c->isIdentity()) {
          EXPECT_EQ(e.curve.gamma, c->gamma());
        }
        ASSERT_EQ(e.curve.samples.size(), 11u);
        for (int k = 0; k <= 10; ++k) {
          // The eleven samples are taken at k/10 of full scale: the inputs are 0, 6553.5, …,
          // 65535. The engine's output is on the 0..65535 scale and is divided down to 0..1 for
          // the comparison.
          double in = 6553.5 * k, out = -1;
          c->evaluate(&in, &out, 1);
          EXPECT_EQ(e.curve.samples[size_t(k)], out / 65535) << k;
        }
      } else if (auto* p = dynamic_cast<csICCparaTag*>(tag); p && p->isUsable()) {
        EXPECT_EQ(e.curve.function, p->functionType());
        const double params[7] = {p->gamma(), p->a(), p->b(), p->c(), p->d(), p->e(), p->f()};
        for (size_t k = 0; k < e.curve.parameters.size(); ++k)
          EXPECT_EQ(e.curve.parameters[k], params[k]);
        ASSERT_EQ(e.curve.samples.size(), 11u);
        // Only the middle sample is checked: input 32767.5, which is k = 5.
        double in = 6553.5 * 5, out = -1;
        p->evaluate(&in, &out, 1);
        EXPECT_EQ(e.curve.samples[5], out / 65535);
      } else if (auto* m = dynamic_cast<csICCmftTag*>(tag); m && m->isValid()) {
        EXPECT_EQ(e.lut.inputs, m->numInputChannels());
        EXPECT_EQ(e.lut.outputs, m->numOutputChannels());
        for (uint32_t d = 0; d < m->numInputChannels(); ++d)
          EXPECT_EQ(e.lut.gridPoints[d], m->numGridPoints(d));
        EXPECT_EQ(e.lut.inputEntries, m->numInputEntries());
        EXPECT_EQ(e.lut.outputEntries, m->numOutputEntries());
        EXPECT_EQ(e.lut.bytesPerEntry, m->bytesPerEntry());
        for (int k = 0; k < 9; ++k)
          EXPECT_EQ(e.lut.matrix[size_t(k)], readS15Fixed16(m->data() + 12 + 4 * k));
        // The last entry of each input table.
        std::vector<uint16_t> index(m->numInputChannels(), uint16_t(m->numInputEntries() - 1)),
            out(m->numInputChannels());
        // Every channel is indexed at numInputEntries − 1, the last entry of each input table. The
        // result must equal the last point plotted for that channel in the first curve set.
        m->getInputEntries(index.data(), out.data());
        for (uint32_t ch = 0; ch < m->numInputChannels(); ++ch)
          EXPECT_EQ(e.lut.curves[0].curves[ch].plot.back(), out[ch] / 65535.0);
      } else if (auto* a = dynamic_cast<csICCmABTag*>(tag); a && a->isValid()) {
        using E = csICCmABTag::Element;
        EXPECT_EQ(e.lut.aToB, a->isAToB());
        EXPECT_EQ(e.lut.inputs, a->numInputChannels());
        EXPECT_EQ(e.lut.outputs, a->numOutputChannels());
        // Grid points are listed only when a CLUT element is present; otherwise the list is empty.
        EXPECT_EQ(e.lut.gridPoints.size(), a->has(E::CLUT) ? a->numInputChannels() : 0u);
        for (size_t d = 0; d < e.lut.gridPoints.size(); ++d)
          EXPECT_EQ(e.lut.gridPoints[d], a->numGridPoints(unsigned(d)));
        EXPECT_EQ(e.lut.bytesPerEntry, a->bytesPerEntry());
        unsigned present = 0;
        // The present elements are counted by summing has() as 0 or 1 over every element kind.
        for (unsigned k = 0; k < csICCmABTag::NUM_ELEMENTS; ++k) present += a->has(E(k));
        EXPECT_EQ(e.lut.elements.size(), present);
        if (a->has(E::MATRIX)) {
          double matrix[12];
          // getMatrix fills twelve values, and the entry's matrix must hold all twelve in the same
          // order.
          a->getMatrix(matrix);
          EXPECT_EQ(e.lut.matrix, std::vector<double>(matrix, matrix + 12));
        }
      } else if (auto* d = dynamic_cast<csICCdescTag*>(tag)) {
        EXPECT_EQ(e.text.latin1, std::string(d->asciiText()));
        EXPECT_EQ(e.text.hasUnicode, d->unicodeCount() > 0);
        EXPECT_EQ(e.text.scriptBytes.size(), d->scriptCodeCount());
      } else if (auto* l = dynamic_cast<csICCmlucTag*>(tag)) {
        EXPECT_EQ(e.records, l->numberOfRecords());
        for (uint32_t k = 0; k < e.localized.size(); ++k) {
          size_t units = 0;
          // Counts the non-zero UTF-16 units of each name. nameLength is in bytes, so it is
          // halved, and a null nameData counts nothing. The decoded text must hold exactly that
          // many units.
          for (uint32_t u = 0; l->nameData(k) && u < l->nameLength(k) / 2; ++u)
            units += readU16(l->nameData(k) + 2 * u) != 0;
          EXPECT_EQ(e.localized[k].text.size(), units);
        }
      } else if (auto* t = dynamic_cast<csICCtextTag*>(tag)) {
        EXPECT_EQ(e.text.latin1, std::string(t->text()));
      } else if (auto* s = dynamic_cast<csICCpseqTag*>(tag)) {
        EXPECT_EQ(e.records, s->count());
        for (uint32_t k = 0; k < e.sequence.size(); ++k) {
          icSig maker = 0, model = 0, tech = 0;
          uint64_t attributes = 0;
          // getDescription returns 0 on success; manufacturer, model, attributes and technology
          // must all match the entry.
          ASSERT_EQ(s->getDescription(k, &maker, &model, &attributes, &tech), 0);
          EXPECT_EQ(e.sequence[k].manufacturer, maker);
          EXPECT_EQ(e.sequence[k].model, model);
          EXPECT_EQ(e.sequence[k].attributes, attributes);
          EXPECT_EQ(e.sequence[k].technology, tech);
        }
      }
    }
  }
}

TEST(TagInventory, ReadsEveryKindOfTag) {
  // The marker makes the log non-empty before the read, so the unchanged count and text show that
  // reading the inventory logged nothing.
  logInfo("marker", "before the inventory");
  const unsigned logged = logCount();
  const std::string before = testsupport::logAsText();
  const TagInventory inventory = inventoryOf(testsupport::everyKindProfile());
  EXPECT_EQ(logCount(), logged);
  EXPECT_EQ(testsupport::logAsText(), before);

  for (const TagEntry& e : inventory.entries()) {
    // The sample profile is well formed, so no tag may be refused or carry warnings.
    EXPECT_FALSE(e.refused) << SigText(e.signature).text << e.reason;
    EXPECT_TRUE(e.warnings.empty()) << SigText(e.signature).text;
  }
  const TagEntry& desc = entry(inventory, "desc");
  EXPECT_EQ(desc.kind, K::Description);
  EXPECT_EQ(desc.text.latin1, "Sample display");
  EXPECT_EQ(desc.text.unicode, u"Sample \u2713");
  EXPECT_EQ(desc.text.scriptBytes, "Sample");

  const TagEntry& cprt = entry(inventory, "cprt");
  ASSERT_EQ(cprt.localized.size(), 4u);
  EXPECT_EQ(cprt.text.unicode, u"No copyright, use freely");
  EXPECT_EQ(cprt.localized[3].language, "el");
  EXPECT_EQ(cprt.localized[3].country, "GR");
  // The first five UTF-16 units of the fourth record, which is Greek, are compared.
  EXPECT_EQ(cprt.localized[3].text.substr(0, 5), u"\u03A7\u03C9\u03C1\u03AF\u03C2");

  const TagEntry& wtpt = entry(inventory, "wtpt");
  ASSERT_EQ(wtpt.xyz.size(), 1u);
  // These are the D50 chromaticities, to four places.
  EXPECT_NEAR(wtpt.xyz[0].x, 0.3457, 1e-4);
  EXPECT_NEAR(wtpt.xyz[0].y, 0.3585, 1e-4);

  const TagEntry& r = entry(inventory, "rTRC");
  EXPECT_EQ(r.curve.kind, TagCurve::Kind::Parametric);
  // Function type 3 holds five parameters: the gamma, then a, b, c and d. With gamma 2.4 it gives
  // the sRGB value 0.2140 at 50 %.
  EXPECT_EQ(r.curve.function, 3);
  ASSERT_EQ(r.curve.parameters.size(), 5u);
  EXPECT_NEAR(r.curve.parameters[0], 2.4, 1e-4);
  EXPECT_NEAR(r.curve.samples[5], 0.2140, 1e-3);  // sRGB at 50 %
  // A parametric curve is plotted at 256 points, while a 16-entry table is plotted at its own 16
  // entries.
  EXPECT_EQ(r.curve.plot.size(), 256u);
  const TagEntry& g = entry(inventory, "gTRC");
  EXPECT_EQ(g.curve.kind, TagCurve::Kind::Gamma);
  // The tolerance of 1/256 is the resolution of the u8Fixed8 gamma stored in a curv tag.
  EXPECT_NEAR(g.curve.gamma, 2.2, 1.0 / 256);
  const TagEntry& b = entry(inventory, "bTRC");
  EXPECT_EQ(b.curve.kind, TagCurve::Kind::Table);
  EXPECT_EQ(b.curve.entries, 16u);
  EXPECT_EQ(b.curve.plot.size(), 16u);

  const TagEntry& a2b0 = entry(inventory, "A2B0");
  EXPECT_FALSE(a2b0.lut.version4);
  EXPECT_EQ(a2b0.lut.gridPoints, (std::vector<int32_t>{9, 9, 9}));
  // A 9 × 9 × 9 grid with three outputs holds 9·9·9·3 = 2187 CLUT values.
  EXPECT_EQ(a2b0.lut.clutValues, 9u * 9 * 9 * 3);
  EXPECT_EQ(a2b0.lut.bytesPerEntry, 2u);
  EXPECT_EQ(a2b0.lut.matrix, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // A lut16 gives two curve sets, the input tables and the output tables, each with one curve per
  // channel.
  ASSERT_EQ(a2b0.lut.curves.size(), 2u);
  EXPECT_EQ(a2b0.lut.curves[0].curves.size(), 3u);
  EXPECT_EQ(a2b0.lut.curves[0].curves[0].plot.size(), 256u);
  // One byte per entry marks B2A0 as a lut8.
  EXPECT_EQ(entry(inventory, "B2A0").lut.bytesPerEntry, 1u);
  const TagEntry& a2b1 = entry(inventory, "A2B1");
  EXPECT_TRUE(a2b1.lut.version4);
  // The elements are listed in processing order: A, CLUT, B for A to B, and B, CLUT, A for B to A.
  EXPECT_EQ(a2b1.lut.elements, (std::vector<std::string>{"A", "CLUT", "B"}));
  const TagEntry& b2a1 = entry(inventory, "B2A1");
  EXPECT_FALSE(b2a1.lut.aToB);
  EXPECT_EQ(b2a1.lut.elements, (std::vector<std::string>{"B", "CLUT", "A"}));
  ASSERT_EQ(b2a1.lut.curves.size(), 2u);
  EXPECT_EQ(b2a1.lut.curves[0].name, "B");
  EXPECT_EQ(b2a1.lut.curves[0].curves[0].kind, TagCurve::Kind::Table);

  // chad is read without being refused, but its kind stays Undecoded.
  EXPECT_EQ(entry(inventory, "chad").kind, K::Undecoded);

  const TagEntry& pseq = entry(inventory, "pseq");
  ASSERT_EQ(pseq.sequence.size(), 2u);
  EXPECT_EQ(pseq.sequence[0].manufacturerText.latin1, "Quorvane");
  EXPECT_EQ(pseq.sequence[0].modelText.latin1, "Display one");
  EXPECT_EQ(pseq.sequence[1].model, makeSig("PRN2"));
  EXPECT_EQ(pseq.sequence[1].modelText.unicode, u"Press two");
  // An empty problem means the second description decoded in full.
  EXPECT_TRUE(pseq.sequence[1].problem.empty());
  const TagEntry& psid = entry(inventory, "psid");
  ASSERT_EQ(psid.sequenceIds.size(), 2u);
  EXPECT_EQ(psid.sequenceIds[1].text.unicode, u"Second profile");
  EXPECT_EQ(entry(inventory, "Dnot").text.latin1, "Made for the tag list tests");
}

// Each refused tag carries what its class logs when built from its bytes,
// and is not decoded; the log is left as it was.
TEST(TagInventory, RefusedTagsCarryTheirClassesReasons) {
  // Cutting the lut16 block in half leaves its tables short of the bytes they claim.
  Bytes truncatedLut =
      testsupport::lutBlock(true, 3, 3, 5, [](const auto&, unsigned) { return 0.5; });
  truncatedLut.resize(truncatedLut.size() / 2);
  testsupport::MabSpec flatGrid;
  // The grid has 1 point on its first axis, so the CLUT holds 1·5·5·3 = 75 values, written as 25 ·
  // 3.
  flatGrid.grid = {1, 5, 5};
  flatGrid.clut.assign(25 * 3, 0);
  // title is a text the reason must contain. An empty title is found at position 0, so it always
  // passes.
  const struct {
    const char* name;
    const char* sig;
    Bytes block;
    const char* title;
  } cases[] = {
      {"curve shorter than its entries", "kTRC", testsupport::truncatedCurvBlock(), ""},
      {"para of function type 9", "rTRC", testsupport::paraBlock(9, {1.0}),
       "unsupported function type"},
      {"para with gamma 0", "rTRC", testsupport::paraBlock(0, {0.0}), ""},
      {"lut16 cut in half", "A2B0", truncatedLut, ""},
      {"mAB with a grid of 1 point", "A2B0", testsupport::mabBlock(flatGrid), "bad lut tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    {
      // The capture lives only in this scope. It collects the errors logged while tagFactory
      // builds the tag class from the raw bytes, and it is gone before the inventory reads the
      // profile.
      LogCapture capture;
      std::unique_ptr<csICCTag> tag(tagFactory(readSig(reinterpret_cast<const uint8_t*>(c.sig)),
                                               uint32_t(c.block.size()), c.block.data()));
      expected = joinEntries(capture.take(LOG_ERROR));
    }
    // Each case must make its class log an error; otherwise the comparison with the reason proves
    // nothing.
    ASSERT_FALSE(expected.empty());
    // The profile holds a plain desc tag at index 0 and the case's tag at index 1.
    const Bytes profile = testsupport::makeProfile(
        {{"desc", testsupport::rawDescBlock(2, "x", {}, 0, 0, {})}, {c.sig, c.block}});
    logInfo("marker", "before");
    const std::string before = testsupport::logAsText();
    const TagInventory inventory = inventoryOf(profile);
    EXPECT_EQ(testsupport::logAsText(), before);
    const TagEntry& e = inventory.entries()[1];
    EXPECT_TRUE(e.refused);
    EXPECT_EQ(e.reason, expected);
    EXPECT_NE(e.reason.find(c.title), std::string::npos) << e.reason;
    EXPECT_EQ(e.kind, K::Undecoded);
    EXPECT_TRUE(e.curve.plot.empty() && e.lut.curves.empty());
    // Refusing the second tag must not affect the first.
    EXPECT_FALSE(inventory.entries()[0].refused);
  }
  // Clears the markers this test logged so they do not reach later tests.
  clearLog();
}

TEST(TagInventory, SharingBySameBlockAndByCopies) {
  const Bytes table =
      testsupport::lutBlock(true, 3, 3, 3, [](const auto& x, unsigned o) { return x[o]; });
  const Bytes other =
      testsupport::lutBlock(true, 3, 3, 3, [](const auto& x, unsigned o) { return 1 - x[o]; });
  // gamt has an empty block; A2B0, A2B1 and A2B2 start with identical bytes, and B2A0 differs.
  Bytes profile = testsupport::makeProfile(
      {{"gamt", {}}, {"A2B0", table}, {"A2B1", table}, {"A2B2", table}, {"B2A0", other}});
  // A2B1 points at A2B0's block; A2B2 keeps a copy of it.
  testsupport::putU32(profile, 136 + 24, testsupport::getU32(profile.data() + 136 + 12));
  const TagInventory inventory = inventoryOf(profile);
  // Sharing by copy can be reported only when the inventory has compared the blocks' bytes.
  ASSERT_TRUE(inventory.bytesCompared());
  // Gives each partner as its signature text and whether it shares the same block, in sharedWith
  // order.
  auto shares = [&](const char(&sig)[5]) {
    std::vector<std::pair<std::string, bool>> s;
    for (const TagEntry::Share& share : entry(inventory, sig).sharedWith)
      s.push_back(
          {SigText(inventory.entries()[size_t(share.index)].signature).text, share.sameBlock});
    return s;
  };
  using S = std::vector<std::pair<std::string, bool>>;
  // Sharing is listed symmetrically and in directory order: A2B0 and A2B1 share one block, and
  // A2B2 holds equal bytes elsewhere.
  EXPECT_EQ(shares("A2B0"), (S{{"A2B1", true}, {"A2B2", false}}));
  EXPECT_EQ(shares("A2B1"), (S{{"A2B0", true}, {"A2B2", false}}));
  EXPECT_EQ(shares("A2B2"), (S{{"A2B0", false}, {"A2B1", false}}));
  EXPECT_EQ(shares("B2A0"), S{});
  EXPECT_EQ(shares("gamt"), S{});  // an empty block shares nothing
}

// Counts far beyond the bytes, and lists too long to show: capped, the
// claimed numbers kept, nothing read outside the blocks.
TEST(TagInventory, HostileCountsAreCapped) {
  using testsupport::putU32;
  std::vector<TagSpec> many;
  // 2000 tags whose signatures repeat after 1000 (t000 to t999, twice), each a 12-byte text block
  // with its own fill byte.
  for (int i = 0; i < 2000; ++i) {
    char sig[5];
    std::snprintf(sig, sizeof sig, "t%03d", i % 1000);
    many.push_back({sig, testsupport::block("text", 12, uint8_t(i))});
  }
  const TagInventory big = inventoryOf(testsupport::makeProfile(many));
  EXPECT_EQ(big.directoryCount(), 2000u);
  // The claimed count stays 2000, while the list stops at MAX_TAGS.
  EXPECT_EQ(big.entries().size(), TagInventory::MAX_TAGS);

  // After the 8-byte header, 1000 records of 12 bytes each: the claim is real, but only
  // MAX_RECORDS are decoded.
  Bytes xyz(8 + 12 * 1000, 0);
  testsupport::putText(xyz, 0, "XYZ ");
  Bytes mluc = testsupport::mlucBlock({{"en", "US", u"x"}});
  // The record count at byte 8 claims far more records than the block holds.
  putU32(mluc, 8, 0x7FFFFFFF);
  Bytes pseq = testsupport::pseqBlock();
  // The count claims 0xFFFFFFFF descriptions. The test expects three entries, the third one
  // carrying a problem.
  putU32(pseq, 8, 0xFFFFFFFF);
  // A 20-byte psid claims a million pairs. The first pair, at bytes 12 and 16, points at offset
  // 4000 with size 100, outside the tag; the second would begin at byte 20, the end of the block.
  Bytes psid(20, 0);
  testsupport::putText(psid, 0, "psid");
  putU32(psid, 8, 1000000);
  putU32(psid, 12, 4000);
  putU32(psid, 16, 100);
  // MAX_TEXT + 100 characters follow the 8-byte header, so the text is cut to MAX_TEXT and marked
  // truncated.
  Bytes longText(8 + TagInventory::MAX_TEXT + 100, 'a');
  testsupport::putText(longText, 0, "text");
  // A 65535-entry ramp of 0..65534: the entry count is kept, and the plot is capped.
  std::vector<uint16_t> steps(65535);
  for (size_t i = 0; i < steps.size(); ++i) steps[i] = uint16_t(i);
  const TagInventory hostile =
      inventoryOf(testsupport::makeProfile({{"wtpt", xyz},
                                            {"cprt", mluc},
                                            {"pseq", pseq},
                                            {"psid", psid},
                                            {"targ", longText},
                                            {"kTRC", testsupport::curvBlock(0, steps)}}));
  const TagEntry& w = entry(hostile, "wtpt");
  EXPECT_EQ(w.records, 1000u);
  EXPECT_EQ(w.xyz.size(), TagInventory::MAX_RECORDS);
  const TagEntry& c = entry(hostile, "cprt");
  EXPECT_EQ(c.records, 0x7FFFFFFFu);
  EXPECT_EQ(c.localized.size(), TagInventory::MAX_RECORDS);
  EXPECT_EQ(c.localized[0].text, u"x");
  const TagEntry& s = entry(hostile, "pseq");
  ASSERT_EQ(s.sequence.size(), 3u);
  EXPECT_TRUE(s.sequence[1].problem.empty());
  EXPECT_FALSE(s.sequence[2].problem.empty());
  const TagEntry& p = entry(hostile, "psid");
  ASSERT_EQ(p.sequenceIds.size(), 2u);  // the second pair lies past the block
  EXPECT_NE(p.sequenceIds[0].problem.find("outside the tag"), std::string::npos);
  EXPECT_NE(p.sequenceIds[1].problem.find("past the end"), std::string::npos);
  const TagEntry& t = entry(hostile, "targ");
  EXPECT_TRUE(t.text.truncated);
  EXPECT_EQ(t.text.latin1.size(), TagInventory::MAX_TEXT);
  const TagEntry& k = entry(hostile, "kTRC");
  EXPECT_EQ(k.curve.entries, 65535u);
  EXPECT_EQ(k.curve.plot.size(), TagInventory::MAX_PLOT_POINTS);
}

TEST(TagInventory, FilesTheEngineRefuses) {
  TagInventory inventory;
  // A path that cannot be opened gives its own fixed message.
  EXPECT_FALSE(inventory.readFile("/nonexistent/profile.icc"));
  EXPECT_EQ(inventory.failure(), "the file cannot be opened");
  // A readable file that is not a profile fails with the engine's "bad profile" reason and leaves
  // the list empty.
  EXPECT_FALSE(inventory.readFile("/etc/hostname"));
  EXPECT_FALSE(inventory.readable());
  EXPECT_NE(inventory.failure().find("bad profile"), std::string::npos) << inventory.failure();
  EXPECT_TRUE(inventory.entries().empty());
  const std::string sample = std::string(GAMUTRY_SAMPLES_DIR) + "/press-cmyk.icc";
  // The same object then reads a valid sample, so a failed read does not prevent a later one; the
  // sample holds 15 tags.
  ASSERT_TRUE(inventory.readFile(sample)) << inventory.failure();
  EXPECT_EQ(inventory.entries().size(), 15u);
}

}  // namespace
