/*
 * Turns a profile's bytes into a header and a list of tags, changes that structure, and lays it
 * out again, so a mutation keeps a consistent directory unless one is broken deliberately
 * afterwards. parse copies each distinct block once and records a later entry with the same offset
 * and length as sharing an earlier tag's block. assemble writes each shared block once and every
 * other tag to its own 4-aligned block, then sets the size word. mutate and crossOver seed the
 * generator first and, when an input does not parse, fall back to the byte-level mutator or to
 * splicing raw bytes.
 */
#include "ProfileMutator.h"

#include <algorithm>
#include <cstring>

namespace {

// The tag count is the big-endian word right after the header; entry i starts at kDirectoryAt + 12
// * i and holds signature, offset and length.
constexpr size_t kCountAt = ProfileMutator::HEADER_SIZE;
constexpr size_t kDirectoryAt = kCountAt + 4;
constexpr size_t kEntrySize = 12;
// All blocks of one profile together: a small file whose entries overlap
// cannot make the copies huge.
constexpr size_t kMaxCopied = 32 * 1024 * 1024;

// Big-endian, the byte order of every number in a profile.
uint32_t u32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Packs four characters into a big-endian word; the uint8_t casts keep a character above 0x7F from
// spreading sign bits into the upper bytes.
constexpr uint32_t sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Type signatures of the tag classes the engine reads, and some it keeps as bytes.
const uint32_t kTypes[] = {sig("curv"), sig("para"), sig("mft1"), sig("mft2"), sig("mAB "),
                           sig("mBA "), sig("XYZ "), sig("text"), sig("desc"), sig("mluc"),
                           sig("pseq"), sig("psid"), sig("sf32"), sig("sig "), sig("dtim"),
                           sig("meas"), sig("view"), sig("chrm"), sig("data"), sig("ncl2")};
// Tag signatures the engine and the analyses look for.
const uint32_t kTagSigs[] = {
    sig("A2B0"), sig("A2B1"), sig("A2B2"), sig("B2A0"), sig("B2A1"), sig("B2A2"), sig("gamt"),
    sig("rXYZ"), sig("gXYZ"), sig("bXYZ"), sig("rTRC"), sig("gTRC"), sig("bTRC"), sig("kTRC"),
    sig("wtpt"), sig("bkpt"), sig("desc"), sig("cprt"), sig("dmnd"), sig("dmdd"), sig("pseq"),
    sig("psid"), sig("chad"), sig("targ"), sig("tech"), sig("lumi")};
const uint32_t kClasses[] = {sig("scnr"), sig("mntr"), sig("prtr"), sig("link"),
                             sig("spac"), sig("abst"), sig("nmcl")};
const uint32_t kSpaces[] = {sig("XYZ "), sig("Lab "), sig("RGB "), sig("GRAY"),
                            sig("CMYK"), sig("CMY "), sig("2CLR"), sig("5CLR"),
                            sig("FCLR"), sig("Luv "), sig("YCbr"), sig("HSV ")};
const uint32_t kVersions[] = {0x02000000, 0x02100000, 0x02400000, 0x04000000,
                              0x04200000, 0x04400000, 0x05000000, 0x00000000};
const uint32_t kInteresting[] = {0,          1,          2,          3,         4,      0x7F,
                                 0x80,       0xFF,       0x7FFF,     0x8000,    0xFFFF, 0x10000,
                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

// Any random word picks an entry through r % N: r = 21 on the sixteen interesting values gives
// index 5, that is 0x7F.
template <size_t N>
uint32_t oneOf(const uint32_t (&values)[N], uint32_t r) {
  return values[r % N];
}

// The tag whose block tag i's entry points to.
size_t root(const ProfileMutator::Profile& p, size_t i) {
  // A sharedWith that does not name an earlier tag counts as none, so root never points forward
  // and assemble has the root's offset before it reaches the sharer.
  const int s = p.tags[i].sharedWith;
  return s >= 0 && size_t(s) < i ? size_t(s) : i;
}

// Gives tag i a block of its own (a copy of the one it shared).
void unshare(ProfileMutator::Profile* p, size_t i) {
  const size_t r = root(*p, i);
  // The copy is taken before sharedWith is cleared; a tag that already owns its block keeps its
  // data.
  if (r != i) p->tags[i].data = p->tags[r].data;
  p->tags[i].sharedWith = -1;
}

void removeTag(ProfileMutator::Profile* p, size_t i) {
  // Tags that shared the removed block get their own copy of it, and indices above i drop by one
  // to follow the erase.
  for (size_t k = i + 1; k < p->tags.size(); ++k) {
    ProfileMutator::Tag& t = p->tags[k];
    if (t.sharedWith == int(i)) {
      t.data = p->tags[i].data;
      t.sharedWith = -1;
    } else if (t.sharedWith > int(i)) {
      --t.sharedWith;
    }
  }
  p->tags.erase(p->tags.begin() + long(i));
}

}  // namespace

bool ProfileMutator::parse(const uint8_t* data, size_t size, Profile* out) {
  // Too short to hold the header and the count.
  if (!data || size < kDirectoryAt) return false;
  const uint32_t count = u32(data + kCountAt);
  // count is checked against MAX_TAGS first, so the directory's extent cannot overflow; a
  // directory running past the input refuses the whole parse.
  if (count > MAX_TAGS || kDirectoryAt + size_t(count) * kEntrySize > size) return false;
  out->header.assign(data, data + HEADER_SIZE);
  out->tags.clear();
  out->tags.reserve(count);
  std::vector<std::pair<uint32_t, uint32_t>> places;
  size_t copied = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kDirectoryAt + size_t(i) * kEntrySize;
    Tag tag;
    tag.signature = u32(e);
    const uint32_t offset = u32(e + 4), length = u32(e + 8);
    // An entry whose offset and length match an earlier block owner shares that tag; a matching
    // sharer is skipped, so every chain stays one level deep.
    for (size_t k = 0; k < places.size() && tag.sharedWith < 0; ++k)
      if (places[k] == std::make_pair(offset, length) && out->tags[k].sharedWith < 0)
        tag.sharedWith = int(k);
    // An offset at or past the end leaves the tag with an empty block.
    if (tag.sharedWith < 0 && offset < size) {
      // Each copy is clipped to the stated length, the bytes left in the input, MAX_BLOCK and what
      // remains of kMaxCopied; once the budget is spent, later blocks come out empty.
      size_t n = std::min<size_t>({length, size - offset, MAX_BLOCK});
      n = std::min(n, kMaxCopied - copied);
      tag.data.assign(data + offset, data + offset + n);
      copied += n;
    }
    // places gets one entry per tag, even for empty or shared ones, so its index k matches
    // out->tags[k].
    places.emplace_back(offset, length);
    out->tags.push_back(std::move(tag));
  }
  return true;
}

