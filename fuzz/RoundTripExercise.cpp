#include "RoundTripExercise.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "csICCCodec.h"
#include "csICCPCS.h"
#include "csICCProfile.h"
#include "csICCSpace.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCmftInterpolator.h"
#include "csICCmftTag.h"
#include "csICCmlucTag.h"
#include "csICCpseqTag.h"
#include "csICCtextTag.h"
#include "csMatrix3.h"

namespace exercise {

namespace {

using Bytes = std::vector<uint8_t>;

// Collects the first failure; later checks still run (they must not crash
// either) but do not overwrite it.
class Report {
 public:
  void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool failed() const { return !text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void Report::fail(const char* format, ...) {
  if (failed()) return;
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  text_ = buf;
}

// The profile written to memory; empty when writing failed.
Bytes written(csICCProfile& profile) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  Bytes out;
  if (profile.writeToMemory(&block, &size) == 0 && block) out.assign(block, block + size);
  std::free(block);
  return out;
}

bool sameBlock(const csICCTag* a, const csICCTag* b) {
  if (a->size() != b->size()) return false;
  return a->size() == 0 ||
         (a->data() && b->data() && !std::memcmp(a->data(), b->data(), a->size()));
}

// The table's tags, in order.
std::vector<csICCTag*> tagsOf(const csICCTagTable& table) {
  std::vector<csICCTag*> tags;
  for (int i = 0; csICCTag* tag = table.tagAt(i); ++i) tags.push_back(tag);
  return tags;
}

// Signature, size and bytes of every tag, in order.
bool sameTags(const csICCTagTable& a, const csICCTagTable& b, Report& report, const char* what) {
  const std::vector<csICCTag*> x = tagsOf(a), y = tagsOf(b);
  if (x.size() != y.size()) {
    report.fail("%s: %zu tags, then %zu", what, x.size(), y.size());
    return false;
  }
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i]->signature() != y[i]->signature() || !sameBlock(x[i], y[i])) {
      report.fail("%s: tag %zu ('%4s', %u bytes) differs after the round trip ('%4s', %u bytes)",
                  what, i, SigText(x[i]->signature()).text, x[i]->size(),
                  SigText(y[i]->signature()).text, y[i]->size());
      return false;
    }
  }
  return true;
}

// The written form's directory: every block on a 4-byte boundary, and
// byte-identical blocks at one offset.
void checkDirectory(const Bytes& file, const csICCTagTable& table, Report& report) {
  const std::vector<csICCTag*> tags = tagsOf(table);
  const size_t n = tags.size();
  if (file.size() < 132 + 12 * n || readU32(&file[128]) != n) {
    report.fail("written directory does not hold the %zu tags", n);
    return;
  }
  std::vector<uint32_t> offsets(n);
  for (size_t i = 0; i < n; ++i) {
    offsets[i] = readU32(&file[132 + 12 * i + 4]);
    if (offsets[i] % 4) report.fail("tag %zu written at unaligned offset %u", i, offsets[i]);
  }
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < i; ++j)
      if (tags[i]->size() > 0 && offsets[i] != offsets[j] && sameBlock(tags[i], tags[j]))
        report.fail("identical blocks of tags %zu and %zu written twice", j, i);
}

// Written, read back and written again: same tags, same bytes, also when
// written to a FILE stream. `reread` receives the profile read back (false
// when there is none).
bool checkWriteBack(csICCProfile& profile, csICCProfile& reread, Report& report) {
  const Bytes first = written(profile);
  if (first.empty()) {
    report.fail("an accepted profile could not be written");
    return false;
  }
  checkDirectory(first, profile.tagTable(), report);
  if (reread.setProfile(first.data(), first.size()) != 0) {
    report.fail("the written profile (%zu bytes) is refused", first.size());
    return false;
  }
  sameTags(profile.tagTable(), reread.tagTable(), report, "write and read back");
  if (written(reread) != first) report.fail("writing the read-back profile gives other bytes");

  char* streamed = nullptr;
  size_t streamedSize = 0;
  if (FILE* out = open_memstream(&streamed, &streamedSize)) {
    const int wrote = reread.write(out);
    std::fclose(out);
    if (wrote != 0 || Bytes(streamed, streamed + streamedSize) != first)
      report.fail("writing to a file gives other bytes than writing to memory");
    std::free(streamed);
  }
  return true;
}

// A signature no tag of the table has: 'zz' and two more characters.
icSig unusedSignature(const csICCTagTable& table, unsigned from) {
  for (unsigned k = from;; ++k) {
    const icSig sig = 0x7A7A0000u | (0x30 + (k / 64) % 64) << 8 | (0x30 + k % 64);
    if (!table.hasTag(sig)) return sig;
  }
}

