/*
 * Tests ProfileMutator from the outside. parse splits a profile's bytes into a Profile with a tag
 * list, and assemble writes one back. mutate and crossOver build new profiles from a seed and call
 * a given byte-mutation function when they fall back to it. directory reads the tag table and
 * consistent checks the layout rules, so both serve as yardsticks on every result. flipOne is the
 * byte mutation, wrapped in a counter where the tests need to know how often it ran.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "LogProbe.h"
#include "LutBlocks.h"
#include "ProfileBytes.h"
#include "ProfileMutator.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCTagTable.h"

namespace {

using namespace testsupport;

// A printer profile of a few tag classes; two entries share one block.
Bytes sampleProfile() {
  // The tag table starts at byte 132 with 12-byte entries of signature, offset and size. The
  // memcpy below copies entry 1's offset and size over entry 4's.
  Bytes b = makeProfile({{"desc", block("desc", 41)},
                         {"A2B0", lutBlock(true, 4, 3, 3,
                                           [](const std::vector<double>& x, unsigned o) {
                                             return x[o] * 0.5 + x[3] * 0.25;
                                           })},
                         {"wtpt", xyzBlock(0.9642, 1.0, 0.8249)},
                         {"cprt", block("text", 13, 7)},
                         {"A2B1", {}}});
  // A2B1 shares A2B0's block.
  std::memcpy(&b[132 + 12 * 4 + 4], &b[132 + 12 * 1 + 4], 8);
  return b;
}

struct Entry {
  uint32_t sig, offset, size;
};

// Reads the count without any checks. Callers such as consistent check first that the table fits
// in the bytes.
std::vector<Entry> directory(const Bytes& b) {
  std::vector<Entry> d;
  const uint32_t n = getU32(&b[128]);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = &b[132 + 12 * i];
    d.push_back({getU32(e), getU32(e + 4), getU32(e + 8)});
  }
  return d;
}

// Header size = file size, every block inside the file past the directory,
// 4-byte aligned, and blocks either the same or apart.
bool consistent(const Bytes& b) {
  // The first four bytes must equal the file length.
  if (b.size() < 132 || getU32(&b[0]) != b.size()) return false;
  const uint32_t n = getU32(&b[128]);
  // Widening to 64 bits keeps count * 12 from wrapping.
  if (132 + uint64_t(n) * 12 > b.size()) return false;
  const std::vector<Entry> d = directory(b);
  for (const Entry& e : d) {
    // With n = 5 a block may start no earlier than 132 + 60 = 192, and it must end inside the
    // file.
    if (e.offset % 4 || e.offset < 132 + 12 * n || uint64_t(e.offset) + e.size > b.size())
      return false;
    for (const Entry& f : d) {
      const bool same = e.offset == f.offset && e.size == f.size;
      const bool apart = e.offset + e.size <= f.offset || f.offset + f.size <= e.offset;
      // Entries with the same offset and size count as shared, and zero-sized entries are exempt.
      // A block at 200 of 40 bytes against one at 220 overlaps, so the file fails.
      if (!same && !apart && e.size && f.size) return false;
    }
  }
  return true;
}

// Flips one byte: a stand-in for libFuzzer's byte mutation.
size_t flipOne(uint8_t* data, size_t size, size_t) {
  // Flips the middle byte and keeps the length. The third argument is ignored.
  if (size) data[size / 2] ^= 0x5A;
  return size;
}

TEST(ProfileMutator, ParseAndAssembleKeepEveryTagAndShareBlocks) {
  std::vector<Bytes> profiles = {sampleProfile()};
  const std::string gs = systemProfile("ghostscript/default_cmyk.icc");
  if (!gs.empty()) profiles.push_back(readFile(gs));
  for (const Bytes& original : profiles) {
    ProfileMutator::Profile p;
    ASSERT_TRUE(ProfileMutator::parse(original.data(), original.size(), &p));
    const Bytes again = ProfileMutator::assemble(p);
    EXPECT_TRUE(consistent(again));
    // Header bytes 4 to 127 must be unchanged, while the size in bytes 0 to 3 may differ.
    EXPECT_TRUE(std::equal(again.begin() + 4, again.begin() + 128, original.begin() + 4));
    const std::vector<Entry> a = directory(original), b = directory(again);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(b[i].sig, a[i].sig);
      ASSERT_EQ(b[i].size, a[i].size);
      EXPECT_EQ(0, std::memcmp(&again[b[i].offset], &original[a[i].offset], a[i].size));
      for (size_t j = 0; j < i; ++j) {
        const bool shared = a[i].offset == a[j].offset && a[i].size == a[j].size;
        // The check runs both ways: entries shared in the original share an offset after, and
        // separate ones stay separate.
        EXPECT_EQ(shared, b[i].offset == b[j].offset) << "entries " << j << " and " << i;
      }
    }
    // The engine reads the reassembled file as it read the original.
    csICCProfile engineA, engineB;
    ASSERT_EQ(engineA.setProfile(original.data(), original.size()), 0) << logAsText();
    ASSERT_EQ(engineB.setProfile(again.data(), again.size()), 0) << logAsText();
    EXPECT_EQ(engineA.tagTable().numberOfTags(), engineB.tagTable().numberOfTags());
    clearLog();
  }
}

TEST(ProfileMutator, HostileDirectoriesAreReadWithinBounds) {
  const Bytes good = sampleProfile();
  struct Case {
    const char* name;
    size_t at;  // 0: nothing patched
    uint32_t value;
    size_t cut;  // file length, 0 for all of it
    bool parses;
  };
  const Case cases[] = {
      {"shorter than a header and count", 0, 0, 131, false},
      {"count of 2^32 - 1", 128, 0xFFFFFFFF, 0, false},
      {"count past the limit", 128, ProfileMutator::MAX_TAGS + 1, 0, false},
      {"directory past the end", 128, 5, 150, false},
      {"offset past the end", 132 + 4, 0xFFFFFFF0, 0, true},
      {"size of 2^32 - 1", 132 + 8, 0xFFFFFFFF, 0, true},
      {"offset and size wrap", 132 + 4, 0x10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    if (c.at) putU32(b, c.at, c.value);
    // Offset 0x10 with size 0xFFFFFFF8 sums past 2^32 and wraps to 8 in 32 bits.
    if (c.at == 132 + 4 && c.value == 0x10) putU32(b, 132 + 8, 0xFFFFFFF8);
    if (c.cut) b.resize(c.cut);
    ProfileMutator::Profile p;
    ASSERT_EQ(ProfileMutator::parse(b.data(), b.size(), &p), c.parses);
    if (!c.parses) continue;
    // The parse succeeds, but no tag copy may exceed the file length.
    for (const ProfileMutator::Tag& t : p.tags) EXPECT_LE(t.data.size(), b.size());
    EXPECT_TRUE(consistent(ProfileMutator::assemble(p)));
  }

  // The most entries allowed, each over the whole file at a different
  // offset: every copy is clipped to the file, and the total is bounded.
  Bytes many(132 + 12 * ProfileMutator::MAX_TAGS + 4096, 0);
  putU32(many, 128, ProfileMutator::MAX_TAGS);
  for (uint32_t i = 0; i < ProfileMutator::MAX_TAGS; ++i) {
    putU32(many, 132 + 12 * i, 0x41324230);
    // Entry i claims every byte from offset i, so each copy is clipped to the file. Entry 5 gets
    // the file length minus 5.
    putU32(many, 136 + 12 * i, i);
    putU32(many, 140 + 12 * i, 0xFFFFFFFF);
  }
  ProfileMutator::Profile p;
  ASSERT_TRUE(ProfileMutator::parse(many.data(), many.size(), &p));
  size_t total = 0;
  for (const ProfileMutator::Tag& t : p.tags) total += t.data.size();
  EXPECT_LE(total, size_t(ProfileMutator::MAX_TAGS) * many.size());
  EXPECT_EQ(p.tags[5].data.size(), many.size() - 5);
}

TEST(ProfileMutator, MutationsKeepTheStructureInMostCases) {
  const Bytes original = sampleProfile();
  size_t byteCalls = 0;
  // The wrapper counts how often mutate falls back to byte mutation.
  ProfileMutator m([&](uint8_t* d, size_t s, size_t max) {
    ++byteCalls;
    return flipOne(d, s, max);
  });
  constexpr unsigned RUNS = 3000;
  const size_t maxSize = original.size() * 3;
  unsigned consistentCount = 0, changed = 0, loads = 0;
  std::set<size_t> sizes;
  for (unsigned seed = 0; seed < RUNS; ++seed) {
    // The original sits at the front of a buffer of maxSize bytes. mutate gets the original's
    // length and returns a new one no larger than maxSize.
    Bytes buf(maxSize, 0);
    std::copy(original.begin(), original.end(), buf.begin());
    const size_t n = m.mutate(buf.data(), original.size(), maxSize, seed);
    ASSERT_LE(n, maxSize);
    buf.resize(n);
    // The same seed, the same result.
    Bytes again(maxSize, 0);
    std::copy(original.begin(), original.end(), again.begin());
    // The same seed and input must give the same length and bytes.
    ASSERT_EQ(m.mutate(again.data(), original.size(), maxSize, seed), n);
    again.resize(n);
    ASSERT_EQ(buf, again) << "seed " << seed;
    consistentCount += consistent(buf);
    changed += buf != original;
    sizes.insert(n);
    csICCProfile engine;
    loads += engine.setProfile(buf.data(), buf.size()) == 0;
    clearLog();
  }
  // About one in eight byte-level, one in six of the rest made inconsistent.
  EXPECT_GT(consistentCount, RUNS * 6 / 10);
  EXPECT_LT(consistentCount, RUNS * 95 / 100);
  EXPECT_GT(changed, RUNS * 9 / 10);
  EXPECT_GT(sizes.size(), 20u);
  // The byte fallback must run in more than a third of the runs.
  EXPECT_GT(byteCalls, RUNS / 3);
  // Most mutants still get past the directory, unlike random byte flips.
  EXPECT_GT(loads, RUNS / 2);
}

TEST(ProfileMutator, UnreadableInputsFallBackToByteMutation) {
  size_t byteCalls = 0;
  ProfileMutator m([&](uint8_t* d, size_t s, size_t max) {
    ++byteCalls;
    return flipOne(d, s, max);
  });
  // At 100 bytes the input is shorter than the 132 bytes a header and count need, so parsing fails
  // each time.
  Bytes junk(100, 0x11);
  for (unsigned seed = 0; seed < 50; ++seed) {
    const size_t n = m.mutate(junk.data(), junk.size(), junk.size(), seed);
    EXPECT_EQ(n, junk.size());
  }
  // Each mutate call reaches the byte function exactly once.
  EXPECT_EQ(byteCalls, 50u);
}

TEST(ProfileMutator, CrossOverMovesTagsBetweenProfiles) {
  const Bytes a = sampleProfile();
  Bytes b = makeProfile(
      {{"B2A0",
        lutBlock(false, 3, 4, 2, [](const std::vector<double>& x, unsigned) { return x[0]; })},
       {"desc", block("desc", 29, 3)}},
      "mntr", "RGB ", "XYZ ", 4);
  ProfileMutator m(flipOne);
  unsigned gotB2A0 = 0, gotHeaderOfA = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    // The output has room for both inputs and 64 bytes more.
    Bytes out(a.size() + b.size() + 64);
    const size_t n =
        m.crossOver(a.data(), a.size(), b.data(), b.size(), out.data(), out.size(), seed);
    ASSERT_GT(n, 0u);
    out.resize(n);
    EXPECT_TRUE(consistent(out)) << "seed " << seed;
    std::set<uint32_t> sigs;
    for (const Entry& e : directory(out)) sigs.insert(e.sig);
    gotB2A0 += sigs.count(0x42324130) > 0;
    // Counts outputs whose class field at bytes 12 to 15 still matches the first profile while the
    // other checked signature is absent.
    gotHeaderOfA += std::memcmp(&out[12], "prtr", 4) == 0 && sigs.count(0x41324230) == 0;
  }
  EXPECT_GT(gotB2A0, 20u);
  EXPECT_GT(gotHeaderOfA, 20u);
  // Not both readable: a splice that fits the output.
  Bytes junk(60, 0x22), out(80);
  // Neither 60-byte junk input can be parsed, yet crossOver must still return a nonzero length
  // that fits the 80-byte output.
  const size_t n =
      m.crossOver(junk.data(), junk.size(), a.data(), a.size(), out.data(), out.size(), 3);
  EXPECT_GT(n, 0u);
  EXPECT_LE(n, out.size());
}

}  // namespace
