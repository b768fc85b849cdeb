/*
 * Exercises csICCProfile end to end: loading from a FILE, from a block with a length and from a
 * bare pointer; refusal of short, oversized or malformed input; writing to memory and to files;
 * the version 4 profile ID; and the per-class checks of required tags. Profiles are built byte by
 * byte with the testsupport helpers, patched at fixed header and tag-table offsets, and loaded.
 * Results are judged by the return code (0 or -1) and by the entries csICCProfile puts into the
 * shared log. The fixture clears that log around every test. Written profiles are cross-checked
 * against Little CMS, which reads them and computes MD5 digests of them.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCProfile.h"

#if defined(__SANITIZE_ADDRESS__)
// Set under AddressSanitizer, found through the GCC macro or Clang's __has_feature. It removes the
// test that caps the address space, because the sanitizer reserves far more virtual memory than
// such a cap allows.
#define GAMUTRY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMUTRY_ASAN 1
#endif
#endif

namespace {

using testsupport::block;
using testsupport::Bytes;
using testsupport::ExactCopy;
using testsupport::getU32;
using testsupport::hasLog;
using testsupport::makeProfile;
using testsupport::putText;
using testsupport::putU32;
using testsupport::TagSpec;

// Copies the four characters in memory order, so the result compares equal to signatures that the
// header accessors return straight from the file bytes. The argument must have at least four
// bytes.
icSig sig(const char* s) {
  icSig v;
  std::memcpy(&v, s, 4);
  return v;
}

// Owns the block handed out by writeToMemory and releases it with std::free, also when an ASSERT
// leaves the test early. It stays null and is safe to free when the write fails.
struct Written {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  ~Written() { std::free(block); }
};

// Closes the stream on scope exit; a null stream is allowed, so a failed fopen or tmpfile needs no
// special case.
struct File {
  explicit File(FILE* f) : f(f) {}
  ~File() {
    if (f) std::fclose(f);
  }
  FILE* f;
};

// Loads `bytes` through the FILE path.
int loadThroughFile(csICCProfile& p, const Bytes& bytes) {
  // Returns -2 when the file cannot be created. That keeps a setup failure apart from the -1 that
  // setProfile returns for a rejected profile.
  File f(testsupport::fileWith(bytes));
  if (!f.f) return -2;
  return p.setProfile(f.f);
}

// Gives two lower-case hex digits per byte. The buffer of three leaves room for the terminating
// NUL that snprintf writes.
std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// The MD5 of a profile image with flags, intent and ID zeroed, computed with
// Little CMS's MD5 over the exact bytes.
std::string lcmsDigestOf(const uint8_t* data, uint32_t size) {
  // Works on a copy so the caller's image keeps its values. The size must be at least 100, because
  // the fields zeroed next reach byte 99: flags at 44, rendering intent at 64 and the 16-byte ID
  // at 84.
  std::vector<uint8_t> copy(data, data + size);
  std::memset(copy.data() + 44, 0, 4);
  std::memset(copy.data() + 64, 0, 4);
  std::memset(copy.data() + 84, 0, 16);
  // A null context makes Little CMS use its default memory handling. The digest covers all size
  // bytes, tag data included.
  cmsHANDLE md5 = cmsMD5alloc(nullptr);
  cmsMD5add(md5, copy.data(), size);
  cmsProfileID id;
  cmsMD5finish(&id, md5);
  return hex(id.ID8, 16);
}

// cmsMD5computeID digests what Little CMS would write for the profile, not
// the bytes it was given: its writer puts 'lcms' into the CMM type and creator
// fields, and fills a zero platform and illuminant with APPL and D50. With
// those fields already so it writes our bytes unchanged, and its ID must be
// ours, as long as the flags and device attributes are zero (Little CMS 2.14
// zeroes the attributes where the ICC standard zeroes the flags).
std::string lcmsComputedId(const uint8_t* data, uint32_t size) {
  // On failure it returns text that can never equal a 32-digit hex ID, so a comparison fails with
  // a readable reason.
  cmsHPROFILE h = cmsOpenProfileFromMem(data, size);
  if (!h) return "open failed";
  if (!cmsMD5computeID(h)) {
    cmsCloseProfile(h);
    return "cmsMD5computeID failed";
  }
  cmsUInt8Number id[16];
  cmsGetHeaderProfileID(h, id);
  cmsCloseProfile(h);
  return hex(id, 16);
}

// Clearing the log before and after each test means every hasLog or count sees only the current
// test's entries.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

// ---------------------------------------------------------------------------
// Construction and loading

TEST_F(Profile, NewProfile) {
  // A profile that was never loaded already has the standard magic, creator and major version 2 in
  // its header, but no channels and no tags. It does not pass isValid.
  csICCProfile p;
  EXPECT_EQ(p.numColorChannels(), 0);
  EXPECT_EQ(p.numPcsChannels(), 0);
  EXPECT_EQ(p.tagTable().numberOfTags(), 0);
  EXPECT_EQ(p.header().magic(), sig("acsp"));
  EXPECT_EQ(p.header().creator(), sig("Qvrn"));
  EXPECT_EQ(p.header().majorVersion(), 2);
  EXPECT_FALSE(p.isValid());
}

TEST_F(Profile, LoadsFromFileAndMemory) {
  // With the default class and spaces of makeProfile, the checks below expect 4 colour channels
  // and 3 PCS channels.
  const Bytes bytes = makeProfile({{"desc", block("desc", 40)}, {"wtpt", block("XYZ ", 20)}});
  csICCProfile a, b, c;
  ASSERT_EQ(loadThroughFile(a, bytes), 0) << testsupport::logAsText();
  // The length form and the bare-pointer form must give the same header and tags as the FILE path.
  ASSERT_EQ(b.setProfile(bytes.data(), bytes.size()), 0);
  // This form has no length argument, so the only length available to the loader is the one in the
  // header.
  ASSERT_EQ(c.setProfile(bytes.data()), 0);
  for (csICCProfile* p : {&a, &b, &c}) {
    EXPECT_EQ(0, std::memcmp(p->header().bytes(), bytes.data(), 128));
    EXPECT_EQ(p->tagTable().numberOfTags(), 2);
    EXPECT_EQ(p->numColorChannels(), 4);
    EXPECT_EQ(p->numPcsChannels(), 3);
  }
  EXPECT_FALSE(hasLog(LOG_WARNING, "wrong size in profile"));
  EXPECT_EQ(testsupport::countAtLeast(LOG_WARNING), 0u);

  // The FILE is read from its start whatever its position, and stays open.
  File f(testsupport::fileWith(bytes));
  // The position is moved to byte 100 first. A successful load then shows the FILE is rewound
  // before it is read.
  std::fseek(f.f, 100, SEEK_SET);
  csICCProfile d;
  EXPECT_EQ(d.setProfile(f.f), 0);
  // fseek succeeding afterwards shows that setProfile left the stream open for the caller.
  EXPECT_EQ(std::fseek(f.f, 0, SEEK_SET), 0);
}

TEST_F(Profile, ChannelCounts) {
  struct Case {
    const char *space, *pcs;
    int colors, pcsChannels;
  };
  // An unknown colour space such as ABCD yields 0 colour channels, and an unknown PCS such as WXYZ
  // yields 0 PCS channels. MCHG maps to 16.
  const Case cases[] = {{"CMYK", "Lab ", 4, 3}, {"6CLR", "Lab ", 6, 3}, {"RGB ", "XYZ ", 3, 3},
                        {"GRAY", "XYZ ", 1, 3}, {"ABCD", "Lab ", 0, 3}, {"MCHG", "WXYZ", 16, 0}};
  for (const Case& c : cases) {
    csICCProfile p;
    const Bytes b = makeProfile({{"desc", block("desc", 40)}}, "prtr", c.space, c.pcs);
    ASSERT_EQ(p.setProfile(b.data(), b.size()), 0);
    EXPECT_EQ(p.numColorChannels(), c.colors) << c.space;
    EXPECT_EQ(p.numPcsChannels(), c.pcsChannels) << c.pcs;
  }
}

// Padding to 2980 and pointing the desc entry at offset 2900 with size 80 makes its block end
// exactly at the real length. The header claims 3000, so the loader must warn once and store 2980.
TEST_F(Profile, SizeFieldLargerThanTheFileIsCorrected) {
  // Size field 3000, file 2980 bytes; the last block ends at 2980.
  Bytes b = makeProfile({{"desc", block("desc", 40)}});
  b.resize(2980, 0);
  putU32(b, 0, 3000);
  putU32(b, 136, 2900);
  putU32(b, 140, 80);
  putText(b, 2900, "desc");
  {
    csICCProfile p;
    ASSERT_EQ(loadThroughFile(p, b), 0) << testsupport::logAsText();
    EXPECT_EQ(testsupport::countLog(LOG_WARNING, "wrong size in profile"), 1u);
    EXPECT_TRUE(hasLog(LOG_WARNING, "wrong size in profile",
                       "size entry 3000 does not match actual file size 2980 (corrected)"));
    EXPECT_EQ(p.header().size(), 2980u);
  }
  clearLog();
  putU32(b, 140, 90);  // now the block ends at byte 2990
  {
    csICCProfile p;
    // 2900 + 90 = 2990 fits the claimed 3000 but not the corrected 2980. Refusal here shows that
    // the tag bounds are checked against the corrected size.
    EXPECT_EQ(loadThroughFile(p, b), -1);
    EXPECT_TRUE(hasLog(LOG_WARNING, "wrong size in profile"));
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable",
                       "tag 'desc' offset 2900, size 90 larger than profile 2980"));
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad profile", "could not create tag table from memory"));
  }
}

TEST_F(Profile, SizeFieldSmallerThanTheFileIsCorrectedToo) {
  Bytes b = makeProfile({{"desc", block("desc", 40)}});
  // The real length is kept before the size field is overwritten, to build the expected warning
  // text and header size.
  const uint32_t real = uint32_t(b.size());
  // 140 is above the 132-byte minimum, so this is a mismatch to correct, not a too-short profile.
  putU32(b, 0, 140);
  csICCProfile p;
  ASSERT_EQ(loadThroughFile(p, b), 0);
  EXPECT_TRUE(hasLog(
      LOG_WARNING, "wrong size in profile",
      "size entry 140 does not match actual file size " + std::to_string(real) + " (corrected)"));
  EXPECT_EQ(p.header().size(), real);
}

TEST_F(Profile, MemoryFormNeverReadsPastTheLength) {
  // The size field claims more than the block holds: warn and use the length.
  Bytes b = makeProfile({{"desc", block("desc", 40)}, {"cprt", block("text", 30)}});
  // 0x7FFFFFFF lies far beyond the block. Loading still succeeds because the length argument, not
  // the field, bounds every read.
  putU32(b, 0, 0x7FFFFFFF);
  {
    const ExactCopy e(b);
    csICCProfile p;
    ASSERT_EQ(p.setProfile(e.data.get(), e.size), 0);
    EXPECT_TRUE(hasLog(LOG_WARNING, "wrong size in profile"));
    EXPECT_EQ(p.header().size(), uint32_t(b.size()));
  }
  // A tag that would need the claimed size is refused.
  clearLog();
  // The second entry of the tag table starts at 140, so its size field is at 152. A 1000-byte cprt
  // block runs past the real length.
  putU32(b, 140 + 12, 1000);  // cprt size 1000
  {
    const ExactCopy e(b);
    csICCProfile p;
    EXPECT_EQ(p.setProfile(e.data.get(), e.size), -1);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable"));
  }
}

TEST_F(Profile, NoAcspSignature) {
  Bytes b = makeProfile({{"desc", block("desc", 40)}});
  // The magic signature lives at offset 36. Replacing it makes every load form fail before any tag
  // is added, which the missing "added tag" info entries confirm.
  putText(b, 36, "psca");
  csICCProfile p;
  EXPECT_EQ(loadThroughFile(p, b), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad profile", "no 'acsp' signature in profile header"));
  EXPECT_EQ(p.tagTable().numberOfTags(), 0);
  EXPECT_FALSE(hasLog(LOG_INFO, "added tag"));
  csICCProfile q;
  EXPECT_EQ(q.setProfile(b.data(), b.size()), -1);
  EXPECT_EQ(q.setProfile(b.data()), -1);
}

TEST_F(Profile, EmptyFileAndNullArguments) {
  csICCProfile p;
  // An empty file gets past the FILE checks and fails at the fread of the whole profile.
  EXPECT_EQ(loadThroughFile(p, Bytes()), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "reading profile failed", "fread() of whole profile failed"));
  clearLog();
  // A null FILE is logged as an error, while a null memory pointer is logged as fatal, with or
  // without a length.
  EXPECT_EQ(p.setProfile(static_cast<FILE*>(nullptr)), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad file", "setProfile: FILE pointer is zero"));
  clearLog();
  EXPECT_EQ(p.setProfile(static_cast<const uint8_t*>(nullptr)), -1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "null pointer", "setProfile(mem) called with null pointer"));
  clearLog();
  EXPECT_EQ(p.setProfile(static_cast<const uint8_t*>(nullptr), 500), -1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "null pointer", "setProfile(mem) called with null pointer"));
}

TEST_F(Profile, ShorterThanHeaderAndCountIsRefusedBeforeReading) {
  // A profile with no tags is exactly the 128-byte header plus the 4-byte tag count.
  const Bytes full = makeProfile({});
  ASSERT_EQ(full.size(), 132u);
  for (size_t len = 0; len < 132; ++len) {
    clearLog();
    const ExactCopy e(Bytes(full.begin(), full.begin() + long(len)));
    csICCProfile p;
    // Every length from 0 to 131 must be refused with exactly one "too short" entry. That shows
    // the length check runs before any header field is examined.
    EXPECT_EQ(p.setProfile(e.data.get(), len), -1) << len;
    // Refused for its length, not for anything read from it (acsp is there
    // from 40 bytes on).
    ASSERT_EQ(logCount(), 1u) << len;
    EXPECT_STREQ(logTitle(0), "bad profile");
    EXPECT_NE(std::string(logText(0)).find("too short"), std::string::npos) << logText(0);
  }
  // Through a file: lengths 1..131 are read and then refused the same way.
  for (size_t len : {1, 39, 40, 127, 128, 131}) {
    clearLog();
    csICCProfile p;
    EXPECT_EQ(loadThroughFile(p, Bytes(full.begin(), full.begin() + long(len))), -1);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad profile"));
  }
  clearLog();
  csICCProfile ok;
  // Exactly 132 bytes is the smallest profile accepted; its tag count of zero gives an empty
  // table.
  EXPECT_EQ(ok.setProfile(full.data(), 132), 0);
  EXPECT_EQ(ok.tagTable().numberOfTags(), 0);
}

TEST_F(Profile, HugeCountsAndWildOffsetsThroughTheFilePath) {
  const Bytes base = makeProfile({{"desc", block("desc", 40)}, {"cprt", block("text", 24)}});
  struct Patch {
    size_t at;
    uint32_t value;
  };
  // Each row patches tag-count or tag-entry fields, often so that 32-bit sums wrap. For example,
  // count 0x15555555 times 12 is 0xFFFFFFFC, and adding the 132-byte start wraps to 128. Offset
  // 0xFFFFFFF8 plus size 8 wraps to 0. The cprt pair 0x7FFFFFFF + 0x7FFFFFFF gives 0xFFFFFFFE.
  // Every row must be refused as a bad tag table, with no tags kept.
  const std::vector<std::vector<Patch>> patches = {
      {{128, 0xFFFFFFFFu}}, {{128, 0x15555555u}},
      {{128, 3}},  // the third entry is read from desc's block: offset 0, size 0x090A0B0C
      {{136, 0xFFFFFFFFu}}, {{136, 0xFFFFFFF8u}, {140, 8}},
      {{140, 0xFFFFFFFFu}}, {{148, 0x7FFFFFFFu}, {152, 0x7FFFFFFFu}},
      {{152, 0x80000000u}}, {{0, 0xFFFFFFFFu}, {140, 0xFFFFFF00u}},
  };
  for (size_t i = 0; i < patches.size(); ++i) {
    SCOPED_TRACE(i);
    clearLog();
    Bytes b = base;
    // Patches apply in order to a fresh copy, so rows never affect each other.
    for (const Patch& p : patches[i]) putU32(b, p.at, p.value);
    csICCProfile p;
    const int r = loadThroughFile(p, b);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable")) << testsupport::logAsText();
    EXPECT_EQ(p.tagTable().numberOfTags(), 0);
  }
}

// Every truncation of a real profile: refused while a block is cut, loaded
// once all blocks are there; never a read past the end (AddressSanitizer).
TEST_F(Profile, TruncatedRealProfiles) {
  for (const char* rel :
       {"ghostscript/default_rgb.icc", "ghostscript/ps_cmyk.icc", "ghostscript/default_cmyk.icc"}) {
    SCOPED_TRACE(rel);
    const std::string path = testsupport::systemProfile(rel);
    ASSERT_FALSE(path.empty()) << rel;
    const Bytes full = testsupport::readFile(path);
    // The end of the last block.
    uint32_t needed = 132 + 12 * getU32(full.data() + 128);
    for (uint32_t i = 0; i < getU32(full.data() + 128); ++i) {
      const uint32_t end = getU32(full.data() + 136 + 12 * i) + getU32(full.data() + 140 + 12 * i);
      if (end > needed) needed = end;
    }
    // Large files are sampled every 997 bytes to keep the run short. The lengths at needed - 1,
    // needed and the full size are always added, so the boundary is always tested.
    const size_t stride = full.size() > 20000 ? 997 : 1;
    std::vector<size_t> lengths;
    for (size_t len = 0; len < full.size(); len += stride) lengths.push_back(len);
    lengths.push_back(needed - 1);
    lengths.push_back(needed);
    lengths.push_back(full.size());
    for (size_t len : lengths) {
      clearLog();
      const ExactCopy e(Bytes(full.begin(), full.begin() + long(len)));
      csICCProfile p;
      const int r = p.setProfile(e.data.get(), len);
      // Lengths from needed upward must load even when they are shorter than the header's size
      // field, because the size is corrected to the given length.
      if (len >= needed)
        EXPECT_EQ(r, 0) << len;
      else
        EXPECT_EQ(r, -1) << len;
    }
    // A few through the file path.
    for (size_t len : {size_t(131), size_t(200), size_t(needed - 1), size_t(needed)}) {
      clearLog();
      csICCProfile p;
      EXPECT_EQ(loadThroughFile(p, Bytes(full.begin(), full.begin() + long(len))),
                len >= needed ? 0 : -1)
          << len;
    }
  }
}

// A sparse file, made at test time and removed again.
struct SparseFile {
  // mkstemp both names and creates the file, so the path is unique. ftruncate extends it without
  // writing data, and reading it yields zeros. On any failure path is left empty, which the tests
  // assert on.
  explicit SparseFile(off_t size) {
    char name[] = "/tmp/gamutry-sparse-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path = name;
    if (ftruncate(fd, size) != 0) path.clear();
    close(fd);
  }
  ~SparseFile() {
    // Removes the file only when creation succeeded.
    if (!path.empty()) unlink(path.c_str());
  }
  std::string path;
};

TEST_F(Profile, FilesAbove256MiBAreRefusedBeforeReading) {
  // 256 MiB + 1 = 268435457 bytes, one byte over the limit in the expected message.
  SparseFile big(off_t(256) * 1024 * 1024 + 1);
  ASSERT_FALSE(big.path.empty());
  File f(std::fopen(big.path.c_str(), "rb"));
  ASSERT_NE(f.f, nullptr);
  csICCProfile p;
  EXPECT_EQ(p.setProfile(f.f), -1);
  ASSERT_EQ(logCount(), 1u) << testsupport::logAsText();
  EXPECT_EQ(logLevel(0), LOG_ERROR);
  EXPECT_STREQ(logTitle(0), "reading profile failed");
  EXPECT_STREQ(logText(0),
               "profile file of 268435457 bytes is larger than the limit of 268435456 bytes");
  // Nothing was read: the position is still at the end where the size was taken.
  EXPECT_EQ(std::ftell(f.f), 268435457L);
}

TEST_F(Profile, A256MiBFileIsStillRead) {
  // Exactly 268435456 bytes is still accepted and read in full. The all-zero content then fails
  // the signature check, not the size limit.
  SparseFile edge(off_t(256) * 1024 * 1024);
  ASSERT_FALSE(edge.path.empty());
  File f(std::fopen(edge.path.c_str(), "rb"));
  ASSERT_NE(f.f, nullptr);
  csICCProfile p;
  EXPECT_EQ(p.setProfile(f.f), -1);  // read whole, then: all zeros has no acsp
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad profile", "no 'acsp' signature in profile header"))
      << testsupport::logAsText();
}

#ifndef GAMUTRY_ASAN
// With the address space limited, the buffer for a 200 MiB file cannot be
// allocated: a logged error, no crash. Runs in a child process.
TEST_F(Profile, FailedAllocationIsALoggedError) {
  // 200 MiB is 209715200 bytes, the figure in the expected error. It stays below the 256 MiB read
  // limit, so only the allocation can fail.
  SparseFile file(off_t(200) * 1024 * 1024);
  ASSERT_FALSE(file.path.empty());
  // Stdio buffers are flushed before fork, so pending output is not written twice by parent and
  // child.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    // Current use plus 64 MiB.
    long pages = 0;
    // The first field of statm is the process's total virtual size in pages. The cap is that plus
    // 64 MiB, which leaves room to run but not for a 200 MiB buffer. If statm cannot be read,
    // pages stays 0.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    // Each failing step exits with its own code from 10 to 13, so the parent's status names the
    // step. _exit skips atexit handlers and static destructors that belong to the parent's test
    // run.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    clearLog();
    FILE* f = std::fopen(file.path.c_str(), "rb");
    if (!f) _exit(11);
    csICCProfile* p = new csICCProfile;
    const int r = p->setProfile(f);
    delete p;
    std::fclose(f);
    if (r != -1) _exit(12);
    if (!hasLog(LOG_ERROR, "out of memory",
                "could not allocate 209715200 bytes to read the profile"))
      _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal is not WIFEXITED, so a crash during the failed allocation shows up
  // here, not as a wrong exit code.
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST_F(Profile, FailedLoadsLeaveTheObjectSafeToDelete) {
  Bytes b = makeProfile({{"desc", block("desc", 40)}, {"cprt", block("text", 24)}});
  // The cprt size field becomes 10000, far past the end of the image, so both full-length forms
  // fail at the tag table.
  putU32(b, 152, 10000);
  for (int k = 0; k < 3; ++k) {
    csICCProfile* p = new csICCProfile;
    int r = 0;
    if (k == 0) r = p->setProfile(b.data(), b.size());
    if (k == 1) r = loadThroughFile(*p, b);
    // Length 100 is under the 132-byte minimum, so the third form fails before any tag is read.
    if (k == 2) r = p->setProfile(b.data(), 100);
    EXPECT_EQ(r, -1);
    // Every failed load must leave an empty table, whatever stage it failed at.
    EXPECT_EQ(p->tagTable().numberOfTags(), 0);
    delete p;  // the sanitizer build checks for leaks and double frees
  }
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(Profile, WritesANewProfileAndReadsItBack) {
  csICCProfile p;
  p.header().setDeviceClass(sig("prtr"));
  p.header().setColorSpace(sig("CMYK"));
  p.header().setPcs(sig("Lab "));
  // The block sizes 98, 17 and 20 are chosen so that the padding of the layout shows in the
  // expected total.
  const Bytes d = block("desc", 98), c = block("text", 17), w = block("XYZ ", 20);
  const csICCTag desc(sig("desc"), uint32_t(d.size()), d.data());
  const csICCTag cprt(sig("cprt"), uint32_t(c.size()), c.data());
  const csICCTag wtpt(sig("wtpt"), uint32_t(w.size()), w.data());
  for (const csICCTag* t : {&desc, &cprt, &wtpt}) ASSERT_EQ(p.tagTable().addTag(t), 0);
  Written out;
  ASSERT_EQ(p.writeToMemory(&out.block, &out.size), 0);
  EXPECT_EQ(getU32(out.block), out.size);
  EXPECT_EQ(p.header().size(), out.size);
  // The layout traced: a 128-byte header, a 4-byte count, three 12-byte entries (36), then blocks
  // padded to multiples of four. The blocks are 98 → 100, 17 → 20 and 20 → 20, for a total of 328.
  EXPECT_EQ(out.size, 128u + 4 + 36 + 100 + 20 + 20);
  // The write updates the profile's own header (size included), so it matches the written block
  // byte for byte.
  EXPECT_EQ(0, std::memcmp(out.block, p.header().bytes(), 128));

  csICCProfile back;
  ASSERT_EQ(back.setProfile(out.block, out.size), 0);
  EXPECT_EQ(back.tagTable().numberOfTags(), 3);
  EXPECT_EQ(back.numColorChannels(), 4);
  EXPECT_EQ(testsupport::countAtLeast(LOG_WARNING), 0u);

  cmsHPROFILE h = cmsOpenProfileFromMem(out.block, out.size);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(cmsGetTagCount(h), 3);
  // Little CMS maps the prtr class to cmsSigOutputClass, which confirms the class field was
  // written where it expects it.
  EXPECT_EQ(cmsGetDeviceClass(h), cmsSigOutputClass);
  cmsCloseProfile(h);
}

TEST_F(Profile, WriteFailures) {
  csICCProfile fresh;
  Written out;
  // A profile with no tags cannot be assembled. The call returns -1, leaves the output pointer
  // null and logs two errors.
  EXPECT_EQ(fresh.writeToMemory(&out.block), -1);
  EXPECT_EQ(out.block, nullptr);
  EXPECT_TRUE(hasLog(LOG_ERROR, "no profile data"));
  EXPECT_TRUE(
      hasLog(LOG_ERROR, "could not create profile", "tagTable failed to assemble profile body"));
  clearLog();
  File tmp(std::tmpfile());
  // write() goes through writeToMemory, so the same failure is reported by write() under its own
  // title.
  EXPECT_EQ(fresh.write(tmp.f), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "failed to write profile", "writeToMemory failed"));

  clearLog();
  const Bytes b = makeProfile({{"desc", block("desc", 40)}});
  csICCProfile p;
  ASSERT_EQ(p.setProfile(b.data(), b.size()), 0);
  // A stream opened for reading only makes fwrite fail, which exercises the write error after a
  // successful assembly.
  File readOnly(std::fopen("/dev/null", "rb"));
  ASSERT_NE(readOnly.f, nullptr);
  EXPECT_EQ(p.write(readOnly.f), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "failed to write profile", "fwrite() failed"));
  clearLog();
  // Null output arguments are refused with -1 by both write functions.
  EXPECT_EQ(p.write(nullptr), -1);
  EXPECT_EQ(p.writeToMemory(nullptr), -1);
}

TEST_F(Profile, Version2KeepsItsIdBytes) {
  Bytes b = makeProfile({{"desc", block("desc", 40)}}, "prtr", "CMYK", "Lab ", 2);
  // Each ID byte is set to its own offset, 84 to 99, a pattern that a version 2 write must keep
  // untouched.
  for (int i = 84; i < 100; ++i) b[size_t(i)] = uint8_t(i);
  csICCProfile p;
  ASSERT_EQ(p.setProfile(b.data(), b.size()), 0);
  Written out;
  ASSERT_EQ(p.writeToMemory(&out.block, &out.size), 0);
  EXPECT_EQ(0, std::memcmp(out.block + 84, b.data() + 84, 16));
  ASSERT_EQ(out.size, b.size());
  // The whole image coming back unchanged shows that the writer reproduces makeProfile's layout
  // exactly for version 2.
  EXPECT_EQ(0, std::memcmp(out.block, b.data(), b.size()));
}

TEST_F(Profile, Version4GetsTheMd5Id) {
  Bytes b = makeProfile({{"desc", block("mluc", 40)}, {"cprt", block("mluc", 30)}}, "prtr", "CMYK",
                        "Lab ", 4);
  // Flags and intent are nonzero on purpose, so the checks below can show the digest ignores them
  // while the written block keeps them.
  putU32(b, 44, 0x00010002);  // flags
  putU32(b, 64, 3);           // rendering intent
  csICCProfile p;
  ASSERT_EQ(p.setProfile(b.data(), b.size()), 0);
  Written out;
  ASSERT_EQ(p.writeToMemory(&out.block, &out.size), 0);
  // Flags and intent keep their values in the written block.
  EXPECT_EQ(getU32(out.block + 44), 0x00010002u);
  EXPECT_EQ(getU32(out.block + 64), 3u);
  EXPECT_EQ(0, std::memcmp(p.header().profileId(), out.block + 84, 16));
  uint8_t zero[16] = {0};
  EXPECT_NE(0, std::memcmp(out.block + 84, zero, 16));

  const std::string ours = hex(out.block + 84, 16);
  EXPECT_EQ(lcmsDigestOf(out.block, out.size), ours);

  // Flags, intent and the old ID do not enter the digest.
  uint8_t id2[16];
  // The ID, flags and intent get new values. computeProfileId still gives the same digest, which
  // shows these fields are zeroed before hashing.
  std::memcpy(out.block + 84, "0123456789abcdef", 16);
  std::memcpy(out.block + 44, "\0\0\0\0", 4);
  std::memcpy(out.block + 64, "\0\0\0\7", 4);
  csICCProfile::computeProfileId(out.block, out.size, id2);
  EXPECT_EQ(hex(id2, 16), ours);

  // The same profile with the fields Little CMS rewrites already as it writes
  // them, against cmsMD5computeID.
  p.header().setCmmType(sig("lcms"));
  p.header().setCreator(sig("lcms"));
  p.header().setPlatform(sig("APPL"));
  p.header().setIlluminantRaw(63190, 65536, 54061);
  Written again;
  ASSERT_EQ(p.writeToMemory(&again.block, &again.size), 0);
  EXPECT_NE(hex(again.block + 84, 16), ours);
  EXPECT_EQ(lcmsDigestOf(again.block, again.size), hex(again.block + 84, 16));
  // Little CMS 2.14 zeroes the device attributes instead of the flags before
  // its digest, so its ID differs while the flags are set ...
  EXPECT_NE(lcmsComputedId(again.block, again.size), hex(again.block + 84, 16));
  // ... and agrees once flags and attributes are both zero.
  p.header().setFlags(0);
  Written cleared;
  ASSERT_EQ(p.writeToMemory(&cleared.block, &cleared.size), 0);
  // Clearing the flags does not change our ID, because flags are zeroed before hashing anyway.
  EXPECT_EQ(hex(cleared.block + 84, 16), hex(again.block + 84, 16));  // flags do not count
  EXPECT_EQ(lcmsComputedId(cleared.block, cleared.size), hex(cleared.block + 84, 16));
}

// ---------------------------------------------------------------------------
// Required tags

struct ValidCase {
  // One row holds the class, colour space and PCS signatures, the major version, the tags present
  // and the expected isValid result.
  const char* cls;
  const char* space;
  const char* pcs;
  uint8_t major;
  std::vector<const char*> tags;
  bool valid;
};

TEST_F(Profile, RequiredTagsPerClass) {
  // These three tags are common to most classes. Abstract and link rows list their tags in full
  // because they are checked without wtpt.
  const std::vector<const char*> base = {"desc", "wtpt", "cprt"};
  auto with = [&](std::vector<const char*> more) {
    std::vector<const char*> v = base;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  const std::vector<const char*> printerTables = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
  std::vector<const char*> printerAll = with(printerTables);
  printerAll.push_back("gamt");
  const std::vector<const char*> matrix = {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  // Rows come in pairs or groups that differ in one tag, space, PCS or version. Each change flips
  // validity: gamt missing, wtpt missing, a Lab PCS under a matrix model, one TRC missing, or
  // version 4 requiring ncl2 for named colour.
  const std::vector<ValidCase> cases = {
      {"prtr", "CMYK", "Lab ", 2, printerAll, true},
      {"prtr", "CMYK", "Lab ", 2, with(printerTables), false},  // no gamt
      {"prtr",
       "CMYK",
       "Lab ",
       2,
       {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt", "desc", "cprt"},
       false},
      {"prtr", "GRAY", "Lab ", 2, with({"kTRC"}), true},
      {"prtr", "GRAY", "Lab ", 2, with({"A2B0"}), false},
      {"scnr", "RGB ", "XYZ ", 2, with({"A2B0"}), true},
      {"scnr", "RGB ", "XYZ ", 2, with(matrix), true},
      {"scnr", "RGB ", "Lab ", 2, with(matrix), false},
      {"scnr", "CMYK", "XYZ ", 2, with(matrix), false},
      {"scnr", "RGB ", "XYZ ", 2, with({"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC"}), false},
      {"scnr", "GRAY", "XYZ ", 2, with({"kTRC"}), true},
      {"mntr", "RGB ", "XYZ ", 2, with(matrix), true},
      {"mntr", "RGB ", "Lab ", 2, with({"A2B0", "B2A0"}), true},
      {"mntr", "RGB ", "Lab ", 2, with({"A2B0"}), false},
      {"mntr", "GRAY", "XYZ ", 4, with({"kTRC"}), true},
      {"mntr", "GRAY", "XYZ ", 4, base, false},
      {"spac", "Lab ", "XYZ ", 2, with({"A2B0", "B2A0"}), true},
      {"spac", "Lab ", "XYZ ", 2, with({"A2B0"}), false},
      {"abst", "Lab ", "Lab ", 2, {"desc", "A2B0", "cprt"}, true},
      {"abst", "Lab ", "Lab ", 2, {"desc", "A2B0"}, false},
      {"link", "CMYK", "CMYK", 2, {"desc", "A2B0", "pseq", "cprt"}, true},
      {"link", "CMYK", "CMYK", 2, {"desc", "A2B0", "cprt"}, false},
      {"nmcl", "RGB ", "Lab ", 2, with({"nmcl"}), true},
      {"nmcl", "RGB ", "Lab ", 2, with({"ncl2"}), true},
      {"nmcl", "RGB ", "Lab ", 4, with({"nmcl"}), false},
      {"nmcl", "RGB ", "Lab ", 4, with({"ncl2"}), true},
      {"nmcl", "RGB ", "Lab ", 2, base, false},
      {"xxxx", "RGB ", "Lab ", 2, printerAll, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const ValidCase& c = cases[i];
    std::vector<TagSpec> tags;
    // Every tag gets the same 12-byte text block, so the outcome depends only on which signatures
    // are present and on the header fields.
    for (const char* t : c.tags) tags.push_back({t, block("text", 12)});
    const Bytes b = makeProfile(tags, c.cls, c.space, c.pcs, c.major);
    csICCProfile p;
    // Each profile must load. Only isValid varies between rows.
    ASSERT_EQ(p.setProfile(b.data(), b.size()), 0);
    EXPECT_EQ(p.isValid(), c.valid) << "case " << i << " class " << c.cls;
  }
}

// ---------------------------------------------------------------------------
// Real profiles: load, compare with Little CMS, write back, load again.

uint32_t beWord(icSig s) { return getU32(reinterpret_cast<const uint8_t*>(&s)); }

TEST_F(Profile, RealProfilesRoundTrip) {
  for (const char* r : {"ghostscript/default_cmyk.icc", "ghostscript/default_rgb.icc",
                        "ghostscript/default_gray.icc", "sRGB.icc", "colord/sRGB.icc"})
    ASSERT_FALSE(testsupport::systemProfile(r).empty()) << r << " is missing";
  // At least 20 system profiles are required, so the checks cover a spread of real makers and
  // versions.
  const std::vector<std::string> paths = testsupport::allSystemProfiles();
  ASSERT_GE(paths.size(), 20u);
  int v4 = 0, v4WithStoredId = 0, identical = 0, v4LcmsComputed = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    clearLog();
    const Bytes file = testsupport::readFile(path);
    csICCProfile p;
    {
      File f(std::fopen(path.c_str(), "rb"));
      ASSERT_NE(f.f, nullptr);
      ASSERT_EQ(p.setProfile(f.f), 0) << testsupport::logAsText();
    }
    // The packaged files have correct size fields, so comparing the loaded header with the file
    // bytes needs no allowance for size correction.
    ASSERT_EQ(getU32(file.data()), file.size()) << "size field of the packaged file";
    EXPECT_EQ(0, std::memcmp(p.header().bytes(), file.data(), 128));

    cmsHPROFILE h = cmsOpenProfileFromMem(file.data(), cmsUInt32Number(file.size()));
    ASSERT_NE(h, nullptr);
    const int lcmsColor = int(cmsChannelsOf(cmsGetColorSpace(h)));
    const int lcmsPcs = int(cmsChannelsOf(cmsGetPCS(h)));
    EXPECT_EQ(p.numColorChannels(), lcmsColor);
    EXPECT_EQ(p.numPcsChannels(), lcmsPcs);
    EXPECT_EQ(p.tagTable().numberOfTags(), cmsGetTagCount(h));
    EXPECT_EQ(uint32_t(cmsGetDeviceClass(h)), beWord(p.header().deviceClass()));
    cmsCloseProfile(h);

    // Our digest of the file agrees with the ID the profile's maker stored.
    const uint8_t zero[16] = {0};
    // The comparison runs only where the maker stored a nonzero ID, since an all-zero ID gives
    // nothing to check.
    if (p.header().majorVersion() >= 4 && std::memcmp(file.data() + 84, zero, 16) != 0) {
      uint8_t id[16];
      csICCProfile::computeProfileId(file.data(), file.size(), id);
      EXPECT_EQ(hex(id, 16), hex(file.data() + 84, 16)) << "stored profile ID";
      ++v4WithStoredId;
    }

    Written out;
    ASSERT_EQ(p.writeToMemory(&out.block, &out.size), 0);
    ASSERT_EQ(getU32(out.block), out.size);
    // A byte-for-byte rewrite is only counted for the summary and not required.
    if (out.size == file.size() && std::memcmp(out.block, file.data(), file.size()) == 0)
      ++identical;

    csICCProfile back;
    clearLog();
    ASSERT_EQ(back.setProfile(out.block, out.size), 0) << testsupport::logAsText();
    EXPECT_EQ(testsupport::countAtLeastBesidesKnownDefects(LOG_WARNING), 0u)
        << testsupport::logAsText();
    // Same header but size and ID (and for version 2 the same ID too).
    const uint8_t* h1 = p.header().bytes();
    const uint8_t* h0 = file.data();
    const uint8_t* h2 = back.header().bytes();
    // Comparison starts at byte 4 to skip the size field. For version 4 the ID bytes 84 to 99 are
    // also skipped, since the writer recomputes them.
    for (int i = 4; i < 128; ++i) {
      if (i >= 84 && i < 100 && p.header().majorVersion() >= 4) continue;
      ASSERT_EQ(h2[i], h0[i]) << "header byte " << i;
    }
    // The loaded profile's header was updated by the write, so it must equal the reloaded header
    // in full.
    EXPECT_EQ(0, std::memcmp(h1, h2, 128));
    // Same tags with identical bytes.
    const csICCTagTable& t0 = p.tagTable();
    const csICCTagTable& t1 = back.tagTable();
    ASSERT_EQ(t1.numberOfTags(), t0.numberOfTags());
    for (int i = 0; i < t0.numberOfTags(); ++i) {
      ASSERT_EQ(t1.tagAt(i)->signature(), t0.tagAt(i)->signature());
      ASSERT_EQ(t1.tagAt(i)->size(), t0.tagAt(i)->size());
      EXPECT_EQ(0, std::memcmp(t1.tagAt(i)->data(), t0.tagAt(i)->data(), t0.tagAt(i)->size()));
    }

    // Little CMS reads our output with the same tags, and for version 4
    // computes the same ID.
    cmsHPROFILE w = cmsOpenProfileFromMem(out.block, out.size);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(cmsGetTagCount(w), t0.numberOfTags());
    for (int i = 0; i < t0.numberOfTags(); ++i) {
      const cmsTagSignature s = cmsGetTagSignature(w, cmsUInt32Number(i));
      ASSERT_EQ(uint32_t(s), beWord(t0.tagAt(i)->signature()));
      std::vector<uint8_t> raw(t0.tagAt(i)->size());
      // cmsReadRawTag returns the number of bytes copied, so a full-size result shows Little CMS
      // found the block complete.
      ASSERT_EQ(cmsReadRawTag(w, s, raw.data(), cmsUInt32Number(raw.size())), raw.size());
      EXPECT_EQ(0, std::memcmp(raw.data(), t0.tagAt(i)->data(), raw.size()));
    }
    if (p.header().majorVersion() >= 4) {
      ++v4;
      EXPECT_EQ(0, std::memcmp(p.header().profileId(), out.block + 84, 16));
      EXPECT_EQ(lcmsDigestOf(out.block, out.size), hex(out.block + 84, 16)) << "profile ID";
    } else {
      EXPECT_EQ(0, std::memcmp(out.block + 84, file.data() + 84, 16));
    }
    cmsCloseProfile(w);

    // write() to a file gives the same bytes.
    File tmp(std::tmpfile());
    ASSERT_EQ(p.write(tmp.f), 0);
    std::fflush(tmp.f);
    std::rewind(tmp.f);
    // The buffer is one byte larger than the block, so fread returning exactly out.size shows that
    // write() added nothing after it.
    std::vector<uint8_t> again(out.size + 1);
    ASSERT_EQ(std::fread(again.data(), 1, again.size(), tmp.f), out.size);
    EXPECT_EQ(0, std::memcmp(again.data(), out.block, out.size));

    // Version 4: written with CMM type and creator 'lcms', the ID equals the
    // one cmsMD5computeID gives (see lcmsComputedId).
    if (p.header().majorVersion() >= 4 && p.header().flags() == 0 && p.header().attributes() == 0) {
      p.header().setCmmType(sig("lcms"));
      p.header().setCreator(sig("lcms"));
      Written asLcms;
      ASSERT_EQ(p.writeToMemory(&asLcms.block, &asLcms.size), 0);
      EXPECT_EQ(lcmsComputedId(asLcms.block, asLcms.size), hex(asLcms.block + 84, 16))
          << "cmsMD5computeID";
      ++v4LcmsComputed;
    }
  }
  // Prints the counters as a summary. Only v4 and v4LcmsComputed are required to be nonzero.
  std::printf(
      "[ lcms ] %zu profiles written back and reloaded, %d rewritten byte for byte; "
      "%d of version 4: every ID equal to Little CMS's MD5 of our bytes, %d equal to "
      "cmsMD5computeID, %d equal to the ID stored by the profile's maker\n",
      paths.size(), identical, v4, v4LcmsComputed, v4WithStoredId);
  EXPECT_GT(v4, 0);
  EXPECT_GT(v4LcmsComputed, 0);
  clearLog();
}

TEST_F(Profile, GhostscriptCmykProfile) {
  const std::string path = testsupport::systemProfile("ghostscript/default_cmyk.icc");
  ASSERT_FALSE(path.empty());
  File f(std::fopen(path.c_str(), "rb"));
  csICCProfile p;
  ASSERT_EQ(p.setProfile(f.f), 0);
  EXPECT_EQ(p.header().deviceClass(), sig("prtr"));
  EXPECT_EQ(p.numColorChannels(), 4);
  EXPECT_EQ(p.numPcsChannels(), 3);
  EXPECT_EQ(p.tagTable().numberOfTags(), 9);
  // A2B1 and A2B2 share A2B0's block in the file; each holds its own copy.
  EXPECT_TRUE(p.tagTable().sameDataBySignature(sig("A2B0"), sig("A2B2")));
  EXPECT_NE(p.tagTable().findTag(sig("A2B0"))->data(), p.tagTable().findTag(sig("A2B2"))->data());
  // All six tables but no gamt: not a valid printer profile.
  EXPECT_FALSE(p.isValid());
  // Written back, the shared blocks are stored once again: same size.
  Written out;
  ASSERT_EQ(p.writeToMemory(&out.block, &out.size), 0);
  // The fourth and sixth entries of the written tag table carry the same offset, so the writer
  // stored their equal data as a single block.
  EXPECT_EQ(getU32(out.block + 136 + 12 * 5), getU32(out.block + 136 + 12 * 3));
}

}  // namespace