// Adds, shares, replaces and removes tags, checking each reported result,
// then writes, reloads and compares.
void checkEditing(csICCProfile& profile, unsigned pick, Report& report) {
  csICCTagTable& table = profile.tagTable();
  const int n = table.numberOfTags();
  // The table copies tags with data; a tag without (an empty block, as a
  // zero-size directory entry is read) is refused, logged, and leaves the
  // table as it was.
  std::vector<int> full;
  for (int i = 0; i < n; ++i) {
    if (table.tagAt(i)->size() > 0) {
      full.push_back(i);
    } else {
      csICCTag empty(*table.tagAt(i));
      empty.setSignature(unusedSignature(table, pick));
      if (table.addTag(&empty) != -1 || table.numberOfTags() != n)
        return report.fail("an empty tag was copied into the table");
    }
  }
  // A tag of its own when the profile has none with data.
  const csICCXYZTag white(makeSig("wtpt"), 0.9642f, 1.0f, 0.8249f, 1);
  const csICCTag* source = full.empty() ? &white : table.tagAt(full[pick % full.size()]);
  const Bytes sourceBytes(source->data(), source->data() + source->size());

  const icSig added = unusedSignature(table, pick);
  csICCTag mine(added, uint32_t(sourceBytes.size()), sourceBytes.data());
  if (table.addTag(&mine) != 0 || table.numberOfTags() != n + 1)
    return report.fail("adding tag '%4s' failed", SigText(added).text);
  if (!table.sameDataBySignature(added, mine.signature()) ||
      !sameBlock(table.findTag(added), &mine))
    return report.fail("the added tag does not hold the given block");
  if (table.addTag(&mine) != -1 || table.numberOfTags() != n + 1)
    return report.fail("a duplicate signature was added");
  full.push_back(n);

  // Past the first slots: more tags than one growth step, each sharing the
  // block of an existing tag (one for a large table: every addition looks
  // through all tags, and a table read from a file is full already).
  const unsigned additions = n <= 32 ? csICCTagTable::GROW_BY + 1 : 1;
  for (unsigned k = 0; k < additions; ++k) {
    const int before = table.numberOfTags();
    const int likeIndex = full[(pick + k) % full.size()];
    const csICCTag* like = table.tagAt(likeIndex);
    csICCTag share(unusedSignature(table, pick + k + 1), like->size(), like->data());
    if (table.addTag(&share) != 0 || table.numberOfTags() != before + 1 ||
        !table.sameData(before, likeIndex))
      return report.fail("adding shared tag %u failed", k);
    full.push_back(before);
  }

  // Replacement by signature needs the same type; by index it does not.
  const int count = table.numberOfTags();
  const csICCTag* other = table.tagAt(full[(pick / 7) % full.size()]);
  // `other` may sit in the slot replaced below, which deletes it: what is
  // needed of it is copied first.
  const icSig otherType = other->size() >= 4 && other->data() ? readSig(other->data()) : 0;
  const icSig addedType = sourceBytes.size() >= 4 ? readSig(sourceBytes.data()) : 0;
  const Bytes otherBytes(other->data(), other->data() + other->size());
  csICCTag replacement(other->signature(), uint32_t(otherBytes.size()),
                       otherBytes.empty() ? nullptr : otherBytes.data());
  const int replaced = table.replaceTag(added, &replacement);
  if (replaced != (otherType == addedType ? 0 : -1))
    return report.fail("replacing '%4s' by a '%4s' gave %d", SigText(addedType).text,
                       SigText(otherType).text, replaced);
  const int at = table.tagIndex(added);
  if (table.replaceTagAt(at, &replacement) != 0 ||
      table.tagAt(at)->signature() != replacement.signature() ||
      !sameBlock(table.tagAt(at), &replacement))
    return report.fail("replacing the tag at %d failed", at);
  if (table.replaceTagAt(count, &replacement) != -1 || table.replaceTagAt(-1, &replacement) != -1)
    return report.fail("a replacement outside the table succeeded");
  // The slot now has the other tag's signature; give it a new one through
  // replaceOrAddTag's add, then replace that.
  replacement.setSignature(unusedSignature(table, pick + 100));
  if (table.replaceOrAddTag(&replacement) != 0 || table.numberOfTags() != count + 1 ||
      table.replaceOrAddTag(&replacement) != 0 || table.numberOfTags() != count + 1)
    return report.fail("replaceOrAddTag did not add, then replace");
  if (table.removeTagAt(table.numberOfTags()) != -1 || table.removeTagAt(at) != 0 ||
      table.numberOfTags() != count)
    return report.fail("removing the tag at %d failed", at);
  if (table.tagAt(count)) return report.fail("the table holds more than its tags after removal");

  const Bytes file = written(profile);
  if (file.empty()) return report.fail("the edited profile could not be written");
  checkDirectory(file, table, report);
  csICCProfile reread;
  if (reread.setProfile(file.data(), file.size()) != 0)
    return report.fail("the edited profile is refused");
  sameTags(table, reread.tagTable(), report, "edited, written and read back");
}

// Edge values and values from the input for every channel of `count` pixels.
std::vector<uint16_t> pixelValues(const uint8_t* data, size_t size, unsigned channels,
                                  unsigned count) {
  static const uint16_t kEdges[] = {0, 1, 255, 256, 32767, 32768, 65280, 65534, 65535};
  std::vector<uint16_t> v(size_t(channels) * count);
  for (size_t k = 0; k < v.size(); ++k) {
    if (k % 3 == 0 || size < 2) {
      v[k] = kEdges[(k / 3 + k) % (sizeof kEdges / sizeof kEdges[0])];
    } else {
      const size_t at = (k * 2) % (size - 1);
      v[k] = uint16_t(data[at] << 8 | data[at + 1]);
    }
  }
  return v;
}