std::vector<uint8_t> ProfileMutator::assemble(const Profile& p) {
  const size_t n = p.tags.size();
  // The directory is reserved zeroed before any block, so blocks follow it: with two tags the
  // first block starts at kDirectoryAt + 24, padded up to a multiple of 4.
  std::vector<uint8_t> file(kDirectoryAt + n * kEntrySize, 0);
  // A header shorter than HEADER_SIZE leaves the rest zero.
  std::copy(p.header.begin(), p.header.begin() + long(std::min(p.header.size(), HEADER_SIZE)),
            file.begin());
  put32(&file[kCountAt], uint32_t(n));
  std::vector<uint32_t> offset(n), length(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t r = root(p, i);
    // A sharer repeats its root's offset and length, which are already set because the root comes
    // earlier.
    if (r != i) {
      offset[i] = offset[r];
      length[i] = length[r];
    } else {
      while (file.size() % 4) file.push_back(0);
      offset[i] = uint32_t(file.size());
      length[i] = uint32_t(p.tags[i].data.size());
      file.insert(file.end(), p.tags[i].data.begin(), p.tags[i].data.end());
    }
    uint8_t* e = &file[kDirectoryAt + i * kEntrySize];
    put32(e, p.tags[i].signature);
    put32(e + 4, offset[i]);
    put32(e + 8, length[i]);
  }
  while (file.size() % 4) file.push_back(0);
  // Written last, over the header's copy, so the size matches the padded file.
  put32(&file[0], uint32_t(file.size()));
  return file;
}

size_t ProfileMutator::byteLevel(uint8_t* data, size_t size, size_t maxSize) {
  return byteMutate_(data, size, maxSize);
}

bool ProfileMutator::mutateTagBytes(Profile* p) {
  if (p->tags.empty()) return false;
  const size_t i = pick(uint32_t(p->tags.size()));
  // Unsharing first keeps the changed bytes from reaching other tags.
  unshare(p, i);
  std::vector<uint8_t>& d = p->tags[i].data;
  if (d.size() < 8) {
    // Too small to mean anything: a type signature and its reserved word first.
    d.resize(8, 0);
    put32(d.data(), oneOf(kTypes, uint32_t(rng_())));
  }
  const size_t size = d.size();
  // Room for the byte mutator to grow the block: 100 bytes may become up to 264, never more than
  // MAX_BLOCK; the result is clipped to cap in case the mutator reports more.
  const size_t cap = std::min(MAX_BLOCK, size * 2 + 64);
  d.resize(cap);
  d.resize(std::min(byteMutate_(d.data(), size, cap), cap));
  return true;
}

