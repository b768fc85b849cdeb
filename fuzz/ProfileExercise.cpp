#include "ProfileExercise.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "ChoiceHash.h"
#include "InkLimits.h"
#include "TagExercise.h"
#include "csICCCodec.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"
#include "csICCmABTag.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"

namespace exercise {

namespace {

volatile uint32_t sink;

void exerciseHeader(const csICCProfileHeader& h) {
  int major = 0, minor = 0, bugfix = 0;
  h.version(&major, &minor, &bugfix);
  uint16_t date[6];
  h.dateTime(&date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
  float x, y, z;
  h.illuminant(&x, &y, &z);
  int32_t rx, ry, rz;
  h.illuminantRaw(&rx, &ry, &rz);
  sink += h.size() + h.cmmType() + uint32_t(major + minor + bugfix) + h.deviceClass() +
          h.colorSpace() + h.pcs() + date[0] + h.magic() + h.platform() + h.flags() +
          h.manufacturer() + h.model() + uint32_t(h.attributes()) + h.renderingIntent() +
          uint32_t(rx ^ ry ^ rz) + h.creator();
  touch(h.profileId(), 16);
  touch(h.colorSpaceName(), 5);
  touch(h.pcsName(), 5);
  for (int level = 0; level <= 3; ++level) sink += h.isValid(level);
}

// A2B0..A2B2 and B2A0..B2A2: the tables the converters below run (when
// their channels fit), so their tags need no interpolator of their own.
bool convertedTable(icSig signature) {
  for (const char* sig : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"})
    if (signature == readSig(reinterpret_cast<const uint8_t*>(sig))) return true;
  return false;
}

// Edge values per channel: every pixel holds one of them in every channel,
// then the same values shifted by one channel, so that channels differ.
const uint16_t kEdges[] = {0, 1, 32768, 65534, 65535};
constexpr unsigned kEdgeCount = sizeof kEdges / sizeof kEdges[0];
constexpr unsigned kPixels = 2 * kEdgeCount;

void convertEdges(csICCProfileConverter& conv) {
  const int nIn = conv.numInputChannels();
  const int nOut = conv.numOutputChannels();
  if (nIn <= 0 || nOut <= 0 || nIn > 16 || nOut > 16) return;
  std::vector<uint16_t> in16(size_t(kPixels) * nIn), out16(size_t(kPixels) * nOut, 0);
  std::vector<double> inD(in16.size()), outD(out16.size(), 0.0);
  for (unsigned p = 0; p < kPixels; ++p)
    for (int c = 0; c < nIn; ++c) {
      const uint16_t v = p < kEdgeCount ? kEdges[p] : kEdges[(p + unsigned(c)) % kEdgeCount];
      in16[p * nIn + c] = v;
      inD[p * nIn + c] = v;
    }
  conv.convert(in16.data(), out16.data(), kPixels, 0, 0);
  conv.convert(inD.data(), outD.data(), kPixels, 0, 0);
  touch(out16.data(), out16.size() * sizeof(uint16_t));
  touch(outD.data(), outD.size() * sizeof(double));
}

// Which converters and ink limits an input runs (see exerciseProfileBytes),
// from its choice hash; null: all of them. A curve table costs 65536
// evaluations (most of an input's time with a version 4 table of parametric
// curves), so the two ways that build tables come in one input of sixteen
// each, and ink limits (whose version 4 input range alone builds them) in
// one of twelve.
struct Choice {
  uint32_t h;
  // The white mode of intent `ri`'s converter in direction `dir`.
  int whiteMode(int dir, int ri) const { return int((h % 3 + unsigned(ri + dir)) % 3); }
  // Whether the interpolators of tables that no converter runs build their
  // curve tables on first use.
  bool tables() const { return ((h >> 8) & 15) == 0; }
  // The intent whose converter builds its curve tables from the first pixel,
  // or -1 for none.
  int tablesIntent() const { return (h >> 12) & 15 ? -1 : int((h >> 16) % 3); }
  // The separation table whose ink limits are found (none in eleven inputs
  // of twelve: the grid walk reads every reachable node, and a version 4
  // table's input range alone takes 65536 pixels), and
  // whether its curve tables come with its first pixel (as
  // computeInkLimits(tag) makes it) or when enough pixels went through (the
  // converters' way).
  unsigned inkTable() const { return (h >> 18) % 36; }
  bool inkTablesFirst() const { return (h >> 26) & 1; }
};

// Header, table look-ups and, when `tags` is set, every tag through its class;
// with a choice (the fuzz target), curves are not evaluated in 16 bits here (their
// tables are built by the converters that use them and fuzzed on blocks of
// their own by the tag target).
void exerciseLoaded(csICCProfile& profile, bool tags, const Choice* choice) {
  exerciseHeader(profile.header());
  sink += profile.isValid() + uint32_t(profile.numColorChannels() + profile.numPcsChannels());

  csICCTagTable& table = profile.tagTable();
  const int n = table.numberOfTags();
  for (int i = 0; i < n; ++i) {
    csICCTag* tag = table.tagAt(i);
    if (!tag) continue;
    sink += uint32_t(table.tagIndex(tag->signature())) + table.hasTag(tag->signature());
    if (tags) {
      TagOptions options;
      options.pipeline = !convertedTable(tag->signature());
      options.copies = false;
      options.curveTables = !choice;
      options.tables = !choice || choice->tables();
      exerciseTag(*tag, options);
    }
  }
  if (n >= 2) sink += table.sameData(0, n - 1);
}

void writeBack(csICCProfile& profile) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  if (profile.writeToMemory(&block, &size) == 0 && block) touch(block, size);
  std::free(block);
}

// Everything after the load; with a choice, the part it picks.
void exerciseProfile(csICCProfile& profile, const Choice* choice) {
  exerciseLoaded(profile, true, choice);

  for (int dir = 0; dir <= 1; ++dir)
    for (int ri = 0; ri <= 2; ++ri)
      for (int wmode = 0; wmode <= 2; ++wmode) {
        if (choice && wmode != choice->whiteMode(dir, ri)) continue;
        csICCProfileConverter conv(&profile, dir, ri, wmode);
        if (conv.prepare() == 0) {
          // One converter of each direction works through curve tables from
          // its first pixel (the way large buffers go, through the fused
          // path); the others evaluate their curves per value, as small
          // buffers do.
          const bool tables = choice ? ri == choice->tablesIntent() : ri == 0 && wmode == 0;
          if (tables && conv.interpolator()) conv.interpolator()->setExpandAfter(0);
          convertEdges(conv);
        }
        touch(conv.describe(), 1);
      }

  // The ink-limit computation on separation tables, whatever their shape.
  const char* separations[] = {"B2A0", "B2A1", "B2A2"};
  for (unsigned k = 0; k < 3; ++k) {
    if (choice && k != choice->inkTable()) continue;
    csICCTag* tag =
        profile.tagTable().findTag(readSig(reinterpret_cast<const uint8_t*>(separations[k])));
    if (!dynamic_cast<csICCmftTag*>(tag) && !dynamic_cast<csICCmABTag*>(tag)) continue;
    InkLimits limits;
    if (!choice || choice->inkTablesFirst()) {
      computeInkLimits(tag, &limits);
      continue;
    }
    std::unique_ptr<csICCmftInterpolator> interp(csICCmftInterpolator::create(tag));
    if (!interp) continue;
    interp->setExpandAfter(csICCmftInterpolator::EXPAND_AFTER);
    computeInkLimits(interp.get(), &limits);
  }
  writeBack(profile);
}

}  // namespace

void exerciseProfile(csICCProfile& profile) { exerciseProfile(profile, nullptr); }

int loadProfileBytes(const uint8_t* data, size_t size) {
  csICCProfile profile;
  const int result = profile.setProfile(data, size);
  if (result == 0) {
    exerciseLoaded(profile, false, nullptr);
    writeBack(profile);
  }
  return result;
}

int exerciseProfileBytes(const uint8_t* data, size_t size, bool choose) {
  csICCProfile profile;
  const int result = profile.setProfile(data, size);
  if (result != 0) return result;
  const Choice choice{choiceHash(data, size)};
  exerciseProfile(profile, choose ? &choice : nullptr);
  return result;
}

}  // namespace exercise