// Fused and vector 16-bit paths against the reference forms, and the Lab
// re-encodings folded in against separate passes.
void checkLookupTable(csICCmftInterpolator& lut, const std::vector<uint16_t>& in, unsigned count,
                      Report& report, const char* name) {
  const unsigned nIn = lut.numInputChannels(), nOut = lut.numOutputChannels();
  std::vector<uint16_t> fast(size_t(count) * nOut, 0xA5A5), ref(fast);
  lut.interpolateGrid(in.data(), fast.data(), count);
  lut.interpolateGridReference(in.data(), ref.data(), count);
  if (fast != ref) return report.fail("%s: grid step differs from its reference", name);

  for (int recode = 0; recode < 4; ++recode) {
    if (recode && (nIn < 3 || nOut < 3)) break;
    const bool v4ToV2In = recode & 1, v2ToV4Out = recode & 2;
    std::vector<uint16_t> inFast(in), inRef(in);
    std::fill(fast.begin(), fast.end(), 0xA5A5);
    std::fill(ref.begin(), ref.end(), 0xA5A5);
    if (recode == 0) {
      lut.convert(inFast.data(), fast.data(), count);
    } else {
      lut.convert16(inFast.data(), fast.data(), count, nIn, nOut, v4ToV2In, v2ToV4Out);
    }
    if (v4ToV2In) lab16v4ToV2(inRef.data(), inRef.data(), int(count), int(nIn), int(nIn));
    lut.convertReference(inRef.data(), ref.data(), count);
    if (v2ToV4Out) lab16v2ToV4(ref.data(), ref.data(), int(count), int(nOut), int(nOut));
    if (fast != ref)
      return report.fail("%s: pipeline (re-encoding %d) differs from its reference", name, recode);
  }
}

// The entry setters read back through the getters, on a copy.
void checkLookupEntries(const csICCmftTag& tag, const std::vector<uint16_t>& values,
                        Report& report) {
  std::unique_ptr<csICCTag> copy(tagFactory(tag.signature(), tag.size(), tag.data()));
  auto* lut = dynamic_cast<csICCmftTag*>(copy.get());
  if (!lut || !lut->isValid()) return report.fail("a copy of a valid lookup table is not valid");
  // Values a lut8 entry holds exactly (multiples of 257).
  const bool eight = lut->bytesPerEntry() == 1;
  uint16_t index[csICCmftTag::MAX_CHANNELS], set[csICCmftTag::MAX_CHANNELS],
      got[csICCmftTag::MAX_CHANNELS];
  for (unsigned c = 0; c < csICCmftTag::MAX_CHANNELS; ++c) {
    const uint16_t v = values[c % values.size()];
    index[c] = uint16_t(v % uint16_t(std::max(lut->numGridPoints(c), 1)));
    set[c] = eight ? uint16_t((v >> 8) * 257) : v;
  }
  lut->setGridPoint(index, set);
  lut->getGridPoint(index, got);
  if (!std::equal(set, set + lut->numOutputChannels(), got))
    return report.fail("a grid point set is not read back");
  lut->setInputEntries(index, set);
  lut->getInputEntries(index, got);
  if (!std::equal(set, set + lut->numInputChannels(), got))
    return report.fail("input entries set are not read back");
  lut->setOutputEntries(index, set);
  lut->getOutputEntries(index, got);
  if (!std::equal(set, set + lut->numOutputChannels(), got))
    report.fail("output entries set are not read back");
}

// Pixels per comparison: two groups of the vector kernels and a rest.
constexpr unsigned kLutPixels = 19;

// One valid lookup table of the profile, chosen by `pick`, through the
// comparisons: with curve tables built from the first pixel (the way large
// buffers go) for one pick in eight, otherwise with curves evaluated per
// value (small buffers). Building the 65536-entry tables every time would
// cost most of each run. The way comes from the pick's high byte, the table
// from the whole pick, so that every table goes both ways.
void checkLookupTables(csICCProfile& profile, unsigned pick, const uint8_t* data, size_t size,
                       Report& report) {
  csICCTagTable& table = profile.tagTable();
  std::vector<csICCmftTag*> valid;
  for (csICCTag* t : tagsOf(table)) {
    auto* tag = dynamic_cast<csICCmftTag*>(t);
    if (tag && tag->isValid()) valid.push_back(tag);
  }
  if (valid.empty()) return;
  csICCmftTag* tag = valid[pick % valid.size()];
  std::unique_ptr<csICCmftInterpolator> lut(csICCmftInterpolator::create(tag));
  if (!lut || !lut->isValid())
    return report.fail("no interpolator for the valid table '%4s'", SigText(tag->signature()).text);
  lut->setExpandAfter((pick >> 8) % 8 == 1 ? 0 : csICCmftInterpolator::EXPAND_AFTER);
  const std::vector<uint16_t> in = pixelValues(data, size, lut->numInputChannels(), kLutPixels);
  checkLookupTable(*lut, in, kLutPixels, report, SigText(tag->signature()).text);
  checkLookupEntries(*tag, in, report);
}

