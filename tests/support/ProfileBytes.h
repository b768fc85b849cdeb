#ifndef GAMUTRY_TESTS_PROFILEBYTES_H
#define GAMUTRY_TESTS_PROFILEBYTES_H

// Building profile images byte by byte for the engine tests, and reading
// whole files.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline void putU32(Bytes& b, size_t offset, uint32_t v) {
  if (b.size() < offset + 4) b.resize(offset + 4);
  b[offset] = uint8_t(v >> 24);
  b[offset + 1] = uint8_t(v >> 16);
  b[offset + 2] = uint8_t(v >> 8);
  b[offset + 3] = uint8_t(v);
}

inline uint32_t getU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void putText(Bytes& b, size_t offset, const std::string& s) {
  if (b.size() < offset + s.size()) b.resize(offset + s.size());
  std::memcpy(b.data() + offset, s.data(), s.size());
}

// A tag data block: type signature, 4 reserved zero bytes, then `fill`
// bytes counting up from `seed` (so different seeds give different blocks).
inline Bytes block(const std::string& type, size_t size, uint8_t seed = 1) {
  Bytes b(size, 0);
  for (size_t i = 0; i < size && i < 4; ++i) b[i] = uint8_t(type[i]);
  for (size_t i = 8; i < size; ++i) b[i] = uint8_t(seed + i);
  return b;
}

struct TagSpec {
  std::string signature;
  Bytes data;
};

// A profile image: a header with acsp, the given class / colour space / PCS
// and major version, a directory of the tags in order, and their blocks laid
// out one after the other on 4-byte boundaries. The size field is the total.
inline Bytes makeProfile(const std::vector<TagSpec>& tags, const std::string& cls = "prtr",
                         const std::string& space = "CMYK", const std::string& pcs = "Lab ",
                         uint8_t major = 2) {
  const size_t n = tags.size();
  Bytes b(128 + 4 + 12 * n, 0);
  putText(b, 4, "APPL");
  b[8] = major;
  b[9] = 0x10;
  putText(b, 12, cls);
  putText(b, 16, space);
  putText(b, 20, pcs);
  putText(b, 36, "acsp");
  putU32(b, 128, uint32_t(n));
  size_t end = b.size();
  for (size_t i = 0; i < n; ++i) {
    const Bytes& d = tags[i].data;
    putText(b, 132 + 12 * i, tags[i].signature);
    putU32(b, 136 + 12 * i, uint32_t(end));
    putU32(b, 140 + 12 * i, uint32_t(d.size()));
    b.resize(end + ((d.size() + 3) & ~size_t(3)), 0);
    if (!d.empty()) std::memcpy(b.data() + end, d.data(), d.size());
    end = b.size();
  }
  putU32(b, 0, uint32_t(b.size()));
  return b;
}

// An exact-size heap copy, so that AddressSanitizer sees any read past the end.
struct ExactCopy {
  explicit ExactCopy(const Bytes& b) : size(b.size()), data(new uint8_t[b.empty() ? 1 : b.size()]) {
    if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
  }
  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

inline Bytes readFile(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  return b;
}

// A FILE holding `bytes`, rewound; the caller closes it.
inline FILE* fileWith(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Every .icc / .icm file below /usr/share/color/icc (the profiles of
// libgs-common, icc-profiles-free and colord-data), sorted.
inline std::vector<std::string> allSystemProfiles() {
  std::vector<std::string> paths;
  std::error_code ec;
  const std::filesystem::path root("/usr/share/color/icc");
  if (!std::filesystem::is_directory(root, ec)) return paths;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".icc" || ext == ".icm") paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace testsupport

#endif