bool ProfileMutator::mutateHeaderField(Profile* p) {
  // (offset, length) of the fields after the size, which assemble sets.
  static const uint8_t fields[][2] = {{4, 4},  {8, 4},   {12, 4}, {16, 4}, {20, 4}, {24, 12},
                                      {36, 4}, {40, 4},  {44, 4}, {48, 4}, {52, 4}, {56, 8},
                                      {64, 4}, {68, 12}, {80, 4}, {84, 16}};
  const auto& f = fields[pick(sizeof fields / sizeof fields[0])];
  uint8_t* at = &p->header[f[0]];
  const uint32_t r = uint32_t(rng_());
  uint32_t v;
  // Fields with a known set of values draw from it (version, device class, colour space, PCS, and
  // the magic half the time); the others get an interesting value or a random word.
  switch (f[0]) {
    case 8:
      v = oneOf(kVersions, r);
      break;
    case 12:
      v = oneOf(kClasses, r);
      break;
    case 16:
      v = oneOf(kSpaces, r);
      break;
    case 20:
      v = r % 2 ? sig("Lab ") : sig("XYZ ");
      break;
    case 36:
      v = r % 2 ? sig("acsp") : oneOf(kInteresting, r >> 1);
      break;
    default:
      v = r % 2 ? oneOf(kInteresting, r >> 1) : uint32_t(rng_());
  }
  // Longer fields: one of their 32-bit words.
  put32(at + 4 * pick(f[1] / 4u), v);
  return true;
}

bool ProfileMutator::mutateTypeSignature(Profile* p) {
  if (p->tags.empty()) return false;
  const size_t i = pick(uint32_t(p->tags.size()));
  unshare(p, i);
  std::vector<uint8_t>& d = p->tags[i].data;
  // A block too short for a type signature is first padded with zeros to eight bytes.
  if (d.size() < 8) d.resize(8, 0);
  put32(d.data(), oneOf(kTypes, uint32_t(rng_())));
  return true;
}

bool ProfileMutator::mutateDirectory(Profile* p) {
  const uint32_t n = uint32_t(p->tags.size());
  switch (pick(5)) {
    case 0: {  // a copy of a tag, as its own block or sharing the original's
      if (n == 0 || n >= MAX_TAGS) return false;
      const size_t i = pick(n);
      Tag t;
      // Half the time the copy keeps the signature, giving a duplicate entry.
      t.signature = pick(2) ? p->tags[i].signature : oneOf(kTagSigs, uint32_t(rng_()));
      if (pick(2)) {
        // Sharing goes to the root, never to a sharer, so chains stay one level deep.
        t.sharedWith = int(root(*p, i));
      } else {
        t.data = p->tags[root(*p, i)].data;
      }
      p->tags.push_back(std::move(t));
      return true;
    }
    case 1: {  // a later tag made to share an earlier one's block
      if (n < 2) return false;
      // i is drawn with bound j so the shared block lies earlier, as root and assemble need.
      const size_t j = 1 + pick(n - 1);
      const size_t i = pick(uint32_t(j));
      // Its own bytes are dropped; tags that shared j then reach j's root through assemble's
      // offsets.
      p->tags[j].data.clear();
      p->tags[j].sharedWith = int(root(*p, i));
      return true;
    }
    case 2:  // a tag left out
      if (n == 0) return false;
      removeTag(p, pick(n));
      return true;
    case 3:  // a tag under another signature
      if (n == 0) return false;
      p->tags[pick(n)].signature = oneOf(kTagSigs, uint32_t(rng_()));
      return true;
    default:  // only the first tags kept
      if (n < 2) return false;
      while (p->tags.size() > 1 + pick(n - 1)) removeTag(p, p->tags.size() - 1);
      return true;
  }
}

bool ProfileMutator::mutateStructure(Profile* p) {
  // Of op's ten values, five change a tag's bytes, two the directory, two a header field and one a
  // type signature.
  const uint32_t op = pick(10);
  if (op < 5) return mutateTagBytes(p);
  if (op < 7) return mutateDirectory(p);
  if (op < 9) return mutateHeaderField(p);
  return mutateTypeSignature(p);
}