// Connection-space conversions on triples from the input.
constexpr int kTriples = 12;

using DoubleForm = void (*)(const double*, double*, int, int, int);
using PlanarForm = void (*)(const double*, const double*, const double*, double*, double*, double*,
                            int);

// Interleaved, strided (4), in place and planar forms give the same doubles.
void checkForms(const char* name, DoubleForm interleaved, PlanarForm planar,
                const std::vector<double>& in, std::vector<double>& out, Report& report) {
  const int n = int(in.size() / 3);
  out.assign(in.size(), 0.0);
  interleaved(in.data(), out.data(), n, 0, 0);
  std::vector<double> wide(size_t(n) * 4, -1.0), wideOut(wide.size(), 0.0);
  for (int p = 0; p < n; ++p) std::copy(&in[3 * p], &in[3 * p] + 3, &wide[4 * p]);
  interleaved(wide.data(), wideOut.data(), n, 4, 4);
  std::vector<double> inPlace(in);
  interleaved(inPlace.data(), inPlace.data(), n, 0, 0);
  std::vector<double> x(n), y(n), z(n), px(n), py(n), pz(n);
  for (int p = 0; p < n; ++p) x[p] = in[3 * p], y[p] = in[3 * p + 1], z[p] = in[3 * p + 2];
  if (planar) planar(x.data(), y.data(), z.data(), px.data(), py.data(), pz.data(), n);
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (int p = 0; p < n; ++p)
    for (int c = 0; c < 3; ++c) {
      const double v = out[3 * p + c];
      const double pv = c == 0 ? px[p] : c == 1 ? py[p] : pz[p];
      if (!same(v, wideOut[4 * p + c]) || !same(v, inPlace[3 * p + c]) || (planar && !same(v, pv)))
        return report.fail("%s: forms differ at triple %d channel %d", name, p, c);
    }
}

uint16_t rounded16(double v) { return uint16_t(std::lround(std::min(65535.0, std::max(0.0, v)))); }

