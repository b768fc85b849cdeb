// Builds the seed corpora of the fuzz targets from profiles on disk:
//   make_seed_corpus OUTDIR PATH...
// Each PATH is a profile or a folder searched recursively for .icc / .icm
// files. Every profile is copied to OUTDIR/profile/, every tag data block it
// holds (up to 64 KiB, identical blocks once) to OUTDIR/tags/. Reads the tag
// directory itself, with bounds checks, so that it does not depend on the
// engine it feeds. Small profiles of the kinds the packaged ones lack are
// added (SyntheticSeeds.h), and their tag blocks with them.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SyntheticSeeds.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr size_t kMaxTagBlock = 64 * 1024;
constexpr size_t kMaxProfile = 4 * 1024 * 1024;

uint32_t u32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

bool isProfileFile(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".icc" || ext == ".icm";
}

void writeFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string hexName(const Bytes& b) {
  const size_t h = std::hash<std::string>()(std::string(b.begin(), b.end()));
  char name[32];
  std::snprintf(name, sizeof name, "%016zx", h);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR PATH...\n", argv[0]);
    return 2;
  }
  const fs::path out(argv[1]);
  fs::create_directories(out / "profile");
  fs::create_directories(out / "tags");

  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    const fs::path p(argv[i]);
    if (fs::is_regular_file(p, ec)) {
      files.push_back(p);
    } else if (fs::is_directory(p, ec)) {
      for (auto it = fs::recursive_directory_iterator(p, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && isProfileFile(it->path())) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());

  std::vector<Bytes> inputs;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  for (Bytes& b : seeds::syntheticProfiles()) inputs.push_back(std::move(b));
  std::set<std::string> seen;
  size_t profiles = 0, tags = 0;
  for (const Bytes& extra : seeds::syntheticTagBlocks()) {
    if (!seen.insert(hexName(extra)).second) continue;
    writeFile(out / "tags" / (hexName(extra) + ".tag"), extra.data(), extra.size());
    ++tags;
  }
  for (const Bytes& b : inputs) {
    if (b.size() < 132 || b.size() > kMaxProfile) continue;
    writeFile(out / "profile" / (hexName(b) + ".icc"), b.data(), b.size());
    ++profiles;
    const uint32_t count = u32(b, 128);
    if (count > (b.size() - 132) / 12) continue;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = 132 + 12 * size_t(i);
      const uint32_t offset = u32(b, entry + 4);
      const uint32_t size = u32(b, entry + 8);
      if (offset >= b.size() || size > b.size() - offset || size > kMaxTagBlock) continue;
      Bytes block(b.begin() + offset, b.begin() + offset + size);
      const std::string name = hexName(block);
      if (!seen.insert(name).second) continue;
      writeFile(out / "tags" / (name + ".tag"), block.data(), block.size());
      ++tags;
    }
  }
  std::printf("seed corpus: %zu profiles, %zu tag blocks in %s\n", profiles, tags,
              out.string().c_str());
  return 0;
}