void ProfileMutator::breakConsistency(const Profile& p, std::vector<uint8_t>* file) {
  const size_t n = p.tags.size();
  const uint32_t r = uint32_t(rng_());
  // With no tags, only the header size and the count can be broken, since the other cases index an
  // entry.
  switch (pick(n ? 5 : 2)) {
    case 0:  // the header's size
      // Otherwise the true size moves by -4..+4 through r % 9 - 4 in wrapping arithmetic: a
      // 1000-byte file is given 996..1004.
      put32(&(*file)[0], pick(2) ? oneOf(kInteresting, r) : uint32_t(file->size()) + r % 9 - 4);
      return;
    case 1:  // the tag count
      put32(&(*file)[kCountAt], pick(2) ? oneOf(kInteresting, r) : uint32_t(n) + r % 5 - 2);
      return;
    case 2:
    case 3: {  // one entry's offset or size
      // The trailing 4 + 4 * pick(2) selects the entry's offset word or its length word.
      uint8_t* e = &(*file)[kDirectoryAt + pick(uint32_t(n)) * kEntrySize + 4 + 4 * pick(2)];
      const uint32_t v = u32(e);
      switch (pick(3)) {
        case 0:
          put32(e, oneOf(kInteresting, r));
          break;
        case 1:
          put32(e, v + r % 17 - 8);
          break;
        default:
          // Points at or just before the end, so a block claims to start in the last bytes.
          put32(e, uint32_t(file->size()) - r % 8);
      }
      return;
    }
    default: {  // cut at the start or end of a block, or inside the directory
      const uint8_t* e = &(*file)[kDirectoryAt + pick(uint32_t(n)) * kEntrySize];
      size_t cut = u32(e + 4) + (pick(2) ? u32(e + 8) : 0);
      if (pick(4) == 0) cut = kDirectoryAt + pick(uint32_t(n)) * kEntrySize;
      // Only shrinks: a cut beyond the end leaves the file as it is.
      if (cut < file->size()) file->resize(cut);
    }
  }
}

size_t ProfileMutator::mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  rng_.seed(seed);
  Profile p;
  // One input in eight skips the structure and goes byte-level, as does anything parse refuses.
  if (pick(8) == 0 || !parse(data, size, &p)) return byteLevel(data, size, maxSize);
  bool changed = false;
  // A mutation returns false when it cannot apply, for instance on a profile without tags, so up
  // to four are tried.
  for (int attempt = 0; attempt < 4 && !changed; ++attempt) changed = mutateStructure(&p);
  if (!changed) return byteLevel(data, size, maxSize);
  std::vector<uint8_t> file = assemble(p);
  // One assembled file in six gets an inconsistency after assembly, so the loader meets wrong
  // sizes, counts and offsets.
  if (pick(6) == 0) breakConsistency(p, &file);
  // Output longer than maxSize loses its tail.
  const size_t n = std::min(file.size(), maxSize);
  std::memcpy(data, file.data(), n);
  return n;
}

size_t ProfileMutator::crossOver(const uint8_t* data1, size_t size1, const uint8_t* data2,
                                 size_t size2, uint8_t* out, size_t maxOutSize, unsigned seed) {
  rng_.seed(seed);
  Profile a, b;
  std::vector<uint8_t> file;
  // Both must parse, and the second must have a tag to give.
  if (parse(data1, size1, &a) && parse(data2, size2, &b) && !b.tags.empty()) {
    switch (pick(3)) {
      case 0:    // one tag of the second, in place of the first's tag of that
      case 1: {  // signature or added to it
        // root gives the index that holds the bytes, so a shared entry still brings its block.
        const size_t j = root(b, pick(uint32_t(b.tags.size())));
        Tag t;
        t.signature = b.tags[j].signature;
        t.data = b.tags[j].data;
        size_t i = 0;
        while (i < a.tags.size() && a.tags[i].signature != t.signature) ++i;
        // The first tag with that signature takes the bytes; unshare clears its sharing so
        // assemble writes them as its own block.
        if (i < a.tags.size()) {
          unshare(&a, i);
          a.tags[i].data = std::move(t.data);
        } else if (a.tags.size() < MAX_TAGS) {
          a.tags.push_back(std::move(t));
        }
        break;
      }
      default:  // the first's header over the second's tags
        // The first's header with the second's tags and blocks; assemble then sets the size.
        b.header = a.header;
        a = std::move(b);
    }
    file = assemble(a);
  } else {
    // Not both readable: the head of one and the tail of the other.
    if (size1 == 0 || size2 == 0) return 0;
    // The +1 keeps at least one byte of the first input; the min keeps the bound within 32 bits.
    const size_t cut1 = pick(uint32_t(std::min<size_t>(size1, 0xFFFFFFFF))) + 1;
    const size_t from2 = pick(uint32_t(std::min<size_t>(size2, 0xFFFFFFFF)));
    file.assign(data1, data1 + cut1);
    file.insert(file.end(), data2 + from2, data2 + size2);
  }
  const size_t n = std::min(file.size(), maxOutSize);
  std::memcpy(out, file.data(), n);
  return n;
}