void checkConnectionSpace(const uint8_t* data, size_t size, Report& report) {
  std::vector<uint16_t> codes = pixelValues(data, size, 3, kTriples);
  // White of both Lab encodings and of XYZ, black.
  const uint16_t fixed[] = {65535, 32896, 32896, 65280, 32768, 32768, 31595, 32768, 27030, 0, 0, 0};
  codes.insert(codes.end(), std::begin(fixed), std::end(fixed));
  const int n = int(codes.size() / 3);
  const std::vector<double> in(codes.begin(), codes.end());
  std::vector<double> out;

  struct Pair {
    const char* name;
    DoubleForm interleaved;
    PlanarForm planar;
  };
  const Pair pairs[] = {
      {"lab16v4ToXYZ16", lab16v4ToXYZ16, lab16v4ToXYZ16},
      {"lab16v2ToXYZ16", lab16v2ToXYZ16, lab16v2ToXYZ16},
      {"xyz16ToLab16v4", xyz16ToLab16v4, xyz16ToLab16v4},
      {"xyz16ToLab16v2", xyz16ToLab16v2, xyz16ToLab16v2},
      {"lab16v4ToV2", lab16v4ToV2, nullptr},
      {"lab16v2ToV4", lab16v2ToV4, nullptr},
  };
  for (const Pair& p : pairs) checkForms(p.name, p.interleaved, p.planar, in, out, report);

  // The table-driven forms stay within the distances measured over the whole
  // 16-bit cube: 6 XYZ codes; L 2, a 16, b 8 Lab codes where X and Z lie in
  // the tables' range.
  struct Fast {
    const char* name;
    void (*fast)(const uint16_t*, uint16_t*, int, int, int);
    DoubleForm exact;
    bool toLab;
  };
  const Fast fastForms[] = {
      {"lab16v4ToXYZ16Fast", lab16v4ToXYZ16Fast, lab16v4ToXYZ16, false},
      {"lab16v2ToXYZ16Fast", lab16v2ToXYZ16Fast, lab16v2ToXYZ16, false},
      {"xyz16ToLab16v4Fast", xyz16ToLab16v4Fast, xyz16ToLab16v4, true},
      {"xyz16ToLab16v2Fast", xyz16ToLab16v2Fast, xyz16ToLab16v2, true},
  };
  for (const Fast& f : fastForms) {
    std::vector<uint16_t> fast(codes.size());
    std::vector<double> exact(codes.size());
    f.fast(codes.data(), fast.data(), n, 0, 0);
    f.exact(in.data(), exact.data(), n, 0, 0);
    for (int p = 0; p < n; ++p) {
      if (f.toLab && (codes[3 * p] > 63189 || codes[3 * p + 2] > 54060)) continue;
      for (int c = 0; c < 3; ++c) {
        const int limit = f.toLab ? (c == 0 ? 2 : c == 1 ? 16 : 8) : 6;
        const int d = std::abs(int(fast[3 * p + c]) - int(rounded16(exact[3 * p + c])));
        if (d > limit)
          return report.fail("%s: %d codes from the double form at (%u %u %u) channel %d", f.name,
                             d, codes[3 * p], codes[3 * p + 1], codes[3 * p + 2], c);
      }
    }
  }

  // Legacy Lab codes come back through the full-range encoding within one
  // code (each direction rounds once).
  std::vector<uint16_t> there(codes.size()), back(codes.size());
  lab16v2ToV4(codes.data(), there.data(), n);
  lab16v4ToV2(there.data(), back.data(), n);
  for (size_t k = 0; k < codes.size(); ++k)
    if (codes[k] <= LAB16_V2_WHITE && std::abs(int(back[k]) - int(codes[k])) > 1)
      return report.fail("legacy Lab code %u becomes %u through the full-range encoding", codes[k],
                         back[k]);

  // Lab (double) -> XYZ -> Lab.
  std::vector<double> lab(in.size()), xyz(in.size()), again(in.size());
  for (int p = 0; p < n; ++p) {
    lab[3 * p] = in[3 * p] * 100.0 / 65535.0;
    lab[3 * p + 1] = in[3 * p + 1] / 257.0 - 128.0;
    lab[3 * p + 2] = in[3 * p + 2] / 257.0 - 128.0;
  }
  checkForms("labToXYZ", labToXYZ, nullptr, lab, xyz, report);
  checkForms("xyzToLab", xyzToLab, nullptr, xyz, again, report);
  for (size_t k = 0; k < lab.size(); ++k)
    if (!(std::fabs(again[k] - lab[k]) <= 1e-6))
      return report.fail("Lab %g becomes %g through XYZ", lab[k], again[k]);

  // Scaling: interleaved and planar agree, the 16-bit form as stated.
  const double f[3] = {double(codes[0]) / 32768.0, double(codes[1]) / 32768.0, 1.0};
  std::vector<double> scaled(in.size()), px(n), py(n), pz(n), x(n), y(n), z(n);
  for (int p = 0; p < n; ++p) x[p] = in[3 * p], y[p] = in[3 * p + 1], z[p] = in[3 * p + 2];
  scaleXYZ(in.data(), scaled.data(), n, 0, 0, f[0], f[1], f[2]);
  scaleXYZ(x.data(), y.data(), z.data(), px.data(), py.data(), pz.data(), n, f[0], f[1], f[2]);
  for (int p = 0; p < n; ++p)
    if (scaled[3 * p] != px[p] || scaled[3 * p + 1] != py[p] || scaled[3 * p + 2] != pz[p])
      return report.fail("scaleXYZ: planar and interleaved differ");
  const uint32_t k16[3] = {uint32_t(codes[0]) * 2, uint32_t(codes[1]), 65536};
  std::vector<uint16_t> s16(codes.size());
  scaleXYZ16(codes.data(), s16.data(), n, 0, 0, k16[0], k16[1], k16[2]);
  for (size_t k = 0; k < codes.size(); ++k) {
    const uint64_t want =
        std::min<uint64_t>(65535, (uint64_t(k16[k % 3]) * codes[k] + 32768) >> 16);
    if (s16[k] != want)
      return report.fail("scaleXYZ16: %u gives %u, not %u", codes[k], s16[k], unsigned(want));
  }

  // Black-point mapping: the forms agree; the 16-bit one is the double one
  // clamped, within a code of rounding.
  const uint16_t ys = uint16_t(codes[3] >> 3), yd = uint16_t(codes[4] >> 3);
  std::vector<double> bp(in.size());
  scaleBlackPoint(in.data(), bp.data(), n, 0, 0, ys, yd);
  scaleBlackPoint(x.data(), y.data(), z.data(), px.data(), py.data(), pz.data(), n, ys, yd);
  std::vector<uint16_t> bp16(codes.size());
  scaleBlackPoint(codes.data(), bp16.data(), n, 0, 0, ys, yd);
  for (int p = 0; p < n; ++p)
    for (int c = 0; c < 3; ++c) {
      const double v = bp[3 * p + c];
      if (v != (c == 0 ? px[p] : c == 1 ? py[p] : pz[p]))
        return report.fail("scaleBlackPoint: planar and interleaved differ");
      const double clamped = std::min(65535.0, std::max(0.0, v));
      if (std::fabs(bp16[3 * p + c] - clamped) > 1.0)
        return report.fail("scaleBlackPoint: 16-bit %u, double %g", bp16[3 * p + c], v);
    }
}

// Text of at most 63 printable characters from the input.
std::string textFrom(const uint8_t* data, size_t size) {
  std::string s;
  for (size_t k = size > 64 ? size - 64 : 0; k < size && s.size() < 63; ++k)
    if (data[k] >= 0x20 && data[k] < 0x7F) s += char(data[k]);
  return s;
}

// The profile's mluc tags that get records added and removed (each is copied).
constexpr size_t kMaxMlucs = 4;

void checkTagSetters(csICCProfile& profile, const uint8_t* data, size_t size, Report& report) {
  const std::string text = textFrom(data, size);
  csICCdescTag desc(makeSig("desc"), text.c_str());
  if (desc.asciiText() == nullptr || text != desc.asciiText())
    report.fail("desc: '%s' is read back as something else", text.c_str());
  csICCtextTag plain(makeSig("cprt"), "");
  if (plain.setText(text.c_str()) != 0 || text != plain.text())
    report.fail("text: '%s' is read back as something else", text.c_str());

  // Records added and removed from every mluc tag (and a new one).
  csICCTagTable& table = profile.tagTable();
  std::vector<std::unique_ptr<csICCmlucTag>> mlucs;
  mlucs.emplace_back(new csICCmlucTag(makeSig("dscm"), 0, nullptr));
  const std::vector<csICCTag*> tags = tagsOf(table);
  for (size_t i = 0; i < tags.size() && mlucs.size() <= kMaxMlucs; ++i)
    if (auto* m = dynamic_cast<csICCmlucTag*>(tags[i])) mlucs.emplace_back(new csICCmlucTag(*m));
  const uint16_t lang = uint16_t('x' << 8 | 'q'), country = uint16_t('Z' << 8 | 'Q');
  const Bytes name(text.begin(), text.end() - (text.size() % 2));
  for (auto& m : mlucs) {
    const uint32_t before = m->numberOfRecords();
    if (m->addRecord(lang, country, uint32_t(name.size()), name.empty() ? nullptr : name.data()) !=
        0)
      continue;  // a damaged block or an existing code, refused and unchanged
    const uint32_t at = m->indexOf(lang, country);
    if (m->numberOfRecords() != before + 1 || at >= m->numberOfRecords() ||
        m->nameLength(at) != name.size() ||
        (!name.empty() && std::memcmp(m->nameData(at), name.data(), name.size())))
      return report.fail("mluc: an added record is not read back");
    if (m->removeRecord(at) != 0 || m->numberOfRecords() != before)
      return report.fail("mluc: an added record could not be removed");
  }

  // The profile described in a sequence.
  csICCpseqTag sequence;
  const csICCTag* maker = table.findTag(makeSig("dmnd"));
  const csICCTag* model = table.findTag(makeSig("desc"));
  for (uint32_t k = 0; k < 2; ++k) {
    if (sequence.appendDescription(profile.header(), k == 1, maker, model) != 0) break;
    icSig manufacturer = 0, device = 0, technology = 1;
    uint64_t attributes = 0;
    if (sequence.count() != k + 1 ||
        sequence.getDescription(k, &manufacturer, &device, &attributes, &technology) != 0 ||
        manufacturer != profile.header().manufacturer() || device != profile.header().model() ||
        attributes != profile.header().attributes() || technology != 0)
      return report.fail("pseq: appended description %u is not read back", k);
  }

  // XYZ triples set and read back.
  for (csICCTag* tag : tags) {
    auto* xyz = dynamic_cast<csICCXYZTag*>(tag);
    if (!xyz) continue;
    csICCXYZTag copy(*xyz);
    const uint32_t count = copy.numberOfXYZ();
    const int32_t raw[3] = {int32_t(size), -int32_t(count), 65536};
    const int result = copy.setXYZRaw(raw[0], raw[1], raw[2], 0);
    int32_t got[3] = {0, 0, 0};
    if (count == 0 ? result != -1 || copy.getXYZRaw(got[0], got[1], got[2], 0) != -1
                   : result != 0 || copy.getXYZRaw(got[0], got[1], got[2], 0) != 0 ||
                         got[0] != raw[0] || got[1] != raw[1] || got[2] != raw[2])
      return report.fail("XYZ: a raw triple set is not read back");
    const csVector3 v = {0.25f, -1.5f, 2.0f};
    csVector3 got3 = {0, 0, 0};
    if (count &&
        (copy.setY(0.5f, count - 1) != 0 || copy.getY(count - 1) != 0.5f ||
         copy.setZRaw(-1, count) != -1 || copy.setXYZ(v, count - 1) != 0 ||
         copy.getXYZ(got3, count - 1) != 0 || got3.x != v.x || got3.y != v.y || got3.z != v.z ||
         copy.setXRaw(7, 0) != 0 || copy.getXRaw(0) != 7 || copy.setYRaw(-7, 0) != 0 ||
         copy.getYRaw(0) != -7 || copy.setZ(1.0f, 0) != 0 || copy.getZRaw(0) != 65536))
      return report.fail("XYZ: a value set is not read back");
    break;
  }

  // A gamma curve keeps its gamma as u8Fixed8; assigned, the copy has it.
  const double gamma = 0.5 + (size % 1024) / 256.0;
  csICCcurvTag curve(makeSig("kTRC"), gamma);
  csICCcurvTag assigned(makeSig("rTRC"), 1.0);
  assigned = curve;
  if (!curve.isValid() || std::fabs(curve.gamma() - gamma) > 1.0 / 512 ||
      assigned.gamma() != curve.gamma() || !assigned.isGamma() ||
      assigned.signature() != curve.signature())
    return report.fail("curv: gamma %g is kept as %g", gamma, curve.gamma());

  // The colour-space table agrees with itself for the header's spaces.
  for (icSig sig : {profile.header().colorSpace(), profile.header().pcs()}) {
    const csICCSpace space(sig);
    const int index = csICCSpace::indexOf(sig);
    if (space.numChannels() != csICCSpace::channelsOf(sig) ||
        (index >= 0 && csICCSpace::signatureAt(index) != sig))
      return report.fail("colour space '%4s': table look-ups disagree", SigText(sig).text);
    for (int c = 0; c < space.numChannels(); ++c)
      if (!(space.minimum(c) <= space.maximum(c)))
        return report.fail("colour space '%4s': channel %d range inverted", SigText(sig).text, c);
  }
}

// Fixed-point codecs: what is read is written back to the same value (the
// float forms within half a step of 2^-16, where float holds more bits), and
// values beyond the range saturate.
void checkCodecs(const uint8_t* data, size_t size, Report& report) {
  for (size_t at = 0; at + 12 <= size && at < 12 * 8; at += 12) {
    uint8_t w[12];
    const int32_t raw = readS15Fixed16Raw(data + at);
    if (raw != int32_t(readU32(data + at)) && readU32(data + at) != 0x80000000u)
      return report.fail("s15Fixed16 raw %08x is read as %08x", readU32(data + at), uint32_t(raw));
    writeS15Fixed16Raw(w, raw);
    if (readS15Fixed16Raw(w) != raw) return report.fail("s15Fixed16 raw does not round-trip");

    struct Form {
      const char* name;
      float (*read)(const uint8_t*);
      void (*write)(uint8_t*, float);
    };
    const Form forms[] = {{"s15Fixed16", readS15Fixed16, writeS15Fixed16},
                          {"u16Fixed16", readU16Fixed16, writeU16Fixed16},
                          {"u8Fixed8", readU8Fixed8, writeU8Fixed8}};
    for (const Form& f : forms) {
      const float v = f.read(data + at);
      std::memset(w, 0, 4);
      f.write(w, v);
      if (!(std::fabs(double(f.read(w)) - double(v)) <= 1.0 / 131072.0))
        return report.fail("%s %.9g is written and read as %.9g", f.name, double(v),
                           double(f.read(w)));
    }
    // Saturation and NaN.
    const struct {
      void (*write)(uint8_t*, float);
      float value;
      uint32_t want;
      bool sixteen;
    } edges[] = {
        {writeS15Fixed16, 1e9f, 0x7FFFFFFFu, false},
        {writeS15Fixed16, -1e9f, 0x80000000u, false},
        {writeS15Fixed16, NAN, 0, false},
        {writeU16Fixed16, 1e9f, 0xFFFFFFFFu, false},
        {writeU16Fixed16, -1.0f, 0, false},
        {writeU16Fixed16, NAN, 0, false},
        {writeU8Fixed8, 300.0f, 0xFFFF, true},
        {writeU8Fixed8, -1.0f, 0, true},
        {writeU8Fixed8, NAN, 0, true},
    };
    for (const auto& e : edges) {
      std::memset(w, 0xA5, 4);
      e.write(w, e.value);
      if ((e.sixteen ? readU16(w) : readU32(w)) != e.want)
        return report.fail("a value out of range is written as %08x", readU32(w));
    }

    float x, y, z, x2, y2, z2;
    readXYZNumber(data + at, &x, &y, &z);
    writeXYZNumber(w, x, y, z);
    readXYZNumber(w, &x2, &y2, &z2);
    int32_t rx, ry, rz, rx2, ry2, rz2;
    readXYZNumberRaw(data + at, &rx, &ry, &rz);
    writeXYZNumberRaw(w, rx, ry, rz);
    readXYZNumberRaw(w, &rx2, &ry2, &rz2);
    if (!(std::fabs(double(x2) - x) <= 1.0 / 131072.0 &&
          std::fabs(double(y2) - y) <= 1.0 / 131072.0 &&
          std::fabs(double(z2) - z) <= 1.0 / 131072.0) ||
        rx != rx2 || ry != ry2 || rz != rz2)
      return report.fail("an XYZ number does not round-trip");

    uint16_t device, device2;
    float measured, measured2;
    int32_t measuredRaw, measuredRaw2;
    readResponse16(data + at, &device, &measured);
    writeResponse16(w, device, measured);
    readResponse16(w, &device2, &measured2);
    readResponse16Raw(data + at, &device, &measuredRaw);
    writeResponse16Raw(w, device, measuredRaw);
    readResponse16Raw(w, &device2, &measuredRaw2);
    if (device != device2 || measuredRaw != measuredRaw2 || w[2] || w[3] ||
        !(std::fabs(double(measured2) - measured) <= 1.0 / 131072.0))
      return report.fail("a response16 number does not round-trip");

    uint16_t date[6], date2[6];
    readDateTime(data + at, &date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
    writeDateTime(w, date[0], date[1], date[2], date[3], date[4], date[5]);
    readDateTime(w, &date2[0], &date2[1], &date2[2], &date2[3], &date2[4], &date2[5]);
    uint8_t swapped[12];
    std::memcpy(swapped, data + at, 12);
    swapBytes16(swapped, 6);
    swapBytes16(swapped, 6);
    if (!std::equal(date, date + 6, date2) || std::memcmp(swapped, data + at, 12))
      return report.fail("a date or a byte swap does not round-trip");
  }
}

// The colorant matrix of a matrix/TRC profile: when it inverts, the inverse
// undoes it (within float rounding scaled by the matrix's condition).
void checkMatrix(const csICCTagTable& table, Report& report) {
  const char* names[] = {"rXYZ", "gXYZ", "bXYZ"};
  csVector3 columns[3];
  for (int k = 0; k < 3; ++k) {
    auto* tag = dynamic_cast<csICCXYZTag*>(
        table.findTag(readSig(reinterpret_cast<const uint8_t*>(names[k]))));
    if (!tag || tag->getXYZ(columns[k], 0) != 0) return;
  }
  const float elements[9] = {columns[0].x, columns[0].y, columns[0].z, columns[1].x, columns[1].y,
                             columns[1].z, columns[2].x, columns[2].y, columns[2].z};
  const csMatrix3 m(elements);
  csMatrix3 inverse;
  if (invert(m, inverse) != 0) return;
  double norm = 0, inverseNorm = 0;
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 3; ++c) {
      norm = std::max(norm, std::fabs(double(m.element(r, c))));
      inverseNorm = std::max(inverseNorm, std::fabs(double(inverse.element(r, c))));
    }
  const csVector3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const csVector3& u : unit) {
    const csVector3 back = apply(m, apply(inverse, u));
    const double error =
        std::max({std::fabs(back.x - u.x), std::fabs(back.y - u.y), std::fabs(back.z - u.z)});
    if (!(error <= 1e-5 * (1.0 + 9.0 * norm * inverseNorm)))
      return report.fail("the colorant matrix times its inverse is %g from the identity", error);
  }
  csMatrix3 same(m);
  if (invert(same, same) != 0 || same.element(1, 2) != inverse.element(1, 2))
    report.fail("inverting a matrix in place gives another inverse");
}

// Calls that break their contract (null pointers, writing without a table)
// are refused with -1, not followed.
void checkRefusals(Report& report) {
  csICCProfile empty;
  csICCTagTable& table = empty.tagTable();
  uint32_t size = 0;
  csICCtextTag text("x");
  csICCdescTag desc("x");
  const int results[] = {
      empty.setProfile(static_cast<const uint8_t*>(nullptr)),
      empty.setProfile(static_cast<const uint8_t*>(nullptr), 200),
      empty.setProfile(static_cast<FILE*>(nullptr)),
      empty.writeToMemory(nullptr),
      empty.write(nullptr),
      table.setFromMemory(nullptr),
      table.setFromMemory(nullptr, 200),
      table.addTag(nullptr),
      table.replaceTag(makeSig("desc"), nullptr),
      table.replaceTag(makeSig("desc"), &text),
      table.replaceOrAddTag(nullptr),
      table.replaceTagAt(0, nullptr),
      table.assembleBody(nullptr, &size),
      text.setText(nullptr),
      desc.setDesc(nullptr),
  };
  for (size_t k = 0; k < sizeof results / sizeof results[0]; ++k)
    if (results[k] != -1) return report.fail("contract breach %zu was not refused", k);
  const int32_t* noRaw = nullptr;
  const csICCXYZTag noXYZ(makeSig("wtpt"), noRaw, 1);
  const csMatrix3 noMatrix(static_cast<const float*>(nullptr));
  csMatrix3 inverse;
  if (noXYZ.numberOfXYZ() != 0 || invert(noMatrix, inverse) != -1)
    report.fail("a null triple or matrix was taken");
}

}  // namespace

std::string roundTripProfileBytes(const uint8_t* data, size_t size) {
  csICCProfile profile;
  if (profile.setProfile(data, size) != 0) return std::string();
  Report report;
  // From a file, the same bytes give the same profile.
  Bytes input(data, data + size);
  if (FILE* file = fmemopen(input.data(), input.size(), "rb")) {
    csICCProfile fromFile;
    if (fromFile.setProfile(file) != 0)
      report.fail("bytes loaded from memory are refused from a file");
    else
      sameTags(profile.tagTable(), fromFile.tagTable(), report, "loaded from a file");
    std::fclose(file);
  }
  const unsigned pick = size ? unsigned(data[size - 1]) | unsigned(data[size / 2]) << 8 : 0;
  {
    csICCProfile reread;
    if (checkWriteBack(profile, reread, report)) checkEditing(reread, pick, report);
  }
  checkLookupTables(profile, pick, data, size, report);
  checkConnectionSpace(data, size, report);
  checkTagSetters(profile, data, size, report);
  checkCodecs(data, size, report);
  checkMatrix(profile.tagTable(), report);
  checkRefusals(report);
  return report.text();
}

}  // namespace exercise
